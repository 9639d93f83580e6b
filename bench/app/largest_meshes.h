// The play frame with the largest meshes the game accepts beside the same frame with its own:
// what the mesh limits let a modded Bird.X and Ammo.X cost a frame.
#pragma once

#include <cstdint>
#include <string>

#include "bench/scene/play_scene.h"

namespace bench {

struct LargestMeshes {
    std::string error;  // empty when measured
    std::uint32_t ammoTriangles = 0, birdTriangles = 0, birdSubsets = 0;
    double own = -1, largest = -1;  // median seconds per play frame, to its last pixel
};

// Writes the costliest Ammo.X and Bird.X we know that the game accepts (each at every one of its
// limits, the bird's triangles spread over as many subsets as it may have) into a temporary
// folder beside a link to mediaDir's sky, loads them beside scene's own meshes as the game
// loads them, and times rounds of play frames with each pair in turn, in scene's present state.
LargestMeshes CompareLargestMeshes(PlayScene& scene, DWORD clock, int rounds,
                                   const std::string& mediaDir);

}  // namespace bench
