#include "platform/framework/standard_gamepad.h"

#include <cmath>

namespace platform::framework {

namespace {

// An axis of [-1, 1] on the stick scale of GamepadState.
int StickValue(const double* axes, int axisCount, int index) {
    if (index >= axisCount) return 0;
    const double value = axes[index];
    if (std::isnan(value)) return 0;
    const double clamped = value < -1.0 ? -1.0 : (value > 1.0 ? 1.0 : value);
    return static_cast<int>(std::lround(clamped * 32767.0));
}

}  // namespace

GamepadState StateFromStandardLayout(const bool* pressed, int buttonCount, const double* axes,
                                     int axisCount) {
    auto button = [&](int index) { return index < buttonCount && pressed[index]; };
    GamepadState state;
    state.dpadLeft = button(kStandardDpadLeft);
    state.dpadRight = button(kStandardDpadRight);
    state.dpadUp = button(kStandardDpadUp);
    state.dpadDown = button(kStandardDpadDown);
    state.south = button(kStandardSouth);
    state.start = button(kStandardStart);
    state.leftX = StickValue(axes, axisCount, kStandardLeftX);
    state.leftY = StickValue(axes, axisCount, kStandardLeftY);
    return state;
}

}  // namespace platform::framework
