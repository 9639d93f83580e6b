// Runs the game's own callbacks on the framework, headless on the GL device, from the media
// folder, with hooks that record each frame and act at chosen frames.
#pragma once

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

}  // namespace app_testing
