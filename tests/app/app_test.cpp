// The game's callbacks on the framework: re-creation on Alt+Enter, minimising, Pause, Escape,
// and the start-up that finds no compatible device.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/globals.h"
#include "game/game.h"
#include "platform/framework/entry.h"
#include "platform/framework/framework_host.h"
#include "platform/gl/frame_repeat.h"
#include "tests/app/app_harness.h"
#include "tests/platform/framework/fake_direct3d.h"
#include "tests/render/frame_compare.h"

namespace {

using app_testing::AppRun;
using app_testing::PressKey;
using app_testing::RunApp;

// Enter on frame 2 starts a game; nothing else is pressed, so the bird flies straight on.
const char* const kStartGame = "2 Enter\n3 -\n";
// Long frames bring the first hit within a few hundred frames.
const char* const kLongFrames = "-constantframetime:0.05";

class AppTest : public app_testing::MediaFolderTest {
  protected:
    void SetUp() override {
        MediaFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        script_ = app_testing::WriteKeyScript("start.txt", kStartGame);
    }
    void TearDown() override {
        if (!script_.empty()) std::remove(script_.c_str());
        MediaFolderTest::TearDown();
    }
    std::vector<std::string> Args(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"-headless", "-keys:" + script_};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    std::string script_;
};

TEST_F(AppTest, AltEnterDuringPlayRecreatesTheDeviceAndReturnsToTitle) {
    AppRun run;
    Game* before = nullptr;
    run.actions[20] = [&] {
        before = GameInstance;
        PressKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    };
    RunApp(run, Args({"-constantframetime:0.016", "-quitafterframe:30"}));
    EXPECT_EQ(run.exitCode, ExpectedExit(run));
    const std::vector<std::string> expected = {"created", "reset", "lost", "destroyed",
                                               "created", "reset", "lost", "destroyed"};
    EXPECT_EQ(run.events, expected) << "the scene's fonts hold default-pool resources";
    ASSERT_EQ(run.states.size(), 30u);
    EXPECT_EQ(run.states[20], Playing);
    EXPECT_EQ(run.states[21], Title) << "a fresh game starts at the title screen";
    EXPECT_EQ(run.states[29], Title);
    EXPECT_NE(before, nullptr);
}

// The title screen is the same picture frame after frame: shown again rather than drawn, it
// captures exactly as when every frame is drawn.
TEST_F(AppTest, TitleHeldForTwoHundredFramesCapturesAsIfDrawnEveryFrame) {
    const std::string folder = ::testing::TempDir();
    struct Way {
        bool repeat;
        std::string capture;
        int repeated = 0;
    } ways[] = {{false, folder + "title-drawn.png"}, {true, folder + "title-repeated.png"}};
    for (Way& way : ways) {
        AppRun run;
        run.actions[0] = [&] {
            ASSERT_EQ(platform::gl::RepeatUnchangedFrames(DXUTGetD3D9Device(), way.repeat), D3D_OK);
        };
        run.everyFrame = [&](long) {
            if (platform::gl::LastPresentRepeated(DXUTGetD3D9Device())) ++way.repeated;
        };
        RunApp(run, {"-headless", "-constantframetime:0.016", "-quitafterframe:201",
                     "-capture:200:" + way.capture});
        EXPECT_EQ(run.exitCode, ExpectedExit(run));
        EXPECT_EQ(run.states[200], Title);
    }
    EXPECT_EQ(ways[0].repeated, 0);
    EXPECT_GT(ways[1].repeated, 150) << "the title was drawn frame after frame";
    framecompare::Image drawn, repeated;
    ASSERT_TRUE(framecompare::ReadPng(ways[0].capture, drawn));
    ASSERT_TRUE(framecompare::ReadPng(ways[1].capture, repeated));
    EXPECT_TRUE(drawn.rgba == repeated.rgba) << "the captures differ";
    for (const Way& way : ways) std::remove(way.capture.c_str());
}

TEST_F(AppTest, MinimisedGameGoesOnUnseenUntilShotDownAndShowsItWhenRestored) {
    AppRun run;
    long shotDown = -1;
    run.actions[5] = [] { app_testing::PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED); };
    run.everyFrame = [&](long frame) {
        if (shotDown < 0 && run.states[frame] == ShotDown) {
            shotDown = frame;
            app_testing::PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
        }
        if (shotDown >= 0 && frame == shotDown + 3) PressKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    };
    RunApp(run, Args({kLongFrames, "-quitafterframe:3000"}));
    ASSERT_GE(shotDown, 0) << "the bird was never hit";
    for (long frame = 6; frame <= shotDown; ++frame)
        EXPECT_FALSE(run.drawn[frame]) << "frame " << frame << " was drawn while minimised";
    EXPECT_TRUE(run.drawn[shotDown + 2]);
    EXPECT_EQ(run.states.back(), ShotDown);
    EXPECT_EQ(run.exitCode, ExpectedExit(run));
}

