// Pictures of the media for a person to look at: the sky as decoded from its DXT1 blocks and
// flat top-down renderings of the bird and the ammo over the ground as the game dims it.
#pragma once

#include <string>

namespace media {

// Writes sky.png, bird.png (lit as the game lights it), bird_flat.png (emissive plus half the
// diffuse), scene.png (game scale, 800 x 600) and scene_bird.png (its middle, enlarged) into
// `folder`. False with `error` on failure.
bool WritePreview(const std::string& folder, std::string& error);

}  // namespace media
