// The real program's replay journals, headless: a game played on real frame times and recorded
// replays with the same trace and the same frames, in the game and in veerbird-sim; journals that
// cannot be played are refused at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

using testing_support::ReadFile;

struct Ran {
    int code = -1;
    std::string err;
};

// The game run from media/ with args; stderr kept.
Ran Game(const std::string& args, const std::string& dir, int seconds = 120) {
    const std::string err = dir + "/stderr.txt";
    const std::string command = "cd '" VEERBIRD_SOURCE_DIR "/media' && timeout " +
                                std::to_string(seconds) + " '" VEERBIRD_EXE "' " + args + " 2>'" +
                                err + "'";
    const int status = std::system(command.c_str());
    Ran ran;
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.err = ReadFile(err);
    return ran;
}

int Sim(const std::string& args) {
    const int status = std::system(("'" VEERBIRD_SIM_PATH "' " + args).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 where a hardware driver draws, 10 on the software rasterizer: both a run that went well.
bool WentWell(int code) {
    return code == 0 || code == 10;
}

class ReplayProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/veerbird-replay-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string dir_;
};

// Frames of a capture every 60 frames, as -capture options and their files.
std::string Captures(const std::string& dir, const std::string& prefix, int last) {
    std::string args;
    for (int frame = 60; frame <= last; frame += 60)
        args += " -capture:" + std::to_string(frame) + ":'" + dir + "/" + prefix +
                std::to_string(frame) + ".png'";
    return args;
}

TEST_F(ReplayProgramTest, AGameOnRealFrameTimesReplaysToTheSameTraceAndFrames) {
    // Enter, then a bird that holds still: a wave brings it down about 11 s in. Frames at the
    // display's rate, as a player's are, however fast the machine draws.
    const std::string script = dir_ + "/keys.txt";
    std::FILE* keys = std::fopen(script.c_str(), "w");
    std::fputs("5 Enter\n6 -\n", keys);
    std::fclose(keys);
    const int frames = 960;
    const std::string journal = dir_ + "/game.journal";
    const Ran live = Game("-headless -forcevsync:1 -keys:'" + script + "' -quitafterframe:" +
                              std::to_string(frames) + " -record:'" + journal + "' -trace:'" +
                              dir_ + "/live.jsonl'" + Captures(dir_, "live", frames - 1),
                          dir_);
    ASSERT_TRUE(WentWell(live.code)) << live.code << "\n" << live.err;

    const Ran replay = Game("-headless -replay:'" + journal + "' -trace:'" + dir_ +
                                "/replay.jsonl'" + Captures(dir_, "replay", frames - 1),
                            dir_);
    ASSERT_TRUE(WentWell(replay.code)) << replay.code << "\n" << replay.err;
    const std::string trace = ReadFile(dir_ + "/live.jsonl");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(ReadFile(dir_ + "/replay.jsonl"), trace) << "the replay's trace";
    EXPECT_NE(trace.find("\"state\":3"), std::string::npos) << "the bird was shot down";
    int results = 0;
    for (int frame = 60; frame < frames; frame += 60) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const std::string picture = ReadFile(dir_ + "/live" + std::to_string(frame) + ".png");
        ASSERT_FALSE(picture.empty());
        EXPECT_TRUE(picture == ReadFile(dir_ + "/replay" + std::to_string(frame) + ".png"))
            << "the replay drew another picture";
        const std::string frameTag = "{\"frame\":" + std::to_string(frame) + ",";
        const std::size_t line = trace.find(frameTag);
        if (line != std::string::npos &&
            trace.compare(trace.find("\"state\":", line), 9, "\"state\":3") == 0)
            ++results;
    }
    EXPECT_GT(results, 0) << "no capture of the result screen";

    // The simulator writes the game's trace from the journal alone, and checks its result.
    const std::string simTrace = dir_ + "/sim.jsonl";
    ASSERT_EQ(Sim("--replay '" + journal + "' --trace '" + simTrace + "'"), 0);
    EXPECT_EQ(ReadFile(simTrace), trace);
    EXPECT_EQ(Sim("--verify '" + journal + "' >/dev/null"), 0);
}

TEST_F(ReplayProgramTest, JournalsThatCannotBePlayedAreRefusedAtOnce) {
    const std::string fifo = dir_ + "/pipe.journal";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string damaged = dir_ + "/damaged.journal";
    std::FILE* out = std::fopen(damaged.c_str(), "w");
    std::fputs("veerbird-journal 1\nprogram Veerbird\nstart fresh clock 0 rand 0\n0 *5:e\n", out);
    std::fclose(out);
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"-replay:/dev/zero", "/dev/zero: is a character device, not a file"},
        {"-replay:'" + fifo + "'", fifo + ": is a named pipe, not a file"},
        {"-replay:'" + dir_ + "'", dir_ + ": is a directory, not a file"},
        {"-replay:'" + damaged + "'", damaged + ":4: cut short: its frames stop before the 'end'"},
        {"-replay:'" + damaged + "' -keys:'" + damaged + "'", "it cannot be given with -keys"},
        {"-record:'" + dir_ + "'", "Bad option -record:" + dir_ + ": is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran ran = Game("-headless " + c.args, dir_, 20);
        EXPECT_EQ(ran.code, 1) << ran.err;
        EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
    }
}

}  // namespace
