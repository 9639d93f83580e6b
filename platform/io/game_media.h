// The game's three media files, as the game opens them: by bare name. The platform knows them so
// that it can find them wherever the game is started, tell the player which are missing, and
// refuse a file whose cost in a frame the game could not bear.
#pragma once

#include <cstdint>
#include <string_view>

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
    MeshLimits mesh;  // meshes only
};

// Chosen so that a play frame with both meshes at their limits costs at most ten times a frame
// with our own media on a machine without a GPU (llvmpipe); the figures are in the README and
// veerbird-bench prints them.
inline constexpr GameMediaFile kGameMedia[] = {
    {"Bird.X", MediaKind::Mesh, {1024, 32, 6.0f, "the bird"}},
    {"Ammo.X", MediaKind::Mesh, {256, 0, 2.0f, "the ammo"}},
    {"Skies.dds", MediaKind::Texture, {}},
};

// The entry of the game's file called `name` (a bare name, compared as the platform compares
// file names), or null.
inline const GameMediaFile* FindGameMedia(std::string_view name) {
    for (const GameMediaFile& file : kGameMedia) {
        const std::string_view own = file.name;
        bool same = own.size() == name.size();
        for (std::size_t i = 0; same && i < own.size(); ++i) {
#if defined(_WIN32)
            // Windows file names ignore case: "bird.x" opens the game's Bird.X.
            const auto lower = [](char c) {
                return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            };
            same = lower(own[i]) == lower(name[i]);
#else
            same = own[i] == name[i];
#endif
        }
        if (same) return &file;
    }
    return nullptr;
}

}  // namespace platform::io
