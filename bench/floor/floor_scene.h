// What the floor renderer draws: the game's geometry, sky and a glyph atlas as plain arrays,
// and one frame's state (camera, visible projectiles, bird, text), so that the in-process
// renderer and the start-up program draw the same picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace floor_bench {

// A mesh as position, normal and first texture coordinates per vertex (the other vertex data
// dropped) and 32-bit indices.
struct FloorMesh {
    std::vector<float> vertices;  // x, y, z, nx, ny, nz, u, v per vertex (u, v 0 when absent)
    std::vector<std::uint32_t> indices;
    struct Subset {
        std::uint32_t firstIndex, indexCount;
        float diffuse[4];  // the material's diffuse colour
    };
    std::vector<Subset> subsets;
    float boxMin[3] = {}, boxMax[3] = {};  // the vertices' bounds, for the culling
};

// An RGBA8 image, top row first.
struct FloorImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// Loaded once: everything uploaded at set-up.
struct FloorAssets {
    FloorMesh ammo;
    FloorMesh bird;
    FloorImage sky;    // the sky's top level, as the game's device samples it on this driver
    FloorImage atlas;  // glyphs: not the game's, of its size
};

// One frame: what changes from frame to frame.
struct FloorFrame {
    float viewProjection[16] = {};  // Direct3D's row-vector matrix, view times projection
    std::vector<float> ammo;        // x, z of every projectile record (parked ones too)
    float bird[2] = {};             // the bird mesh's origin on the field (x, z)
    // The time text's glyph quads: x, y, width, height in pixels from the top left.
    std::vector<float> glyphs;
};

// Writes assets and frame to path; false when it cannot.
bool SaveScene(const std::string& path, const FloorAssets& assets, const FloorFrame& frame);
// Reads what SaveScene wrote; false on a short or foreign file.
bool LoadScene(const std::string& path, FloorAssets& assets, FloorFrame& frame);

}  // namespace floor_bench
