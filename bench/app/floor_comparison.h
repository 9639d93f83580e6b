// The game's frames beside the floor's (bench/floor): the same state drawn both ways in this
// process, frame after frame in turn.
#pragma once

#include <string>

#include "bench/scene/play_scene.h"

namespace bench {

struct FloorComparison {
    std::string error;  // empty when measured
    int ammoInView = 0;
    double gameEmpty = -1, floorEmpty = -1;  // median seconds per frame
    double gamePlay = -1, floorPlay = -1;
    // CPU seconds per play frame of the whole process, the driver's threads included: what a
    // frame costs at a fixed rate, whatever the thread count spreads it over.
    double gamePlayCpu = -1, floorPlayCpu = -1;
};

// Plays scene on until about 50 projectiles are in view, saves that state for
// veerbird-bench-floor to scenePath, then times rounds of game and floor frames interleaved.
FloorComparison CompareWithFloor(PlayScene& scene, DWORD& clock, int rounds,
                                 const std::string& scenePath);

}  // namespace bench
