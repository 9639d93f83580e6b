// The framework's replay journal on a fake back-end: a run recorded with -record plays back with
// every answer the program got, its device made again where the run's was and its frames drawn
// where the run's were; a program that asks otherwise ends the replay saying where; the games
// a rules watch reports are kept where the back-end keeps replays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/framework/dxut.h"
#include "platform/framework/framework_host.h"
#include "platform/framework/game_watch.h"
#include "platform/io/journal.h"
#include "platform/io/media_search.h"
#include "platform/win32/host.h"
#include "platform/win32/win32.h"
#include "tests/platform/framework/fake_backend.h"
#include "tests/platform/framework/fake_direct3d.h"
#include "tests/support/files.h"

namespace {

using platform::framework::WindowMessage;
using testing_support::Fake;
using testing_support::FakeDirect3D;
using testing_support::FakeDirect3DConfig;
using testing_support::FakePlatform;
using testing_support::ReadFile;

FakePlatform& Platform() {
    return Fake().platform;
}

void Queue(UINT message, WPARAM wParam, LPARAM lParam) {
    Platform().messages.push_back(WindowMessage{message, wParam, lParam});
}

// A program that asks the platform as the game does: the clock twice when its device is made,
// the clock and a key in each frame move, the clock when it draws.
struct Program {
    FakeDirect3DConfig config;
    std::vector<std::string> seen;  // each question with its answer, in order
    std::map<long, std::function<void()>> actions;
    bool readsAgainWhenLeft = false;  // one more reading in a frame that finds Left held
    IDirect3DVertexBuffer9* buffer = nullptr;
    long moves = 0;
};

Program& Of(void* context) {
    return *static_cast<Program*>(context);
}

std::string Reading() {
    return "clock " + std::to_string(timeGetTime());
}

HRESULT Created(IDirect3DDevice9* device, const D3DSURFACE_DESC*, void* c) {
    Program& p = Of(c);
    p.seen.push_back("created");
    p.seen.push_back(Reading());
    p.seen.push_back(Reading());
    // A default-pool resource, as the game's ground has: Alt+Enter must make the device again.
    device->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &p.buffer, nullptr);
    return S_OK;
}
void Destroyed(void* c) {
    Program& p = Of(c);
    if (p.buffer) p.buffer->Release();
    p.buffer = nullptr;
}
void Move(double, float, void* c) {
    Program& p = Of(c);
    p.seen.push_back("move " + std::to_string(platform::framework::FrameMoveCount()));
    p.seen.push_back(Reading());
    const bool left = GetAsyncKeyState(VK_LEFT) < 0;
    p.seen.push_back(left ? "Left held" : "Left up");
    if (left && p.readsAgainWhenLeft) p.seen.push_back(Reading());
    auto action = p.actions.find(p.moves++);
    if (action != p.actions.end()) action->second();
}
void Render(IDirect3DDevice9* device, double, float, void* c) {
    Of(c).seen.push_back("render, " + Reading());
    device->BeginScene();
    device->EndScene();
}

int RunProgram(Program& p, const std::vector<std::string>& args) {
    Platform().makeDirect3D = [&p] { return new FakeDirect3D(p.config); };
    platform::framework::SetCommandLine(args);
    DXUTSetCallbackD3D9DeviceCreated(Created, &p);
    DXUTSetCallbackD3D9FrameRender(Render, &p);
    DXUTSetCallbackD3D9DeviceDestroyed(Destroyed, &p);
    DXUTSetCallbackFrameMove(Move, &p);
    DXUTInit(true, false, nullptr, false);
    DXUTSetHotkeyHandling(true, true, true);
    DXUTCreateWindow(L"Veerbird");
    DXUTCreateDevice(true, 800, 600);
    DXUTMainLoop();
    DXUTShutdown();
    return DXUTGetExitCode();
}

// A watch of made-up rules: a game from frame 2 to frame 5, each frame's trace line its number
// and clock.
class FakeWatch final : public platform::framework::GameWatch {
  public:
    FakeWatch() { platform::framework::SetGameWatch(this); }
    ~FakeWatch() override { platform::framework::SetGameWatch(nullptr); }
    void Created() override { created_ = true; }
    platform::io::GameNews Moved() override {
        platform::io::GameNews news;
        const long frame = platform::framework::FrameMoveCount();
        news.started = created_ && frame == 2;
        news.clean = true;
        news.ended = created_ && frame == 5;
        news.startTime = 100.0f;
        news.shotDownTime = 350.0f;
        return news;
    }
    void TraceLine(long frame, DWORD clock, std::string& line) override {
        line = std::to_string(frame) + " " + std::to_string(clock) + "\n";
    }

