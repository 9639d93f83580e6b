#include "platform/framework/gamepad.h"

#include "platform/framework/win32_messages.h"

namespace platform::framework {

bool GamepadHolds(const GamepadState& pad, int virtualKey) {
    switch (virtualKey) {
        case VK_LEFT:
            return pad.dpadLeft || pad.leftX < -kStickDeadZone;
        case VK_RIGHT:
            return pad.dpadRight || pad.leftX > kStickDeadZone;
        case VK_UP:
            return pad.dpadUp || pad.leftY < -kStickDeadZone;
        case VK_DOWN:
            return pad.dpadDown || pad.leftY > kStickDeadZone;
        case VK_RETURN:
            return pad.south || pad.start;
        default:
            return false;
    }
}

}  // namespace platform::framework
