// The game's three media files, as the game opens them: by bare name. The platform knows them so
// that it can find them wherever the game is started, tell the player which are missing, and
// refuse a file whose cost in a frame the game could not bear.
#pragma once

#include <cstdint>
#include <cstring>

namespace platform::io {

enum class MediaKind { Mesh, Texture };

// What a frame may spend on a mesh. Each draw sets up every triangle, and a triangle as large as
// the reach allows may cover that much of the screen each time; the ammo is drawn up to 512
// times a frame, the bird once per subset, and each subset is the faces of one material.
struct MeshLimits {
    std::uint32_t triangles;
    std::uint32_t materials;  // 0: none beyond the loader's own
    float reach;              // the farthest a vertex may lie from the origin along any axis
    const char* role;         // for messages: "the ammo"
};

struct GameMediaFile {
    const char* name;  // the bare name the game opens
    MediaKind kind;
    // Meshes: chosen so that a play frame with both meshes at their limits costs at most ten
    // times a frame with our own media on a machine without a GPU (llvmpipe); the figures are in
    // the README and docs/mesh-limits.md, and veerbird-bench prints them.
    MeshLimits mesh;
    // Textures: the largest side the game accepts, in pixels. The managed texture keeps a copy
    // of its full mip chain and the driver another: at 8192 a side in A8R8G8B8 that is 2 x 341
    // MiB, more than a game may take; 4096 (2 x 85 MiB) is also what most Direct3D 9 hardware
    // allowed.
    unsigned maxTextureSide;
};

inline constexpr GameMediaFile kGameMedia[] = {
    {"Bird.X", MediaKind::Mesh, {1024, 32, 6.0f, "the bird"}, 0},
    {"Ammo.X", MediaKind::Mesh, {256, 0, 2.0f, "the ammo"}, 0},
    {"Skies.dds", MediaKind::Texture, {}, 4096},
};

// The entry of the name the game opens, or null for any other name (a path included).
inline const GameMediaFile* FindGameMedia(const char* name) {
    for (const GameMediaFile& file : kGameMedia)
        if (std::strcmp(file.name, name) == 0) return &file;
    return nullptr;
}

}  // namespace platform::io
