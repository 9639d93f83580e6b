// Replay journals: the text the recorder writes from the answers the game got, the same answers
// played back in the same order, where a program that asks otherwise parts from the journal,
// and the journals refused with their line.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/io/journal.h"
#include "platform/io/journal_player.h"
#include "platform/io/journal_recorder.h"
#include "platform/win32/host.h"
#include "platform/win32/win32.h"

namespace {

using platform::io::GameNews;
using platform::io::Journal;
using platform::io::JournalPlayer;
using platform::io::JournalRecorder;
using platform::io::ParseJournal;
using Phase = JournalPlayer::Phase;

// One step of a frame as the game and the framework take it.
struct Step {
    char kind;  // 'c' clock, 'k' key, '*' device created, ':' frame move, '/' frame drawn
    DWORD ms = 0;
    int virtualKey = 0;
    bool held = false;
};
Step Clock(DWORD ms) {
    return {'c', ms};
}
Step Key(int vk, bool held) {
    return {'k', 0, vk, held};
}
const Step kCreated{'*'}, kMove{':'}, kDrawn{'/'};

using Frame = std::vector<Step>;

class JournalTest : public testing::Test {
  protected:
    void TearDown() override {
        win32host::SetAnswerObserver(nullptr);
        win32host::SetClockSource(nullptr, nullptr);
        win32host::SetKeySource(nullptr, nullptr);
        win32host::ReleaseAllKeys();
        win32host::ResetRand();
    }

    // The frames asked of the platform, numbered from 0, with the recorder listening.
    static void Record(JournalRecorder& recorder, const std::vector<Frame>& frames) {
        recorder.Attach();
        for (std::size_t f = 0; f < frames.size(); ++f) {
            for (const Step& s : frames[f]) {
                if (s.kind == 'c') {
                    win32host::SetFixedTime(s.ms);
                    timeGetTime();
                } else if (s.kind == 'k') {
                    win32host::SetKeyHeld(s.virtualKey, s.held);
                    GetAsyncKeyState(s.virtualKey);
                } else if (s.kind == '*') {
                    recorder.Created();
                } else if (s.kind == ':') {
                    recorder.Move(static_cast<long>(f));
                } else {
                    recorder.Render();
                }
            }
            recorder.EndFrame();
        }
        recorder.Detach();
        win32host::SetClockSource(nullptr, nullptr);
    }

    // The frames asked again of a player of journal: every answer as recorded.
    static void Play(JournalPlayer& player, const std::vector<Frame>& frames) {
        player.Attach();
        for (const Frame& frame : frames) {
            for (const Step& s : frame) {
                if (s.kind == 'c') {
                    EXPECT_EQ(timeGetTime(), s.ms) << "frame " << player.Frame();
                } else if (s.kind == 'k') {
                    EXPECT_EQ(GetAsyncKeyState(s.virtualKey) < 0, s.held)
                        << "frame " << player.Frame() << " key " << s.virtualKey;
                } else {
                    const Phase phase = s.kind == '*'   ? Phase::kCreated
                                        : s.kind == ':' ? Phase::kMove
                                                        : Phase::kRender;
                    EXPECT_EQ(player.Next(), phase) << "frame " << player.Frame();
                    player.Begin(phase);
                }
            }
            player.EndFrame();
            ASSERT_FALSE(player.Diverged()) << player.Divergence();
        }
        EXPECT_EQ(player.Next(), Phase::kJournalEnd);
        player.Detach();
    }

