// The real program with outputs and font setups that used to hang it or lose data: captures a
// program cannot write end the run at once with exit code 12 and leave every input as it was;
// a font configuration or font folder that would keep fontconfig waiting for ever costs at most
// its time limit, and the text is still drawn, with faces found in the font folders. Each case
// runs the game headless in a child with a time and a memory limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_run.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::ReadFile;

constexpr unsigned kSeconds = 60;   // a few seconds each on two cores, when it works
constexpr long kMemory = 8L << 30;  // address space: the software rasterizer maps much

class ProgramIoTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        dir_ = folder_.path();
        // The game reads its media by bare name from its working folder: a copy of ours.
        for (const char* file : {"Bird.X", "Ammo.X", "Skies.dds"}) {
            Write(file, ReadFile(std::string(VEERBIRD_SOURCE_DIR) + "/media/" + file));
        }
    }

    std::string Path(const std::string& name) const { return folder_.Path(name); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        return folder_.Write(name, bytes);
    }

    // The game for frames frames, headless, with extra options and environment.
    testing_support::ChildRun Game(int frames, std::vector<std::string> options,
                                   std::vector<std::string> environment = {}) const {
        testing_support::Program game;
        game.args = {VEERBIRD_EXE, "-headless", "-constantframetime:0.016",
                     "-quitafterframe:" + std::to_string(frames)};
        game.args.insert(game.args.end(), options.begin(), options.end());
        game.directory = dir_;
        game.environment = std::move(environment);
        game.environment.push_back("SDL_VIDEODRIVER=offscreen");
        return testing_support::RunProgram(game, kSeconds, kMemory);
    }

    testing_support::TempFolder folder_;
    std::string dir_;
};

TEST_F(ProgramIoTest, CapturesThatCannotBeWrittenEndTheRunWithExitCodeTwelve) {
    const std::string bird = ReadFile(Path("Bird.X"));
    const std::string script = Write("keys.txt", "0 -\n");
    ASSERT_EQ(::mkfifo(Path("frame.fifo").c_str(), 0600), 0);
    const struct {
        const char* label;
        std::vector<std::string> options;
        std::string says;  // part of stderr
    } cases[] = {
        {"a pipe nobody reads",
         {"-capture:1:" + Path("frame.fifo")},
         "Capture: cannot write " + Path("frame.fifo") +
             ": is a named pipe that no program is reading"},
        {"a device",
         {"-capture:1:/dev/full"},
         "Capture: cannot write /dev/full: is a character device, not a file"},
        {"a media file the game read",
         {"-capture:1:Bird.X"},
         "Capture: cannot write Bird.X: is a file this run reads; it is left as it was"},
        {"the key script",
         {"-keys:" + script, "-capture:1:" + script},
         "Capture: cannot write " + script + ": is a file this run reads; it is left as it was"},
        // The first capture that fails ends the run: the later one is never reached.
        {"a folder that is not there",
         {"-capture:1:" + Path("missing/a.png"), "-capture:50:" + Path("late.png")},
         "The run ended after 2 frames, before frame 50; " + Path("late.png") + " not written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto run = Game(100, c.options);
        EXPECT_EQ(run.signal, 0) << run.failure << "\n" << run.messages;
        EXPECT_EQ(run.exitCode, 12) << run.messages;
        EXPECT_NE(run.messages.find(c.says), std::string::npos) << run.messages;
    }
    EXPECT_EQ(ReadFile(Path("Bird.X")), bird) << "the mesh is kept";
    EXPECT_EQ(ReadFile(script), "0 -\n") << "the script is kept";
}

TEST_F(ProgramIoTest, FontSetupsThatWouldHangFallBackToTheFontFolders) {
    // A sparse configuration of 2 MiB: no configuration is that large.
    const int big = ::open(Path("big.conf").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(big, 0);
    ASSERT_EQ(::ftruncate(big, 2 << 20), 0);
    ::close(big);
    ASSERT_EQ(::mkfifo(Path("fonts.conf").c_str(), 0600), 0);
    // A home whose font folder holds a pipe named like a font, and no cache that lists it, so
    // fontconfig opens it when it scans and waits for a writer.
    const std::string home = Path("home");
    ASSERT_EQ(
        std::system(("mkdir -p '" + home + "/.local/share/fonts' '" + home + "/cache'").c_str()),
        0);
    ASSERT_EQ(::mkfifo((home + "/.local/share/fonts/hang.ttf").c_str(), 0600), 0);
    const std::string fallback = "; looking for faces in the font folders without it";
    const struct {
        const char* label;
        std::vector<std::string> environment;
        std::string says;
    } cases[] = {
        {"an endless configuration",
         {"FONTCONFIG_FILE=/dev/zero"},
         "D3DXCreateFontW: FONTCONFIG_FILE /dev/zero is a character device, not a file" + fallback},
        {"a configuration that is a pipe",
         {"FONTCONFIG_FILE=" + Path("fonts.conf")},
         "D3DXCreateFontW: FONTCONFIG_FILE " + Path("fonts.conf") + " is a named pipe, not a file" +
             fallback},
        {"a configuration far too large",
         {"FONTCONFIG_FILE=" + Path("big.conf")},
         "D3DXCreateFontW: FONTCONFIG_FILE " + Path("big.conf") +
             " is 2 MiB, larger than the 1 MiB a file of this kind may be" + fallback},
        {"a pipe named like a font",
         {"HOME=" + home, "XDG_DATA_HOME", "XDG_CACHE_HOME=" + home + "/cache", "FONTCONFIG_FILE"},
         "D3DXCreateFontW: fontconfig did not finish reading its configuration and font "
         "folders in 5 s (a file there that never ends?)" +
             fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> environment = c.environment;
        environment.push_back("VEERBIRD_VERBOSE=1");  // which faces drew the text
        const auto run = Game(5, {}, environment);
        EXPECT_EQ(run.signal, 0) << run.failure << "\n" << run.messages;
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 10) << run.messages;
        EXPECT_NE(run.messages.find(c.says), std::string::npos) << run.messages;
        EXPECT_LT(run.seconds, 30.0);
        // The game's texts still draw: Latin with a metric twin of Arial, Hangul from a Korean
        // face, both found in the folders.
        EXPECT_NE(run.messages.find("ID3DXFont: face \"Liberation Sans\" from "), std::string::npos)
            << run.messages;
        EXPECT_NE(run.messages.find("ID3DXFont: face \"Nanum"), std::string::npos) << run.messages;
    }
}

}  // namespace
