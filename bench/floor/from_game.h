// The floor's scene taken from the game's: its loaded meshes and sky locked once, and a frame's
// state read from the Game and the device's transforms.
#pragma once

#include "bench/floor/floor_scene.h"
#include "game/game.h"
#include "platform/d3d9/d3d9.h"

namespace floor_bench {

// The ammo and bird meshes, the sky's top level as RGBA8 and a glyph atlas of the font's size.
// After LoadScene.
FloorAssets AssetsFromGame(Game& game);
// The camera of the last RenderFrame on device, the projectiles, the bird and the time text's
// glyph boxes at clock reading now.
FloorFrame FrameFromGame(Game& game, IDirect3DDevice9* device, DWORD now);

}  // namespace floor_bench