TEST_F(AppTest, PauseStopsTheFrameworksClockButNotTheGame) {
    AppRun run;
    float stepAtPause = 0.0f;
    bool paused = false;
    run.actions[5] = [&] {
        stepAtPause = GameInstance->lastStepTime;
        PressKey(SDLK_PAUSE, SDL_SCANCODE_PAUSE);
    };
    run.actions[30] = [&] {
        paused = DXUTIsTimePaused();
        EXPECT_GT(GameInstance->lastStepTime, stepAtPause);
    };
    RunApp(run, Args({"-constantframetime:0.016", "-quitafterframe:31"}));
    EXPECT_TRUE(paused);
    EXPECT_EQ(run.states.back(), Playing);
}

TEST_F(AppTest, EscapeInEveryStateEndsTheProgram) {
    struct Case {
        const char* label;
        GameState state;
        long from;  // first frame to look for the state (the script starts a game on frame 2)
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"title", Title, 0, {"-constantframetime:0.016"}},
        {"playing", Playing, 10, {"-constantframetime:0.016"}},
        {"shot down", ShotDown, 0, {kLongFrames}},
    };
    for (const Case& c : cases) {
        AppRun run;
        bool pressed = false;
        run.everyFrame = [&](long frame) {
            if (!pressed && frame >= c.from && run.states[frame] == c.state) {
                pressed = true;
                PressKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
            }
        };
        std::vector<std::string> args = Args(c.args);
        args.push_back("-quitafterframe:3000");
        RunApp(run, args);
        EXPECT_TRUE(pressed) << c.label;
        EXPECT_EQ(run.states.back(), c.state) << c.label;
        EXPECT_LT(run.states.size(), 3000u) << c.label << ": Escape did not end the run";
        EXPECT_EQ(run.exitCode, ExpectedExit(run)) << c.label;
        EXPECT_EQ(run.events.back(), "destroyed") << c.label;
    }
}

IDirect3D9* NothingBlends(void*) {
    testing_support::FakeDirect3DConfig config;
    config.blendable.clear();
    return new testing_support::FakeDirect3D(config);
}

// No fixture: this runs from an empty folder, where any attempt to load media would say so.
TEST(AppStartUpTest, NoCompatibleDeviceGivesExitCodeThreeAndReadsNoMedia) {
    const long liveBefore = platform::LiveObjectCount();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    char dir[] = "/tmp/veerbird-empty-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);

    platform::framework::SetCommandLine(L"-headless");
    platform::framework::SetDirect3DFactory(&NothingBlends, nullptr);
    testing::internal::CaptureStderr();
    const int returned = wWinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
    DXUTShutdown();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(returned, DXUT_EXIT_NO_COMPATIBLE_DEVICE);
    EXPECT_EQ(DXUTGetExitCode(), DXUT_EXIT_NO_COMPATIBLE_DEVICE);
    EXPECT_NE(err.find("Could not find any compatible Direct3D devices."), std::string::npos)
        << err;
    for (const char* media : {"Bird.X", "Ammo.X", "Skies.dds"})
        EXPECT_EQ(err.find(media), std::string::npos) << media << " was opened: " << err;
    EXPECT_EQ(chdir(cwd), 0);
    rmdir(dir);
    EXPECT_EQ(platform::LiveObjectCount(), liveBefore);
}

}  // namespace