  private:
    bool created_ = false;
};

void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());  // an empty value removes it
#else
    if (value.empty()) {
        unsetenv(name);
    } else {
        setenv(name, value.c_str(), 1);
    }
#endif
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class JournalingTest : public testing::Test {
  protected:
    void SetUp() override {
        testing_support::ResetFake();
        // Short: messages quote at most 80 characters of a path.
        static int tests = 0;
        dir_ = testing::TempDir() + "vb_journaling_" + std::to_string(++tests);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        liveBefore_ = platform::LiveObjectCount();
    }
    void TearDown() override {
        EXPECT_EQ(platform::LiveObjectCount(), liveBefore_) << "objects left alive";
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
    long liveBefore_ = 0;
};

TEST_F(JournalingTest, ARecordedRunPlaysBackAsItRan) {
    const std::string journal = Path("run.journal");
    Program run;
    run.actions[1] = [] { Platform().held.insert(VK_LEFT); };
    run.actions[2] = [] { Queue(WM_SIZE, SIZE_MINIMIZED, 0); };  // frames 3 and 4 not drawn
    run.actions[4] = [] { Queue(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)); };
    run.actions[6] = [] { Platform().held.erase(VK_LEFT); };
    run.actions[7] = [] { Queue(WM_SYSKEYDOWN, VK_RETURN, 1 | kKeyAltBit); };  // a new device
    ASSERT_EQ(RunProgram(run, {"-quitafterframe:12", "-record:" + journal}), DXUT_EXIT_OK);
    ASSERT_EQ(run.moves, 12);
    EXPECT_EQ(std::count(run.seen.begin(), run.seen.end(), "created"), 2);

    // Played back with the keyboard saying otherwise and Alt+Enter pressed: the journal holds.
    testing_support::ResetFake();
    Program replay;
    Platform().held.insert(VK_RIGHT);
    replay.actions[0] = [] { Platform().held.insert(VK_LEFT); };
    replay.actions[3] = [] { Queue(WM_SYSKEYDOWN, VK_RETURN, 1 | kKeyAltBit); };
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunProgram(replay, {"-replay:" + journal}), DXUT_EXIT_OK);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(replay.seen, run.seen);
    EXPECT_EQ(replay.moves, 12) << "the replay ends with the journal";
    EXPECT_NE(err.find("Alt+Enter does nothing during a replay"), std::string::npos) << err;

    // Watched minimised, a replay draws less and goes on to its end all the same.
    testing_support::ResetFake();
    Program hidden;
    hidden.actions[8] = [] { Queue(WM_SIZE, SIZE_MINIMIZED, 0); };
    EXPECT_EQ(RunProgram(hidden, {"-replay:" + journal}), DXUT_EXIT_OK);
    EXPECT_EQ(hidden.moves, 12);
    auto renders = [](const Program& p) {
        return std::count_if(p.seen.begin(), p.seen.end(),
                             [](const std::string& s) { return s.rfind("render", 0) == 0; });
    };
    EXPECT_EQ(renders(hidden), renders(run) - 3) << "frames 9 to 11 not drawn";
}

TEST_F(JournalingTest, AProgramThatPartsFromTheJournalEndsTheReplaySayingWhere) {
    const std::string journal = Path("run.journal");
    Program run;
    run.readsAgainWhenLeft = true;
    run.actions[2] = [] { Platform().held.insert(VK_LEFT); };
    ASSERT_EQ(RunProgram(run, {"-quitafterframe:8", "-record:" + journal}), DXUT_EXIT_OK);
    // Frame 4's Left let go in the journal (its line the 8th, after the header's three and
    // frame 0's to 3's): the program then reads the clock once less.
    std::string text = ReadFile(journal);
    std::size_t line = 0;
    for (int n = 1; n < 8; ++n) line = text.find('\n', line) + 1;
    const std::size_t left = text.find('L', line);
    ASSERT_LT(left, text.find('\n', line)) << text;
    text.erase(left, 1);
    std::FILE* out = std::fopen(journal.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);

    testing_support::ResetFake();
    Program replay;
    replay.readsAgainWhenLeft = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunProgram(replay, {"-replay:" + journal, "-noerrormsgboxes"}),
              DXUT_EXIT_CALLED_INCORRECTLY);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("The replay " + journal +
                       " parts from this game at frame 4 (line 8): the program asked no more, "
                       "where the journal has a clock reading."),
              std::string::npos)
        << err;
    EXPECT_EQ(replay.moves, 5) << "no frame after the parting";
}