    static Journal Parsed(const std::string& text) {
        Journal journal;
        std::string error;
        EXPECT_TRUE(ParseJournal(text, "test.journal", journal, error)) << error << "\n" << text;
        return journal;
    }
};

// The frames of a short run: the device made at start-up, a title frame, a launch, play with the
// step's readings, a repaint, a move that asks nothing, the clock wrapping past 2^32, a key
// other than the five, the device made again, a frame of one reading alone, one that asks for
// a key twice, and readings on either side of a key not held.
const std::vector<Frame> kRun = {
    {kCreated, Clock(5), Clock(12), kMove, Key(VK_RETURN, false), Key(VK_LEFT, false),
     Key(VK_RIGHT, false), Key(VK_UP, false), Key(VK_DOWN, false), kDrawn},
    {kMove, Key(VK_RETURN, true), Key(VK_LEFT, false), Key(VK_RIGHT, false), Key(VK_UP, true),
     Key(VK_DOWN, false), kDrawn},
    {kMove, Clock(40), Clock(40), Clock(41), Key(VK_LEFT, true), Key(VK_RIGHT, false), kDrawn,
     Clock(41)},
    {kDrawn, Clock(55), kMove, Clock(57), kDrawn, Clock(57)},
    {kMove, kDrawn},
    {kMove},
    {kMove, Clock(0xFFFFFFF0u), Clock(0x10u), Key(0x1B, true), Key(0x41, false)},
    {kCreated, Clock(0x20u), Clock(0x20u), kMove, Key(VK_DOWN, true)},
    {kMove, Clock(0x27u)},
    {kMove, Key(VK_LEFT, false), Key(VK_RIGHT, true), Key(VK_LEFT, true), kDrawn},
    {kMove, Clock(0x28u), Key(VK_UP, false), Clock(0x2Au)},
};

TEST_F(JournalTest, RecordsEveryAnswerInOrderAndPlaysThemBack) {
    JournalRecorder recorder(JournalRecorder::Keep::kWholeRun, "Veerbird 1.0.0 test");
    Record(recorder, kRun);
    const std::string text = recorder.Unwritten() + recorder.Ending();
    // The format stays readable by every later version: pinned as written.
    EXPECT_EQ(text,
              "veerbird-journal 1\n"
              "program Veerbird 1.0.0 test\n"
              "start fresh clock 0 rand 0\n"
              "0 *5,7:/\n"
              "EU/\n"
              "28.1L/.\n"
              "/14:2/.\n"
              ":/\n"
              "\n"
              "4294967223,32[1b]\n"
              "*16.:D\n"
              ":7\n"
              "lRL/\n"
              "1,2\n"
              "end\n");
    Journal journal = Parsed(text);
    EXPECT_EQ(journal.firstFrame, 0);
    EXPECT_EQ(journal.lastFrame, 10);
    JournalPlayer player(std::move(journal));
    EXPECT_EQ(player.FirstFrame(), 0);
    Play(player, kRun);
}

TEST_F(JournalTest, ACutGameStartsOnAMadeUpTitleFrameWithRandWhereTheRunHadIt) {
    std::vector<int> series;
    for (int i = 0; i < 5; ++i) series.push_back(crt::rand());
    const std::string text =
        "veerbird-journal 1\n"
        "program Veerbird 1.0.0 test\n"
        "start launch clock 700 rand 3\n"
        "40 ..5lrud/.\n"
        "41 10,2Lrud/.\n"
        "end\n";
    JournalPlayer player(Parsed(text));
    EXPECT_EQ(player.FirstFrame(), 39);
    player.Attach();
    EXPECT_EQ(crt::rand(), series[3]) << "three draws made before the journal's first frame";
    // The made-up frame: a fresh program's device made, then Enter held on its title.
    EXPECT_EQ(player.Frame(), 39);
    player.Begin(Phase::kCreated);
    EXPECT_EQ(timeGetTime(), 700u);
    EXPECT_EQ(timeGetTime(), 700u);
    player.Begin(Phase::kMove);
    EXPECT_LT(GetAsyncKeyState(VK_RETURN), 0);
    for (int vk : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) EXPECT_EQ(GetAsyncKeyState(vk), 0);
    EXPECT_EQ(player.Next(), Phase::kFrameEnd) << "the made-up frame is not drawn";
    player.EndFrame();
    // Then the journal's own frames, their clock counted from the start line's.
    const std::vector<Frame> frames = {
        {kMove, Clock(700), Clock(700), Clock(705), Key(VK_LEFT, false), Key(VK_RIGHT, false),
         Key(VK_UP, false), Key(VK_DOWN, false), kDrawn, Clock(705)},
        {kMove, Clock(715), Clock(717), Key(VK_LEFT, true), Key(VK_RIGHT, false), Key(VK_UP, false),
         Key(VK_DOWN, false), kDrawn, Clock(717)},
    };
    player.Detach();
    Play(player, frames);
}

TEST_F(JournalTest, AProgramThatAsksOtherwisePartsFromTheJournalAtThatFrame) {
    const std::string text =
        "veerbird-journal 1\n"
        "program Veerbird 1.0.0 test\n"
        "start fresh clock 0 rand 0\n"
        "0 *5,7:/\n"
        "16.L/.\n"
        "end\n";
    struct Case {
        const char* label;
        std::vector<Frame> asked;  // frame 1 as the program asks it; frame 0 as recorded
        const char* says;
    };
    const Frame first = {kCreated,
                         Clock(5),
                         Clock(12),
                         kMove,
                         Key(VK_RETURN, false),
                         Key(VK_LEFT, false),
                         Key(VK_RIGHT, false),
                         Key(VK_UP, false),
                         Key(VK_DOWN, false),
                         kDrawn};
    const Case cases[] = {
        {"a key where the clock was read",
         {first, {kMove, Key(VK_RETURN, false)}},
         "frame 1 (line 5): the program asked no more, where the journal has a clock reading"},
        {"the clock where a key was asked",
         {first, {kMove, Clock(28), Clock(28), Clock(28)}},
         "frame 1 (line 5): the program read the clock, where the journal has the key Left "
         "held"},
        {"a held key never asked for",
         {first, {kMove, Clock(28), Clock(28), Key(VK_RIGHT, false), kDrawn}},
         "frame 1 (line 5): the program asked no more, where the journal has the key Left held"},
        {"fewer answers",
         {first, {kMove, Clock(28), kDrawn}},
         "frame 1 (line 5): the program asked no more, where the journal has a clock reading"},
        {"a frame not drawn in the run",
         {first, {kMove, Clock(28), Clock(28), Key(VK_LEFT, true), kDrawn, Clock(28), kDrawn}},
         "frame 1 (line 5): the program began the frame drawn, where the journal has the end of "
         "the frame"},
        {"a device made again",
         {first, {kCreated}},
         "frame 1 (line 5): the program began the device's creation, where the journal has the "
         "frame move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        JournalPlayer player(Parsed(text));
        player.Attach();
        for (const Frame& frame : c.asked) {
            for (const Step& s : frame) {
                if (s.kind == 'c') {
                    timeGetTime();
                } else if (s.kind == 'k') {
                    GetAsyncKeyState(s.virtualKey);
                } else {
                    player.Begin(s.kind == '*'   ? Phase::kCreated
                                 : s.kind == ':' ? Phase::kMove
                                                 : Phase::kRender);
                }
            }
            player.EndFrame();
        }
        ASSERT_TRUE(player.Diverged());
        EXPECT_EQ(player.Divergence(), c.says);
        // Once parted, every further answer is a plain one, and nothing moves on.
        EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
        EXPECT_EQ(player.Frame(), 1);
    }
}

TEST_F(JournalTest, DamagedJournalsAreRefusedWithTheirLine) {
    const std::string head =
        "veerbird-journal 1\nprogram Veerbird 1.0.0 test\nstart fresh clock 0 rand 0\n";
    const std::string good = head + "0 *5:E/\n16.L/.\nend\n";
    struct Case {
        const char* label;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", "test.journal:1: empty: not a Veerbird replay journal"},
        {"not a journal", "0 Enter\n",
         "test.journal:1: not a Veerbird replay journal (it begins '0 Enter', not "
         "'veerbird-journal 1')"},
        {"a later version", "veerbird-journal 2\n",
         "test.journal:1: journal version 2; this program reads version 1"},
        {"no program line", "veerbird-journal 1\nstart fresh clock 0 rand 0\n",
         "test.journal:2: expected 'program NAME VERSION'"},
        {"a bad start line", "veerbird-journal 1\nprogram Veerbird\nstart over\n",
         "test.journal:3: expected 'start fresh|launch clock MS rand DRAWS'"},
        {"cut short mid-line", good.substr(0, good.size() - 8),
         "test.journal:5: cut short: the last line has no end"},
        {"cut short between lines", head + "0 *5:E/\n16.L/.\n",
         "test.journal:5: cut short: its frames stop before the 'end' line"},
        {"no frames", head + "end\n", "test.journal:4: no frames before 'end'"},
        {"a frame line of 1 MB", head + "0 *5:" + std::string(1 << 20, 'l') + "\nend\n",
         "test.journal:4: longer than the 4096 characters a line may have"},
        {"frames out of order", head + "0 *5:E/\n2 16.L/.\nend\n",
         "test.journal:5: frame 2 after frame 0: frames come one a line, in order"},
        {"a frame again", head + "0 *5:E/\n0 16.L/.\nend\n",
         "test.journal:5: frame 0 after frame 0"},
        {"a reading that goes back", head + "0 *5:E/\n-3.L/.\nend\n",
         "test.journal:5: the clock goes back ('-3'): its readings never decrease"},
        {"a clock step past 2^32", head + "0 *4294967296:e\nend\n",
         "test.journal:4: clock step '4294967296' is more than 4294967295 ms"},
        {"a ',' with no number after it", head + "0 *5,:e\nend\n",
         "test.journal:4: ',' parts two clock steps, but no number follows it"},
        {"an unknown answer", head + "0 *5:exrud\nend\n", "test.journal:4: unexpected 'x'"},
        {"a bad key code", head + "0 *5:(1g)\nend\n",
         "test.journal:4: a key as (XX) takes two hex digits: '(1g)'"},
        {"a device made after the move", head + "0 *5:e*\nend\n",
         "test.journal:4: '*' (the device made) after the frame move"},
        {"two moves", head + "0 *5:e:l\nend\n", "test.journal:4: a second frame move"},
        {"drawn twice", head + "0 *5:e/./\nend\n",
         "test.journal:4: the frame drawn twice after its move"},
        {"no move after the device", head + "0 *5\nend\n", "test.journal:4: no frame move"},
        {"a fresh run not opening with its device", head + "0 elrud/\nend\n",
         "test.journal:4: a fresh run's first frame opens with the device's creation"},
        {"a first frame without its number", head + "*5:E\nend\n",
         "test.journal:4: the first frame's line begins with its number"},
        {"a frame number past 2^31", head + "0 *5:\n2147483648 \nend\n",
         "test.journal:5: frame number '2147483648' is too large"},
        // The frame count after the last frame must still fit a 32-bit long (Windows').
        {"a frame numbered 2^31 - 1", head + "2147483647 *5:\nend\n",
         "test.journal:4: frame number '2147483647' is too large"},
        {"a frame after frame 2^31 - 2", head + "2147483646 *5:\n:\nend\n",
         "test.journal:5: a frame after frame 2147483646, the last a journal may have"},
        {"comments alone", "# a note\n", "test.journal:1: cut short: no 'veerbird-journal 1' line"},
        {"a bad result", good + "game frames=0-1 start=5\n",
         "test.journal:7: expected 'game frames=FIRST-LAST start=MS shotdown=MS'"},
        {"a result beyond the frames", good + "game frames=0-9 start=5 shotdown=9\n",
         "test.journal:7: the game's frames 0-9 are not within the journal's frames 0-1"},
        {"frames after the end", good + "2 16.L/.\n",
         "test.journal:7: expected 'game frames=FIRST-LAST start=MS shotdown=MS', not '2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Journal journal;
        std::string error;
        EXPECT_FALSE(ParseJournal(c.text, "test.journal", journal, error));
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
        EXPECT_LT(error.size(), 300u) << "a message quotes little of its input";
        EXPECT_TRUE(journal.text.empty()) << "a refused journal hands nothing back";
    }
    // What is allowed: comments, a '\r' before each end of line, results.
    Journal journal;
    std::string error;
    const std::string crlf =
        "veerbird-journal 1\r\n# a note\r\nprogram Veerbird\r\n"
        "start fresh clock 0 rand 0\r\n0 *5:e\r\nend\r\n"
        "game frames=0-0 start=5 shotdown=16777218\r\n";
    ASSERT_TRUE(ParseJournal(crlf, "test.journal", journal, error)) << error;
    ASSERT_EQ(journal.results.size(), 1u);
    EXPECT_EQ(journal.results[0].shotDownTime, 16777218.0f);
}

// News of a game that starts in frame first and is shot down in frame last, times in ms.
struct GameSpan {
    long first;
    long last;
    float start;
    float shot;
    bool clean;
};

// Frames 0 to end with a game in each span: each frame reads the clock once (at 16 ms a frame)
// and polls one key; rand is drawn twice in frame randFrame. mostKept gets the most bytes kept.
void PlayGames(JournalRecorder& recorder, long end, const std::vector<GameSpan>& games,
               long randFrame = -1, std::size_t* mostKept = nullptr) {
    recorder.Attach();
    for (long frame = 0; frame < end; ++frame) {
        recorder.Move(frame);
        win32host::SetFixedTime(static_cast<DWORD>(16 * frame));
        timeGetTime();
        GetAsyncKeyState(VK_LEFT);
        if (frame == randFrame) {
            crt::rand();
            crt::rand();
        }
        GameNews news;
        for (const GameSpan& g : games) {
            if (g.first == frame) {
                news.started = true;
                news.clean = g.clean;
            }
            if (g.last == frame) {
                news.ended = true;
                news.startTime = g.start;
                news.shotDownTime = g.shot;
            }
        }
        recorder.Moved(news);
        recorder.EndFrame();
        if (mostKept) *mostKept = std::max(*mostKept, recorder.KeptBytes());
    }
    recorder.Detach();
    win32host::SetClockSource(nullptr, nullptr);
}

TEST_F(JournalTest, TheDefaultKeepsAGameFromItsResetToAWhileAfterItsEnd) {
    win32host::ResetRand();
    JournalRecorder recorder(JournalRecorder::Keep::kGames, "Veerbird 1.0.0 test");
    PlayGames(recorder, 400, {{10, 60, 160, 960, true}}, 5);
    std::string best, last;
    ASSERT_TRUE(recorder.GameJournal(JournalRecorder::Which::kBest, best));
    ASSERT_TRUE(recorder.GameJournal(JournalRecorder::Which::kLast, last));
    EXPECT_EQ(best, last) << "one game: the last is the best";

    const Journal journal = Parsed(best);
    EXPECT_EQ(journal.start.kind, platform::io::JournalStart::kLaunch);
    EXPECT_EQ(journal.start.clock, 16u * 9) << "the reading before the game's first frame";
    EXPECT_EQ(journal.start.randDraws, 2u) << "the draws made before the game's first frame";
    EXPECT_EQ(journal.firstFrame, 10);
    EXPECT_EQ(journal.lastFrame, 60 + JournalRecorder::kTailFrames - 1)
        << "kept for kTailFrames frames from its end, then no more";
    ASSERT_EQ(journal.results.size(), 1u);
    EXPECT_EQ(journal.results[0].startFrame, 10);
    EXPECT_EQ(journal.results[0].shotFrame, 60);
    EXPECT_EQ(journal.results[0].startTime, 160.0f);
    EXPECT_EQ(journal.results[0].shotDownTime, 960.0f);
}

TEST_F(JournalTest, TheDefaultKeepsNoMoreThanTwoGamesHoweverManyArePlayed) {
    JournalRecorder recorder(JournalRecorder::Keep::kGames, "Veerbird 1.0.0 test");
    // 20 games of 300 frames, the fourth the longest; each starts 20 frames after the last.
    std::vector<GameSpan> games;
    for (long g = 0; g < 20; ++g) {
        const long first = 10 + g * 320;
        const float length = g == 3 ? 9000.0f : 4000.0f + static_cast<float>(g);
        games.push_back({first, first + 300, 1000.0f * static_cast<float>(g),
                         1000.0f * static_cast<float>(g) + length, true});
    }
    std::size_t mostKept = 0;
    PlayGames(recorder, 10 + 20 * 320, games, -1, &mostKept);
    std::string best, last;
    ASSERT_TRUE(recorder.GameJournal(JournalRecorder::Which::kBest, best));
    ASSERT_TRUE(recorder.GameJournal(JournalRecorder::Which::kLast, last));
    const Journal bestJournal = Parsed(best);
    const Journal lastJournal = Parsed(last);
    ASSERT_EQ(bestJournal.results.size(), 1u);
    EXPECT_EQ(bestJournal.results[0].startFrame, games[3].first);
    ASSERT_EQ(lastJournal.results.size(), 1u);
    EXPECT_EQ(lastJournal.results[0].startFrame, games[19].first);
    // Each game keeps its 300 frames and a part of its tail; two of them at most at any time.
    const std::size_t oneGame = best.size();
    EXPECT_LE(mostKept, 2 * oneGame) << "bytes kept at the most, against one game's " << oneGame;
    EXPECT_GT(mostKept, oneGame) << "the last game and the best are both kept";
}

TEST_F(JournalTest, AGameLaunchedOnTheLastOnesStepIsKeptWithIt) {
    // The second game starts 3 frames after the first ends, on a step it still reads: it is
    // kept in the first one's journal, which replays both.
    JournalRecorder recorder(JournalRecorder::Keep::kGames, "Veerbird 1.0.0 test");
    PlayGames(recorder, 120, {{10, 50, 160, 800, true}, {53, 100, 850, 1600, false}});
    std::string best;
    ASSERT_TRUE(recorder.GameJournal(JournalRecorder::Which::kBest, best));
    const Journal journal = Parsed(best);
    EXPECT_EQ(journal.firstFrame, 10);
    ASSERT_EQ(journal.results.size(), 2u);
    EXPECT_EQ(journal.results[1].startFrame, 53);

    // Such a game with no kept game before it cannot be kept at all, nor count as the best
    // against a shorter one that can.
    JournalRecorder alone(JournalRecorder::Keep::kGames, "Veerbird 1.0.0 test");
    PlayGames(alone, 120, {{10, 100, 160, 1600, false}});
    EXPECT_FALSE(alone.GameJournal(JournalRecorder::Which::kBest, best));
    EXPECT_EQ(alone.KeptBytes(), 0u);
    PlayGames(alone, 200, {{130, 150, 2000, 2500, true}});
    ASSERT_TRUE(alone.GameJournal(JournalRecorder::Which::kBest, best));
    const Journal shorter = Parsed(best);
    ASSERT_EQ(shorter.results.size(), 1u);
    EXPECT_EQ(shorter.results[0].startFrame, 130);
}

}  // namespace
