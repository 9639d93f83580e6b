// The frame's layout: the back buffer it is drawn for, and where the meshes stand in the world.
// Shared by the draws, the program that asks for the back buffer, and what measures the frame.
#pragma once

#include "game/field.h"
#include "game/game.h"

// The back buffer the projection's aspect and the texts' rectangles are made for. The framework
// is asked for one of this size; the aspect stays fixed whatever size it gives.
constexpr int kBackBufferWidth = 800;
constexpr int kBackBufferHeight = 600;

// The ground quad spans -1 to 1 in x and z: scaled by this and moved by it in both, it lies over
// the field. A fixed number, not the field's size read back.
constexpr float kGroundHalfSize = 400.0f;
static_assert(2 * kGroundHalfSize == FieldWidth && 2 * kGroundHalfSize == FieldHeight,
              "the ground covers the field");

// The meshes are drawn at twice their modelled size.
constexpr float kAmmoMeshScale = 2.0f;
constexpr float kBirdMeshScale = 2.0f;

// The bird's position is the corner of its hit box; its mesh stands at the box's middle in whole
// units, 7 to +x and 7 to +z (field +y).
constexpr float kBirdMeshOffsetX = static_cast<float>(Game::kBirdBoxWidth / 2);
constexpr float kBirdMeshOffsetY = static_cast<float>(Game::kBirdBoxHeight / 2);
