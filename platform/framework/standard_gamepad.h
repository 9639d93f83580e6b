// A pad as the browser's Gamepad API reports it, in the W3C "standard" layout, as the
// platform-free GamepadState the game's keys are read from.
#pragma once

#include "platform/framework/gamepad.h"

namespace platform::framework {

// Indices of the standard layout that the game uses.
constexpr int kStandardSouth = 0;
constexpr int kStandardStart = 9;
constexpr int kStandardDpadUp = 12;
constexpr int kStandardDpadDown = 13;
constexpr int kStandardDpadLeft = 14;
constexpr int kStandardDpadRight = 15;
constexpr int kStandardLeftX = 0;  // -1 left to 1 right
constexpr int kStandardLeftY = 1;  // -1 up to 1 down

// pressed[i] for the pad's buttonCount buttons, axes[i] for its axisCount axes. Buttons or axes
// the pad lacks hold nothing; an axis beyond [-1, 1] counts as fully over, one that is not a
// number as at rest.
GamepadState StateFromStandardLayout(const bool* pressed, int buttonCount, const double* axes,
                                     int axisCount);

}  // namespace platform::framework
