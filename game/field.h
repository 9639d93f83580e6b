// The play field every game is played on, and the speed of its projectiles: what the game is
// created with, here and in the simulator.
#pragma once

#include <cstdint>

// The field's size in field units.
inline constexpr std::int32_t FieldWidth = 800;
inline constexpr std::int32_t FieldHeight = 800;

// The speed given to every reset: 1 field unit per 10 ms, 100 a second.
inline constexpr float kAmmoSpeed = 1.0f;
