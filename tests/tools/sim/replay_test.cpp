// veerbird-sim --replay and --verify on journals recorded here: the rules driven as the game's
// callbacks drive them, on an uneven clock, with the recorder listening.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/io/journal.h"
#include "platform/io/journal_recorder.h"
#include "platform/io/key_script.h"
#include "platform/win32/host.h"
#include "platform/win32/win32.h"
#include "tests/support/child_run.h"
#include "tests/support/files.h"
#include "tools/sim/game_events.h"
#include "tools/sim/trace.h"

namespace {

using platform::io::JournalRecorder;
using testing_support::ReadFile;

std::string TempPath(const std::string& name) {
    return testing::TempDir() + "veerbird_replay_" + std::to_string(::getpid()) + "_" + name;
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct SimRun {
    int status = -1;
    std::string out;
    std::string err;
};

SimRun Sim(const std::string& args) {
    const std::string out = TempPath("stdout.txt");
    const std::string err = TempPath("stderr.txt");
    const std::string command =
        "timeout 60 '" VEERBIRD_SIM_PATH "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    SimRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

// Where the line of frame starts in a whole run's journal: after the header's three lines and
// one line a frame from 0.
std::size_t FrameLine(const std::string& journal, long frame) {
    std::size_t at = 0;
    for (long line = 0; line < frame + 3; ++line) at = journal.find('\n', at) + 1;
    return at;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A run of the rules as the game plays them: the device made, then frames of Update and Steer
// on a clock that moves 3 to 19 ms a frame (so that some steps are throttled), the keys of a
// script, and a drawing that reads the clock in play, as the time text does. The recorder
// listens throughout; trace gets each frame's line, as the game's -trace writes it.
struct RecordedRun {
    std::string journal;
    std::vector<std::string> trace;
};

RecordedRun Play(JournalRecorder::Keep keep, const std::string& script, long frames) {
    platform::io::KeyScript keys;
    std::string error;
    EXPECT_TRUE(platform::io::ParseKeyScript(script, "script", keys, error)) << error;
    win32host::ResetRand();
    JournalRecorder recorder(keep, "Veerbird test");
    recorder.Attach();
    sim::GameEvents events;
    DWORD clock = 40;
    win32host::SetFixedTime(clock);
    recorder.Created();
    auto game = std::make_unique<Game>();
    game->Reset(800, 800, 1.0f);
    events.Fresh();
    RecordedRun run;
    std::string line;
    for (long frame = 0; frame < frames; ++frame) {
        clock += 3 + static_cast<DWORD>((frame * 7) % 17);
        win32host::SetFixedTime(clock);
        for (int vk : {VK_RETURN, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN})
            win32host::SetKeyHeld(vk, keys.KeysAt(static_cast<std::uint64_t>(frame)).Holds(vk));
        recorder.Move(frame);
        game->Update();
        game->Steer();
        recorder.Moved(events.Moved(*game));
        sim::FormatTraceLine(*game, static_cast<std::uint64_t>(frame), win32host::LastClockAnswer(),
                             false, line);
        run.trace.push_back(line.substr(0, line.size() - 1));
        recorder.Render();
        if (game->state == Launch || game->state == Playing) timeGetTime();
        recorder.EndFrame();
    }
    recorder.Detach();
    win32host::SetClockSource(nullptr, nullptr);
    win32host::ReleaseAllKeys();
    if (keep == JournalRecorder::Keep::kWholeRun) {
        run.journal = recorder.Unwritten() + recorder.Ending();
    } else {
        EXPECT_TRUE(recorder.GameJournal(JournalRecorder::Which::kBest, run.journal));
    }
    return run;
}

// Three games: started on the title, steered about, shot down, Enter on the result and again.
// The second lasts about 29 s, long enough for two waves to fill both banks.
const char* const kThreeGames =
    "5 Enter\n6 -\n60 Left\n75 -\n200 Up+Right\n230 -\n"
    "800 Enter\n804 -\n808 Enter\n809 Down\n830 Left\n1190 Right\n1370 Left\n1550 Up\n"
    "1670 Left\n1730 Up\n1910 Left\n2030 Up+Right\n2090 Left\n"
    "3500 Enter\n3501 -\n3505 Enter\n3506 Up\n";
constexpr long kThreeGamesFrames = 4400;

class ReplayTest : public testing::Test {
  protected:
    void SetUp() override {
        run_ = Play(JournalRecorder::Keep::kWholeRun, kThreeGames, kThreeGamesFrames);
    }
    void TearDown() override {
        for (const std::string& path : made_) std::remove(path.c_str());
    }
    std::string Journal(const std::string& name, const std::string& text) {
        made_.push_back(TempPath(name));
        Write(made_.back(), text);
        return made_.back();
    }
    RecordedRun run_;
    std::vector<std::string> made_;
};

TEST_F(ReplayTest, ReplayWritesTheTraceOfTheRunAndVerifyAcceptsIt) {
    const std::string journal = Journal("run.journal", run_.journal);
    const SimRun replay = Sim("--replay '" + journal + "'");
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(Lines(replay.out), run_.trace);

    const SimRun verify = Sim("--verify '" + journal + "'");
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_NE(verify.out.find("3 games, each result as the rules give it"), std::string::npos)
        << verify.out;
}

TEST_F(ReplayTest, VerifyNamesTheGameAndFrameWhereAnEditedJournalParts) {
    platform::io::Journal parsed;
    std::string error;
    ASSERT_TRUE(platform::io::ParseJournal(run_.journal, "run", parsed, error)) << error;
    ASSERT_EQ(parsed.results.size(), 3u);
    const platform::io::GameResult second = parsed.results[1];

    // The second game's shot-down time, 1 ms later in the footer.
    char shot[64], later[64];
    std::snprintf(shot, sizeof shot, " shotdown=%.9g\n", static_cast<double>(second.shotDownTime));
    std::snprintf(later, sizeof later, " shotdown=%.9g\n",
                  static_cast<double>(second.shotDownTime) + 1);
    std::string footer = run_.journal;
    ASSERT_NE(footer.find(shot), std::string::npos);
    footer.replace(footer.find(shot), std::strlen(shot), later);

    // Enter held on the result screen before the third game, let go in the copy: the frame's
    // move then has nothing to write, and says so with its mark.
    std::string key = run_.journal;
    const std::size_t enter = FrameLine(key, 3500);
    ASSERT_EQ(key.compare(enter, 2, "E/"), 0) << "frame 3500 finds Enter held";
    key[enter] = ':';

    // A frame with a reading more: the step of frame 1020 read the clock once more.
    std::string clock = run_.journal;
    const std::size_t at = FrameLine(clock, 1020);
    ASSERT_EQ(clock.compare(at, 5, "1020 "), 0) << "every 60th frame's line has its number";
    clock.insert(at + 5, ".");

    struct Case {
        const char* label;
        std::string text;
        std::string says;
    };
    const Case cases[] = {
        {"a footer time 1 ms off", footer,
         "game 2 parts from the rules at frame " + std::to_string(second.shotFrame) +
             ": the footer has frames " + std::to_string(second.startFrame) + "-" +
             std::to_string(second.shotFrame)},
        {"a key line changed", key,
         "in game 2, the rules part from it at frame 3506 (line 3510): the program asked no "
         "more, where the journal has a clock reading"},
        {"a clock reading more", clock,
         "in game 2, the rules part from it at frame 1020 (line 1024): the program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = Journal("edited.journal", c.text);
        const SimRun verify = Sim("--verify '" + path + "'");
        EXPECT_EQ(verify.status, 1);
        EXPECT_EQ(verify.err.rfind(path + ": " + c.says, 0), 0u) << verify.err;
        EXPECT_EQ(Lines(verify.err).size(), 1u) << verify.err;
    }
}

// A game cut from a longer run plays on a fresh program as it was played: every value of its
// frames as in the run, the ammo table too once both banks hold this game's waves.
TEST_F(ReplayTest, TheBestGameOfARunReplaysAsPlayedInIt) {
    const RecordedRun games = Play(JournalRecorder::Keep::kGames, kThreeGames, kThreeGamesFrames);
    platform::io::Journal parsed;
    std::string error;
    ASSERT_TRUE(platform::io::ParseJournal(games.journal, "best", parsed, error)) << error;
    ASSERT_EQ(parsed.start.kind, platform::io::JournalStart::kLaunch);
    ASSERT_EQ(parsed.results.size(), 1u);
    ASSERT_EQ(parsed.firstFrame, 803) << "the second game, the longest, cut from the run";

    const std::string path = Journal("best.journal", games.journal);
    const SimRun verify = Sim("--verify '" + path + "'");
    EXPECT_EQ(verify.status, 0) << verify.err;
    const SimRun replay = Sim("--replay '" + path + "'");
    ASSERT_EQ(replay.status, 0) << replay.err;
    const std::vector<std::string> lines = Lines(replay.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(parsed.lastFrame - parsed.firstFrame + 2))
        << "its frames and the title frame before them";
    auto withoutDigest = [](const std::string& line) {
        return line.substr(0, line.find(",\"ammoDigest\""));
    };
    // The waves so far, by the bank the last one filled: 0 after the reset, 1, 0, ...
    int waves = 0;
    std::string bank = "\"bank\":0";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& live = games.trace[static_cast<std::size_t>(parsed.firstFrame) + i - 1];
        SCOPED_TRACE(live);
        ASSERT_EQ(withoutDigest(lines[i]), withoutDigest(live));
        if (live.find(bank) == std::string::npos) {
            ++waves;
            bank = waves % 2 ? "\"bank\":1" : "\"bank\":0";
        }
        if (waves >= 2) {
            ASSERT_EQ(lines[i], live);
        }
    }
    EXPECT_GE(waves, 2) << "the game saw its second wave";
}

TEST_F(ReplayTest, HostileJournalsAreRefusedWithALineAndNoWait) {
    const std::string head = "veerbird-journal 1\nprogram Veerbird\nstart fresh clock 0 rand 0\n";
    const std::string fifo = TempPath("pipe.journal");
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    made_.push_back(fifo);
    struct Case {
        std::string path;
        std::string says;
    };
    const Case cases[] = {
        {Journal("empty.journal", ""), ":1: empty"},
        {Journal("cut.journal", run_.journal.substr(0, run_.journal.size() / 2)),
         ":" + std::to_string(Lines(run_.journal.substr(0, run_.journal.size() / 2)).size()) +
             ": cut short"},
        {Journal("long.journal", head + "0 *5:" + std::string(1 << 20, 'L') + "\nend\n"),
         ":4: longer than the 4096 characters"},
        {Journal("order.journal", head + "0 *5:E\n2 E\nend\n"), ":5: frame 2 after frame 0"},
        {Journal("back.journal", head + "0 *5:E\n-1E\nend\n"), ":5: the clock goes back"},
        {fifo, ": is a named pipe, not a file"},
        {"/dev/zero", ": is a character device, not a file"},
        {TempPath("absent.journal"), ": cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (const char* mode : {"--verify", "--replay"}) {
            const SimRun run = Sim(std::string(mode) + " '" + c.path + "'");
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err.rfind(c.path + c.says, 0), 0u) << run.err;
            EXPECT_TRUE(run.out.empty()) << "no trace of a refused journal";
        }
    }
    {
        // A trace that cannot be written is a failed replay: a disk with room for 10 bytes.
        const std::string trace = TempPath("full.jsonl");
        made_.push_back(trace);
        testing_support::Program sim;
        sim.args = {VEERBIRD_SIM_PATH, "--replay", Journal("full.journal", run_.journal), "--trace",
                    trace};
        sim.fileSizeLimit = 10;
        const testing_support::ChildRun full = testing_support::RunProgram(sim, 60);
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_EQ(full.messages, "veerbird-sim: writing the trace to '" + trace +
                                     "' failed: cannot write: File too large\n");
    }
    const SimRun mixed = Sim("--verify a --replay b");
    EXPECT_EQ(mixed.status, 2);
    EXPECT_EQ(mixed.err.rfind("veerbird-sim: one journal at a time", 0), 0u) << mixed.err;
    const SimRun script = Sim("--replay a --frames 5");
    EXPECT_EQ(script.status, 2);
    EXPECT_EQ(script.err.rfind("veerbird-sim: '--frames' does not go with a replay", 0), 0u)
        << script.err;
}

// Which resets a replay can start from: those whose own step comes out as it does for a game
// that never stepped, which is what a fresh program brought to its launch has.
TEST(GameEventsTest, AResetIsACleanStartWhenItsStepComesOutAsOnAFreshGame) {
    struct Case {
        float lastStep;  // the step before the reset, in the game played
        DWORD now;       // the reset frame's reading
        bool clean;
    };
    const Case cases[] = {
        {0.0f, 20, true},        // a first game: both step
        {0.0f, 5, true},         // a first game at start-up: neither steps, both from 0
        {1000.0f, 1012, true},   // both step, and the step before is read no more
        {1.0f, 11, true},        // exactly 10 ms: both step
        {1000.0f, 1005, false},  // the game waits for the step before; a fresh one would not
        {5.0f, 12, false},       // the same near start-up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("last step " + std::to_string(c.lastStep) + ", now " + std::to_string(c.now));
        win32host::SetFixedTime(c.now);
        Game game;
        game.Reset(800, 800, 1.0f);
        sim::GameEvents events;
        events.Fresh();
        game.lastStepTime = c.lastStep;
        game.state = Launch;
        events.Moved(game);  // the title frame that launched it
        game.Update();
        const platform::io::GameNews news = events.Moved(game);
        EXPECT_TRUE(news.started);
        EXPECT_EQ(news.clean, c.clean);
        EXPECT_FALSE(news.ended);
    }
    win32host::SetClockSource(nullptr, nullptr);
}

}  // namespace
