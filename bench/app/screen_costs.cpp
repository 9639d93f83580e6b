#include "bench/app/screen_costs.h"

#include <stdlib.h>

#include <vector>

#include "bench/app/frame_timing.h"
#include "bench/app/program_runs.h"

namespace bench {

namespace {

// Frames that go by before a measured stretch: start-up, the first frames' shader builds and
// the demo's Enter at frame 5.
constexpr int kLeadFrames = 60;

struct Stretch {
    std::string error;
    double cpuPerFrame = -1;
    double framesPerSecond = -1;
};

// CPU and wall time of frames lead..lead+frames: runs of both lengths in turn, the difference of
// each pair, the median over the pairs.
Stretch MeasureStretch(const ScreenRuns& runs, std::vector<std::string> args) {
    args.push_back("-noerrormsgboxes");
    args.push_back("-constantframetime:0.016");
    std::vector<double> cpu, wall;
    for (int i = 0; i < runs.repeats; ++i) {
        ChildRun ran[2];
        for (int k = 0; k < 2; ++k) {
            std::vector<std::string> run = args;
            run.push_back("-quitafterframe:" + std::to_string(kLeadFrames + k * runs.frames));
            ran[k] = RunProgram(runs.game, runs.mediaDir, run);
            if (!ran[k].started || (ran[k].exitCode != 0 && ran[k].exitCode != 10))
                return {"the game ended with " + std::to_string(ran[k].exitCode) + ":\n" +
                        ran[k].output};
        }
        cpu.push_back((ran[1].cpuSeconds - ran[0].cpuSeconds) / runs.frames);
        wall.push_back((ran[1].wallSeconds - ran[0].wallSeconds) / runs.frames);
    }
    Stretch s;
    s.cpuPerFrame = Median(cpu);
    const double perFrame = Median(wall);
    s.framesPerSecond = perFrame > 0 ? 1.0 / perFrame : -1;
    return s;
}

}  // namespace

ScreenCost MeasureScreenCost(const ScreenRuns& runs, const std::string& display, bool fullScreen) {
    // The children see this display, and SDL picks the X11 driver for it.
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    std::vector<std::string> mode;
    if (fullScreen) mode.push_back("-fullscreen");
    ScreenCost cost;
    const Stretch title = MeasureStretch(runs, mode);
    mode.push_back("-keys:" + runs.demoKeys);
    const Stretch play = title.error.empty() ? MeasureStretch(runs, mode) : Stretch{};
    cost.error = !title.error.empty() ? title.error : play.error;
    cost.titleCpu = title.cpuPerFrame;
    cost.titleFrames = title.framesPerSecond;
    cost.playCpu = play.cpuPerFrame;
    return cost;
}

}  // namespace bench
