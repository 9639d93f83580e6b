// What the replay journal's recording costs a play frame: the same whole frames (Update, Steer,
// RenderFrame, Present) with the default recorder listening and without, interleaved so that the
// machine's other work falls on both alike; the recorder's own work alone; and what it
// allocates.
#pragma once

#include <string>

#include "bench/scene/play_scene.h"

namespace bench {

struct RecordingCost {
    std::string error;         // why nothing was measured, or ""
    double frameWithout = -1;  // seconds, median
    double frameWith = -1;     // seconds, median
    double recorderWork = -1;  // seconds a frame of the recorder's own calls
    long allocations = -1;     // in the frames recorded, all of them the journal's growth
    long frames = 0;           // recorded frames counted
    double bytesPerFrame = 0;  // journal text kept a frame
};

// Plays pairs of frames from clock on (which it moves).
RecordingCost MeasureRecordingCost(PlayScene& scene, DWORD& clock, int pairs);

}  // namespace bench
