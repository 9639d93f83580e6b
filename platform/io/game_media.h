// The game's three media files, as the game opens them: by bare name. The platform knows them so
// that it can find them wherever the game is started, tell the player which are missing, and
// refuse a file whose cost in a frame the game could not bear.
#pragma once

#include <cstring>

namespace platform::io {

enum class MediaKind { Mesh, Texture };

struct GameMediaFile {
    const char* name;  // the bare name the game opens
    MediaKind kind;
    // Textures: the largest side the game accepts, in pixels. The managed texture keeps a copy
    // of its full mip chain and the driver another: at 8192 a side in A8R8G8B8 that is 2 x 341
    // MiB, more than a game may take; 4096 (2 x 85 MiB) is also what most Direct3D 9 hardware
    // allowed.
    unsigned maxTextureSide;
};

inline constexpr GameMediaFile kGameMedia[] = {
    {"Bird.X", MediaKind::Mesh, 0},
    {"Ammo.X", MediaKind::Mesh, 0},
    {"Skies.dds", MediaKind::Texture, 4096},
};

// The entry of the name the game opens, or null for any other name (a path included).
inline const GameMediaFile* FindGameMedia(const char* name) {
    for (const GameMediaFile& file : kGameMedia)
        if (std::strcmp(file.name, name) == 0) return &file;
    return nullptr;
}

}  // namespace platform::io
