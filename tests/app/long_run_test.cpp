// The real program's memory over a long headless run: an offscreen swap waits for nothing, so
// without a bound on the frames in flight the driver's threads fell behind and each queued
// frame kept its memory (about 90 KiB a frame on the title screen). A program of its own,
// because under AddressSanitizer the bound means nothing and the skip marks the whole program.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/sanitizers.h"

namespace {

// Runs the game headless on the title screen for frames frames; false when it did not end well.
bool RunTitleFrames(const std::string& script, int frames) {
    const std::string command = "cd '" VEERBIRD_SOURCE_DIR "/media' && '" VEERBIRD_EXE
                                "' -headless -constantframetime:0.016 -keys:'" +
                                script + "' -quitafterframe:" + std::to_string(frames) +
                                " 2>/dev/null";
    const int status = std::system(command.c_str());
    // 10 where only the software rasterizer exists, 0 on a hardware driver.
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 10);
}

// The largest peak resident size of any child waited for so far, in KiB.
long ChildrenPeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

TEST(LongRunTest, HeadlessFramesKeepToTheMemoryOfAShortRun) {
#if defined(VEERBIRD_ASAN)
    GTEST_SKIP() << "AddressSanitizer's quarantine grows with every free the driver makes";
#endif
    char scriptPath[] = "/tmp/veerbird-long-run-XXXXXX";
    const int fd = mkstemp(scriptPath);
    ASSERT_GE(fd, 0);
    const char noKeys[] = "0 -\n";
    ASSERT_EQ(write(fd, noKeys, sizeof noKeys - 1), static_cast<ssize_t>(sizeof noKeys - 1));
    close(fd);

    ASSERT_TRUE(RunTitleFrames(scriptPath, 200));
    const long shortRun = ChildrenPeakKiB();
    ASSERT_TRUE(RunTitleFrames(scriptPath, 1500));
    const long longRun = ChildrenPeakKiB();
    std::remove(scriptPath);
    ASSERT_GT(shortRun, 0) << "no peak resident size for children on this system";
    EXPECT_LT(longRun - shortRun, 32 * 1024)
        << "KiB more at the peak of 1500 frames than of 200 (" << shortRun << " KiB)";
}

}  // namespace
