// The real program, headless and scripted: title, a game until the bird is hit, the result,
// and back to the title, with captured frames; and the reference frames' script, whose
// captures must look as the pictures the in-process reference test holds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/render/frame_compare.h"
#include "tests/support/files.h"

namespace {

using testing_support::ReadFile;

// Width and height from a PNG's header, or 0 x 0 when it is not one.
std::pair<unsigned, unsigned> PngSize(const std::string& png) {
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        png.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

TEST(EndToEndTest, ScriptedGameFromTitleToResultAndBack) {
    const std::string source = VEERBIRD_SOURCE_DIR;
    const std::string media = source + "/media";
    const std::string demo = source + "/tools/sim/demo.txt";
    for (const std::string& file :
         {media + "/Bird.X", media + "/Ammo.X", media + "/Skies.dds", demo}) {
        ASSERT_TRUE(std::ifstream(file)) << file << " is missing from the repository";
    }
    char dirTemplate[] = "/tmp/veerbird-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string out = dirTemplate;

    // The demo starts a game on frame 5, is shot down near frame 1268 and presses Enter on the
    // result screen at frame 1340.
    struct Shot {
        long frame;
        const char* name;
    };
    const Shot shots[] = {{3, "title"}, {600, "playing"}, {1330, "result"}, {1395, "title-again"}};
    std::string command = "cd '" + media +
                          "' && '" VEERBIRD_EXE "' -headless -constantframetime:0.016 -keys:'" +
                          demo + "' -quitafterframe:1400";
    for (const Shot& s : shots)
        command += " -capture:" + std::to_string(s.frame) + ":'" + out + "/" + s.name + ".png'";
    command += " 2> '" + out + "/stderr.txt'";

    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    const int code = WEXITSTATUS(status);
    const std::string err = ReadFile(out + "/stderr.txt");
    // 10 where only the software rasterizer exists, 0 on a hardware driver.
    EXPECT_TRUE(code == 0 || code == 10) << "exit code " << code << "\n" << err;
    EXPECT_EQ(err.find("cannot"), std::string::npos) << err;

    std::string images[4];
    for (int i = 0; i < 4; ++i) {
        images[i] = ReadFile(out + "/" + shots[i].name + ".png");
        EXPECT_EQ(PngSize(images[i]), std::make_pair(800u, 600u)) << shots[i].name;
    }
    EXPECT_NE(images[0], images[1]) << "play looks like the title";
    EXPECT_NE(images[1], images[2]) << "the result looks like play";
    EXPECT_NE(images[2], images[3]) << "the title did not come back";

    for (const Shot& s : shots) std::remove((out + "/" + s.name + ".png").c_str());
    std::remove((out + "/stderr.txt").c_str());
    rmdir(out.c_str());
}

// Started in its media folder, at the repository's top or in a folder of its own, the program
// finds its media (in the working folder, or beside itself) and draws the reference frames.
TEST(EndToEndTest, ProgramDrawsTheReferenceFramesStartedFromAnyFolder) {
    const std::string source = VEERBIRD_SOURCE_DIR;
    const std::string media = source + "/media";
    const std::string reference = source + "/tests/render/reference";
    const char* const names[] = {"title", "play", "result"};
    for (const std::string& file :
         {media + "/Bird.X", media + "/Ammo.X", media + "/Skies.dds", reference + "/script.txt",
          reference + "/title.png", reference + "/play.png", reference + "/result.png"}) {
        ASSERT_TRUE(std::ifstream(file)) << file << " is missing from the repository";
    }
    char dirTemplate[] = "/tmp/veerbird-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string out = dirTemplate;

    for (const std::string& folder : {media, source, out}) {
        SCOPED_TRACE("started in " + folder);
        // The command that made the pictures; the frames are those the reference test captures.
        const std::string command =
            "cd '" + folder + "' && '" VEERBIRD_EXE "' -headless -constantframetime:0.016 -keys:'" +
            reference + "/script.txt' -quitafterframe:701 -capture:3:'" + out +
            "/title.png' -capture:640:'" + out + "/play.png' -capture:700:'" + out +
            "/result.png' 2> '" + out + "/stderr.txt'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        const int code = WEXITSTATUS(status);
        const std::string err = ReadFile(out + "/stderr.txt");
        EXPECT_TRUE(code == 0 || code == 10) << "exit code " << code << "\n" << err;
        EXPECT_EQ(err.find("not found"), std::string::npos) << err;

        for (const char* name : names) {
            SCOPED_TRACE(name);
            framecompare::Image actual;
            if (framecompare::ReadPng(out + "/" + name + ".png", actual)) {
                EXPECT_TRUE(framecompare::MatchesReference(reference, name, actual));
            } else {
                ADD_FAILURE() << "no capture " << out << "/" << name << ".png\n" << err;
            }
            std::remove((out + "/" + name + ".png").c_str());
        }
        std::remove((out + "/stderr.txt").c_str());
    }
    rmdir(out.c_str());
}

// What a player, a script or a broken disk can hand the program: each run ends in well under its
// time limit, with an exit code that says what failed and a line that says which file and why.
TEST(EndToEndTest, BadInputEndsTheRunWithItsReason) {
    const std::string source = VEERBIRD_SOURCE_DIR;
    char dirTemplate[] = "/tmp/veerbird-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string out = dirTemplate;
    const std::string pipe = out + "/pipe.txt";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Media in a folder of their own, with Bird.X a pipe that nothing writes to.
    const std::string media = out + "/media";
    ASSERT_EQ(mkdir(media.c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((media + "/Bird.X").c_str(), 0600), 0);
    for (const char* name : {"Ammo.X", "Skies.dds"})
        ASSERT_EQ(symlink((source + "/media/" + name).c_str(), (media + "/" + name).c_str()), 0);

    const int kReference = 10;  // what a run that went well exits with on the software rasterizer
    struct Case {
        std::string args;
        int code;  // -1: a run that went well, 0 on a hardware driver and 10 on llvmpipe
        std::string says;
    } const cases[] = {
        {"-keys:/dev/zero", 1, "/dev/zero: is a character device, not a file"},
        {"-keys:'" + pipe + "'", 1, pipe + ": is a named pipe, not a file"},
        {"-keys:'" + out + "'", 1, out + ": is a directory, not a file"},
        {"-quitafterframe:10 -capture:5000:'" + out + "/late.png'", 12,
         "The run ended after 10 frames, before frame 5000; " + out + "/late.png not written."},
        {"-quitafterframe:10 -capture:3:/nonexistent-folder/a.png", 12,
         "cannot write /nonexistent-folder/a.png"},
        {"-forceapi:8", 2, "only Direct3D 9 is available"},
        {"-forceapi:x", 1, "expected an API version"},
        {"-adapter:1", 3, "there is no such adapter"},
        {"-adapter:x", 1, "expected an adapter number"},
        {"-quitafterframe:10 '-width:\x1b[2J'", 1, "Bad option -width:\\x1B[2J"},
        {"-quitafterframe:5", -1, "Bird.X: is a named pipe, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string err = out + "/stderr.txt";
        const std::string command = "cd '" + media +
                                    "' && timeout 20 '" VEERBIRD_EXE
                                    "' -headless -constantframetime:0.016 " +
                                    c.args + " 2> '" + err + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        const std::string said = ReadFile(err);
        if (c.code < 0) {
            EXPECT_TRUE(code == 0 || code == kReference) << "exit code " << code << "\n" << said;
        } else {
            EXPECT_EQ(code, c.code) << said;
        }
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        for (char ch : said) EXPECT_NE(ch, '\x1b') << "a raw escape reached the terminal";
        std::remove(err.c_str());
    }
    for (const char* name : {"Bird.X", "Ammo.X", "Skies.dds"})
        std::remove((media + "/" + name).c_str());
    rmdir(media.c_str());
    std::remove(pipe.c_str());
    rmdir(out.c_str());
}

}  // namespace

namespace {

struct ProgramOutput {
    int code = -1;
    std::string out;
    std::string err;
};

// The real program with no display at all: no X, no Wayland, no runtime folder.
ProgramOutput RunWithoutDisplay(const std::string& args) {
    char dirTemplate[] = "/tmp/veerbird-e2e-XXXXXX";
    ProgramOutput result;
    if (!mkdtemp(dirTemplate)) return result;
    const std::string dir = dirTemplate;
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER -u "
        "VEERBIRD_VERBOSE '" VEERBIRD_EXE "' " +
        args + " > '" + dir + "/out.txt' 2> '" + dir + "/err.txt'";
    const int status = std::system(command.c_str());
    if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
    result.out = ReadFile(dir + "/out.txt");
    result.err = ReadFile(dir + "/err.txt");
    std::remove((dir + "/out.txt").c_str());
    std::remove((dir + "/err.txt").c_str());
    rmdir(dir.c_str());
    return result;
}

TEST(EndToEndTest, HelpPrintsTheOptionsAndExitsWithoutADisplay) {
    for (const char* arg : {"-help", "-?", "--help"}) {
        const ProgramOutput run = RunWithoutDisplay(std::string("'") + arg + "'");
        EXPECT_EQ(run.code, 0) << arg << "\n" << run.err;
        EXPECT_TRUE(run.err.empty()) << arg << ": " << run.err;
        for (const char* option : {"-windowed, -fullscreen", "-width:N, -height:N", "-headless",
                                   "-verbose", "-help, -?, --help"})
            EXPECT_NE(run.out.find(option), std::string::npos) << arg << ": " << option;
    }
}

// Without a display the player reads one line saying so, not the libraries' own chatter.
TEST(EndToEndTest, NoDisplayIsOneLineUnlessVerbose) {
    const ProgramOutput quiet = RunWithoutDisplay("");
    EXPECT_EQ(quiet.code, 2) << quiet.err;
    EXPECT_EQ(quiet.err.rfind("Could not open the display", 0), 0u) << quiet.err;
    EXPECT_EQ(std::count(quiet.err.begin(), quiet.err.end(), '\n'), 1) << quiet.err;
    const ProgramOutput verbose = RunWithoutDisplay("-verbose");
    EXPECT_EQ(verbose.code, 2) << verbose.err;
    EXPECT_NE(verbose.err.find("Could not open the display"), std::string::npos) << verbose.err;
}

}  // namespace
