// The game's three media files, as the game opens them: by bare name. The platform knows them so
// that it can find them wherever the game is started, tell the player which are missing, and
// refuse a file whose cost in a frame the game could not bear.
#pragma once

namespace platform::io {

enum class MediaKind { Mesh, Texture };

struct GameMediaFile {
    const char* name;  // the bare name the game opens
    MediaKind kind;
};

inline constexpr GameMediaFile kGameMedia[] = {
    {"Bird.X", MediaKind::Mesh},
    {"Ammo.X", MediaKind::Mesh},
    {"Skies.dds", MediaKind::Texture},
};

}  // namespace platform::io
