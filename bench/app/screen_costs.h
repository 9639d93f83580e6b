// What the built game costs a player's machine on the title screen and in play: the game runs in
// a window of its size and full screen on an X server of its own, and its CPU per frame (every
// thread, the rasterizer's included) is taken from runs that differ only in their length.
#pragma once

#include <string>

namespace bench {

struct ScreenCost {
    std::string error;        // empty when measured
    double titleCpu = -1;     // CPU seconds per frame on the title screen
    double playCpu = -1;      // the same in play
    double titleFrames = -1;  // frames a second the game kept on the title screen
};

struct ScreenRuns {
    std::string game;      // the veerbird program
    std::string mediaDir;  // where it starts
    std::string demoKeys;  // the key script whose frames from 5 on are play
    int frames = 600;      // frames measured in each run, beyond the start
    int repeats = 3;       // runs of each length; the median difference counts
};

// The game on the X display named by display (DISPLAY's form), in its 800 x 600 window or full
// screen: the title screen with no key held, then play from the demo's script.
ScreenCost MeasureScreenCost(const ScreenRuns& runs, const std::string& display, bool fullScreen);

}  // namespace bench
