// Runs the game's own callbacks on the framework, headless on the GL device, from the media
// folder, with hooks that record each frame and act at chosen frames.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/framework/dxut.h"

namespace app_testing {

struct AppRun {
    std::vector<std::string> events;                // created, reset, lost, destroyed
    std::vector<int> states;                        // GameState after each AdvanceFrame
    std::vector<bool> drawn;                        // whether frame i was rendered
    std::map<long, std::function<void()>> actions;  // run after AdvanceFrame of frame i
    // Run after every AdvanceFrame with the frame number; for "until" conditions.
    std::function<void(long)> everyFrame;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    int exitCode = -1;
};

// The media folder of the source tree, or "" when its files are not there.
std::string MediaDir();
// Writes a key script into the temporary folder and returns its path.
std::string WriteKeyScript(const std::string& name, const std::string& text);
// Registers the game's callbacks through recording wrappers and runs the framework with args.
void RunApp(AppRun& run, const std::vector<std::string>& args);

void PressKey(int sdlKey, int sdlScancode, unsigned short mod = 0);
void PushWindowEvent(unsigned char which);

// Runs each test from the media folder (failing without it) and checks at the end that no
// platform object the test made is still alive.
class MediaFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The exit code of a run that ended normally on the device it was given.
    static int ExpectedExit(const AppRun& run);

    std::string media_;

  private:
    char cwd_[4096] = {};
    long liveBefore_ = 0;
};

}  // namespace app_testing