TEST_F(JournalingTest, ACutGameStartsOnItsMadeUpTitleFrame) {
    const std::string journal = Path("cut.journal");
    std::FILE* out = std::fopen(journal.c_str(), "wb");
    std::fputs(
        "veerbird-journal 1\nprogram Veerbird\nstart launch clock 500 rand 2\n"
        "40 10L/.\n41 5l/3\nend\n",
        out);
    std::fclose(out);
    std::vector<int> series;
    win32host::ResetRand();
    for (int i = 0; i < 3; ++i) series.push_back(crt::rand());
    Program replay;
    int randAtStart = -1;
    replay.actions[0] = [&] { randAtStart = crt::rand(); };
    EXPECT_EQ(RunProgram(replay, {"-replay:" + journal}), DXUT_EXIT_OK);
    const std::vector<std::string> expected = {
        "created", "clock 500", "clock 500", "move 39",           "clock 500",
        "Left up", "move 40",   "clock 510", "Left held",         "render, clock 510",
        "move 41", "clock 515", "Left up",   "render, clock 518",
    };
    EXPECT_EQ(replay.seen, expected);
    EXPECT_EQ(randAtStart, series[2]) << "rand goes on from the run's two draws";
}

TEST_F(JournalingTest, JournalsAndOutputsThatCannotBeUsedEndTheRunBeforeItStarts) {
    const std::string keys = Path("keys.txt");
    const std::string damaged = Path("damaged.journal");
    // The game's mesh, which a run reads only once its device is made.
    const std::string bird = Path("Bird.X");
    platform::io::SetMediaFoldersForTesting({{dir_, "beside the program"}});
    for (const auto& file : {std::make_pair(keys, std::string("0 Left\n")),
                             std::make_pair(bird, std::string("xof 0303txt 0032\n")),
                             std::make_pair(damaged, std::string("veerbird-journal 1\nprogram "
                                                                 "V\nstart fresh clock 0 rand "
                                                                 "0\n0 *5:x\nend\n"))}) {
        std::FILE* out = std::fopen(file.first.c_str(), "wb");
        std::fputs(file.second.c_str(), out);
        std::fclose(out);
    }
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"-record:/nonexistent-folder/run.journal"},
         "Bad option -record:/nonexistent-folder/run.journal: cannot create: "},
        {{"-keys:" + keys, "-record:" + keys},
         "Bad option -record:" + keys + ": is a file this run reads; it is left as it was"},
        {{"-quitafterframe:3", "-record:" + bird},
         "Bad option -record:" + bird + ": is a file this run reads; it is left as it was"},
        {{"-replay:" + damaged}, damaged + ":4: unexpected 'x'"},
        {{"-replay:" + Path("absent.journal")}, Path("absent.journal") + ": cannot open"},
        {{"-replay:" + damaged, "-keys:" + keys},
         "-replay plays the recorded clock and keys back; it cannot be given with -keys"},
        {{"-replay:" + damaged, "-constantframetime:0.016"}, "it cannot be given with"},
        {{"-trace:" + Path("t.jsonl")}, "Bad option -trace: this program has no rules to trace."},
        {{"-record"}, "Bad option -record: expected a file for the replay journal."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        testing_support::ResetFake();
        Program p;
        std::vector<std::string> args = c.args;
        args.push_back("-noerrormsgboxes");
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunProgram(p, args), DXUT_EXIT_CALLED_INCORRECTLY);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(p.moves, 0);
    }
    platform::io::SetMediaFoldersForTesting({});
    EXPECT_EQ(ReadFile(bird), "xof 0303txt 0032\n") << "the mesh is kept";

    // A trace refused is said once: no second line at the run's end for the file never opened.
    testing_support::ResetFake();
    FakeWatch watch;
    Program p;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunProgram(p, {"-noerrormsgboxes", "-trace:/nonexistent-folder/t.txt"}),
              DXUT_EXIT_CALLED_INCORRECTLY);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Bad option -trace:/nonexistent-folder/t.txt: cannot create: "),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("not written"), std::string::npos) << err;
}

