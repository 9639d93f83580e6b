// Device re-creation soak: Alt+Enter 200 times in one run, on the title screen and in play.
// Each toggle fails Reset (the scene's fonts hold default-pool resources), so the device and
// the whole game are made again; nothing may pile up over the run.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/globals.h"
#include "game/game.h"
#include "tests/app/app_harness.h"

namespace {

using app_testing::AppRun;

constexpr int kToggles = 200;
// One cycle: Alt+Enter on the title screen, Enter on the fresh title two frames later,
// Alt+Enter in play. Short, because each toggle loads the scene again.
constexpr long kEnterAt = 2;
constexpr long kInPlayToggleAt = 4;
constexpr long kCycle = 6;
constexpr long kCycles = kToggles / 2;
constexpr long kQuitAfter = kCycles * kCycle + 2;

// Enter held for one frame in every cycle, in the key script's format.
std::string EnterEveryCycle() {
    std::string script;
    for (long c = 0; c < kCycles; ++c) {
        const long at = c * kCycle + kEnterAt;
        script += std::to_string(at) + " Enter\n" + std::to_string(at + 1) + " -\n";
    }
    return script;
}

void PressAltEnter() {
    app_testing::PressKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
}

using SoakTest = app_testing::MediaFolderTest;

TEST_F(SoakTest, TwoHundredDeviceRecreationsOnTitleAndInPlayLeaveNothingBehind) {
    const std::string script = app_testing::WriteKeyScript("soak.txt", EnterEveryCycle());
    AppRun run;
    std::vector<long> notOnTitle;      // title-screen toggles that found another state
    std::vector<long> notPlaying;      // in-play toggles that found another state
    std::vector<long> notBackToTitle;  // toggles not followed by a fresh title screen
    std::vector<long> toggledAt;
    run.everyFrame = [&](long frame) {
        const long step = frame % kCycle;
        const int state = run.states[frame];
        if (!toggledAt.empty() && toggledAt.back() == frame - 1 && state != Title)
            notBackToTitle.push_back(frame - 1);
        if (frame >= kCycles * kCycle) return;
        if (step == 0 || step == kInPlayToggleAt) {
            if (step == 0 && state != Title) notOnTitle.push_back(frame);
            if (step == kInPlayToggleAt && state != Playing) notPlaying.push_back(frame);
            toggledAt.push_back(frame);
            PressAltEnter();
        }
    };
    // A small window: the pixels are not what this run is about.
    RunApp(run, {"-headless", "-width:400", "-height:300", "-constantframetime:0.016",
                 "-keys:" + script, "-quitafterframe:" + std::to_string(kQuitAfter)});
    std::remove(script.c_str());

    EXPECT_EQ(run.exitCode, ExpectedExit(run));
    ASSERT_EQ(run.states.size(), static_cast<size_t>(kQuitAfter));
    EXPECT_EQ(toggledAt.size(), static_cast<size_t>(kToggles));
    EXPECT_TRUE(notOnTitle.empty()) << notOnTitle.size() << " toggles, first at frame "
                                    << notOnTitle.front() << ", were not on the title screen";
    EXPECT_TRUE(notPlaying.empty()) << notPlaying.size() << " toggles, first at frame "
                                    << notPlaying.front() << ", were not in play";
    EXPECT_TRUE(notBackToTitle.empty())
        << notBackToTitle.size() << " toggles, first at frame " << notBackToTitle.front()
        << ", did not end at the title screen";

    // Every toggle: lost, destroyed, created, reset; the run adds the first two and last two.
    const auto count = [&](const char* event) {
        return std::count(run.events.begin(), run.events.end(), event);
    };
    for (const char* event : {"created", "reset", "lost", "destroyed"})
        EXPECT_EQ(count(event), kToggles + 1) << event;
    ASSERT_GE(run.events.size(), 2u);
    EXPECT_EQ(run.events.back(), "destroyed");
    EXPECT_EQ(run.states.back(), Title);
    EXPECT_TRUE(run.drawn.back()) << "the last frame was not drawn";
    // MediaFolderTest checks that no platform object outlived the run.
}

}  // namespace
