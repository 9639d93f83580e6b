// The games the real program keeps in memory over a long run: twenty games of over a minute keep
// the journals of two, and the peak memory of two. A program of its own, because under
// AddressSanitizer peak memory means nothing and the skip marks the whole program.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/support/files.h"
#include "tests/support/sanitizers.h"

namespace {

using testing_support::ReadFile;

// The game run headless from media/ on the script of twenty games, for frames frames, with its
// notes; its stderr, or "" when it did not end well.
std::string RunGames(long frames) {
    char dir[] = "/tmp/veerbird-replay-memory-XXXXXX";
    if (mkdtemp(dir) == nullptr) return "";
    const std::string err = std::string(dir) + "/stderr.txt";
    const std::string command =
        "cd '" VEERBIRD_SOURCE_DIR "/media' && timeout 600 '" VEERBIRD_EXE
        "' -headless -verbose -constantframetime:0.1 -keys:'" VEERBIRD_SOURCE_DIR
        "/tests/app/twenty_games.txt' -quitafterframe:" +
        std::to_string(frames) + " 2>'" + err + "'";
    const int status = std::system(command.c_str());
    std::string said = ReadFile(err);
    std::remove(err.c_str());
    rmdir(dir);
    // 0 where a hardware driver draws, 10 on the software rasterizer.
    const bool wentWell =
        WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 10);
    return wentWell ? said : "";
}

// Peak resident size of the children waited for so far, in KiB.
long ChildrenPeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// The bytes the journal kept, from the verbose note at the end of the run; -1 without one.
long KeptBytes(const std::string& err) {
    std::smatch match;
    if (!std::regex_search(err, match, std::regex("The replay journal kept ([0-9]+) bytes")))
        return -1;
    return std::stol(match[1]);
}

TEST(ReplayMemoryTest, TwentyGamesKeepTwoGamesJournalsAndTheMemoryOfTwo) {
#if defined(VEERBIRD_ASAN)
    GTEST_SKIP() << "AddressSanitizer's shadow memory makes peak memory meaningless; the games "
                    "kept are checked by the journal's own tests";
#endif
    // tests/app/twenty_games.txt: 20 games of 63 to 71 s each at 10 frames a second; the run of
    // its first two alone beside the run of all.
    const std::string two = RunGames(VEERBIRD_TWO_GAMES_FRAMES);
    ASSERT_FALSE(two.empty()) << "the run of two games did not end well";
    const long twoPeak = ChildrenPeakKiB();
    const std::string twenty = RunGames(VEERBIRD_TWENTY_GAMES_FRAMES);
    ASSERT_FALSE(twenty.empty()) << "the run of twenty games did not end well";
    const long twentyPeak = ChildrenPeakKiB();
    const long keptTwo = KeptBytes(two);
    const long keptTwenty = KeptBytes(twenty);
    ASSERT_GT(keptTwo, 0) << two;
    // The best of 20 may be a little longer than the best of 2; 20 games kept would be 10 times.
    EXPECT_LT(keptTwenty, keptTwo * 3 / 2)
        << "bytes kept after 20 games, against " << keptTwo << " after 2";
    EXPECT_LT(twentyPeak - twoPeak, 32 * 1024)
        << "KiB more at the peak of 20 games than of 2 (" << twoPeak << " KiB)";
}

}  // namespace