TEST_F(JournalingTest, TheGamesOfARunAreKeptWhereTheBackEndKeepsReplays) {
    FakeWatch watch;
    const std::string trace = Path("trace.txt");
    Program p;
    p.actions[7] = [] { Queue(WM_KEYDOWN, VK_F2, 1); };
    testing::internal::CaptureStderr();
    ASSERT_EQ(RunProgram(p, {"-quitafterframe:10", "-trace:" + trace}), DXUT_EXIT_OK);
    const std::string err = testing::internal::GetCapturedStderr();
    // At the game's end (best and last), at F2 (best), and at the run's end (both).
    const std::vector<std::string>& kept = Platform().replays;
    ASSERT_EQ(kept.size(), 5u);
    const std::string& best = kept.back();
    const std::string name = best.substr(0, best.find('\n'));
    EXPECT_EQ(name.rfind("last best-", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 7), ".replay");
    platform::io::Journal journal;
    std::string error;
    ASSERT_TRUE(
        platform::io::ParseJournal(best.substr(best.find('\n') + 1), "kept", journal, error))
        << error;
    EXPECT_EQ(journal.start.kind, platform::io::JournalStart::kLaunch);
    EXPECT_EQ(journal.firstFrame, 2);
    EXPECT_EQ(journal.lastFrame, 9);
    ASSERT_EQ(journal.results.size(), 1u);
    EXPECT_EQ(journal.results[0].shotFrame, 5);
    EXPECT_EQ(journal.results[0].shotDownTime, 350.0f);
    EXPECT_NE(err.find("The best game of this run is in the fake's best."), std::string::npos)
        << "F2 says where: " << err;
    // The trace: a line a frame, from the watch.
    const std::string lines = ReadFile(trace);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 10);
    EXPECT_EQ(lines.rfind("0 ", 0), 0u) << lines;

    // Runs of scripts and tests keep nothing.
    for (const char* option : {"-headless", "-automation"}) {
        testing_support::ResetFake();
        Program q;
        RunProgram(q, {"-quitafterframe:10", option});
        EXPECT_TRUE(Platform().replays.empty()) << option;
    }
    // Nor does a run that writes its journal to a file, which holds the game's result instead.
    testing_support::ResetFake();
    Program r;
    const std::string journalFile = Path("run.journal");
    RunProgram(r, {"-quitafterframe:10", "-record:" + journalFile});
    EXPECT_TRUE(Platform().replays.empty());
    ASSERT_TRUE(platform::io::LoadJournal(journalFile, journal, error)) << error;
    ASSERT_EQ(journal.results.size(), 1u);
    EXPECT_EQ(journal.results[0].startFrame, 2);
}

// The desktop's own keeping: the best game in the user's data folder, made if missing.
TEST_F(JournalingTest, TheDesktopKeepsTheBestGameInTheUsersDataFolder) {
    struct Case {
        const char* label;
        std::vector<std::pair<const char*, std::string>> environment;  // "" unsets
        std::string folder;  // where it goes; "" when it cannot be kept
    };
    const std::string notAFolder = Path("file");
    std::FILE* file = std::fopen(notAFolder.c_str(), "wb");
    std::fclose(file);
#ifdef _WIN32
    const Case cases[] = {
        {"LOCALAPPDATA", {{"LOCALAPPDATA", Path("local")}}, Path("local") + "\\Veerbird\\Replays"},
        {"a folder that cannot be made", {{"LOCALAPPDATA", notAFolder}}, ""},
        {"none", {{"LOCALAPPDATA", ""}}, ""},
    };
    const char* const kSeparator = "\\";
#else
    const Case cases[] = {
        {"XDG_DATA_HOME",
         {{"XDG_DATA_HOME", Path("data")}, {"HOME", Path("home")}},
         Path("data") + "/veerbird/replays"},
        {"a relative XDG_DATA_HOME counts for nothing",
         {{"XDG_DATA_HOME", "data"}, {"HOME", Path("home")}},
         Path("home") + "/.local/share/veerbird/replays"},
        {"HOME's default",
         {{"XDG_DATA_HOME", ""}, {"HOME", Path("home2")}},
         Path("home2") + "/.local/share/veerbird/replays"},
        {"a folder that cannot be made", {{"XDG_DATA_HOME", notAFolder}, {"HOME", ""}}, ""},
        {"neither", {{"XDG_DATA_HOME", ""}, {"HOME", ""}}, ""},
    };
    const char* const kSeparator = "/";
#endif
    std::vector<std::pair<const char*, std::string>> saved;
    for (const char* name : {"XDG_DATA_HOME", "HOME", "LOCALAPPDATA"})
        saved.emplace_back(name, Environment(name));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& [name, value] : c.environment) SetEnvironment(name, value);
        std::string where, error;
        const bool kept = Fake().Backend::KeepReplay("best", "b.replay", "text", &where, &error);
        EXPECT_EQ(kept, !c.folder.empty()) << error;
        if (kept) {
            EXPECT_EQ(where, c.folder + kSeparator + "b.replay");
            EXPECT_EQ(ReadFile(where), "text");
        } else {
            EXPECT_FALSE(error.empty());
        }
        // The last game is the page's to keep; the desktop keeps only the best.
        EXPECT_TRUE(Fake().Backend::KeepReplay("last", "l.replay", "text", &where, &error));
        EXPECT_TRUE(where.empty());
    }
    for (const auto& [name, value] : saved) SetEnvironment(name, value);
}

}  // namespace
