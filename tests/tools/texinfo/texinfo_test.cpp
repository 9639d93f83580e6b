// veerbird-texinfo as a program: its report, its PNG, and a failed write told as a failure.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/png/png_file.h"
#include "tests/support/files.h"

namespace {

using testing_support::ReadFile;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string TempPath(const std::string& name) {
    return testing::TempDir() + "veerbird_texinfo_" + name;
}

// args are shell words; stdoutTo "" captures the report.
ToolRun TexInfo(const std::string& args, const std::string& stdoutTo = "") {
    const std::string out = stdoutTo.empty() ? TempPath("out.json") : stdoutTo;
    const std::string err = TempPath("err.txt");
    const std::string command =
        "'" VEERBIRD_TEXINFO_PATH "' " + args + " > '" + out + "' 2> '" + err + "'";
    const int raw = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (stdoutTo.empty()) run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
}

const std::string kSky = std::string(VEERBIRD_SOURCE_DIR) + "/media/Skies.dds";

TEST(TexInfo, ReportsTheSkyAndWritesItsImage) {
    const std::string png = TempPath("sky.png");
    std::remove(png.c_str());
    const ToolRun run = TexInfo("'" + kSky + "' --png '" + png + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\"format\":\"DXT1\",\"width\":512,\"height\":512,\"levels\":10,\"imageWidth\":512,"
              "\"imageHeight\":512}\n");
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::string error;
    ASSERT_TRUE(platform::ReadPngFile(png, width, height, rgba, error)) << error;
    EXPECT_EQ(width, 512u);
    EXPECT_EQ(height, 512u);
    // The sky's top-left corner is the white patch the ammo is coloured from.
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(rgba[2], 255);
    std::remove(png.c_str());
}

TEST(TexInfo, FailuresExitNonZeroWithTheirReason) {
    const struct {
        std::string args;
        std::string stdoutTo;
        int status;
        std::string says;
    } cases[] = {
        {"", "", 2, "usage: veerbird-texinfo FILE [--png OUT]"},
        {"'" + kSky + "' --png", "", 2, "usage:"},
        {"/dev/zero", "", 1, "/dev/zero: is a character device, not a file"},
        {"'" + kSky + "' --png /nonexistent-folder/a.png", "", 1,
         "cannot write /nonexistent-folder/a.png"},
        // A full disk: both the picture and the report are writes that must be checked.
        {"'" + kSky + "' --png /dev/full", "", 1, "cannot write /dev/full"},
        {"'" + kSky + "'", "/dev/full", 1, "cannot write the report: No space left on device"},
    };
    bool fullDiskSkipped = false;
    for (const auto& c : cases) {
        if (c.args.find("/dev/full") != std::string::npos || c.stdoutTo == "/dev/full") {
            if (::access("/dev/full", W_OK) != 0) {  // not every system has one
                fullDiskSkipped = true;
                continue;
            }
        }
        const ToolRun run = TexInfo(c.args, c.stdoutTo);
        EXPECT_EQ(run.status, c.status) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
    }
    if (fullDiskSkipped) GTEST_SKIP() << "no writable /dev/full: the full-disk cases did not run";
}

// --beyond-limits loads a texture the game would refuse, and says that the game would.
TEST(TexInfo, AWideTextureGetsTheGamesVerdict) {
    const std::string wide = TempPath("wide.png");
    const std::vector<std::uint8_t> rgba(5000 * 2 * 4, 255);
    std::string error;
    ASSERT_TRUE(
        platform::WritePngFile(wide, 5000, 2, rgba.data(), platform::PngChannels::kRgba, error))
        << error;
    const struct {
        const char* options;
        int status;
        std::string err;
    } cases[] = {
        {"", 1,
         "D3DXCreateTextureFromFileW: " + wide +
             ": PNG image size 5000x2 out of range (1 to 4096 per side, the game's limit for "
             "Skies.dds)\n"},
        {" --beyond-limits", 0,
         wide + ": 5000x2, over 4096 per side, the game's limit for Skies.dds; the game would "
                "refuse it (loaded for --beyond-limits)\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = TexInfo("'" + wide + "'" + c.options);
        EXPECT_EQ(run.status, c.status) << c.options;
        EXPECT_EQ(run.err, c.err) << c.options;
    }
    std::remove(wide.c_str());
}

}  // namespace
