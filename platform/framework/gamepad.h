// A gamepad as the keys the game reads: the d-pad and the left stick hold the arrows, the south
// face button and Start hold Enter. Plain data, so the mapping is checked without SDL.
#pragma once

namespace platform::framework {

// How far the stick must lean (of 32767) before it holds an arrow: a resting stick drifts.
constexpr int kStickDeadZone = 8000;

// One gamepad's controls as the game needs them.
struct GamepadState {
    bool dpadLeft = false;
    bool dpadRight = false;
    bool dpadUp = false;
    bool dpadDown = false;
    bool south = false;  // A on an Xbox pad, cross on a PlayStation one
    bool start = false;
    int leftX = 0;  // -32768 (left) to 32767 (right)
    int leftY = 0;  // -32768 (up) to 32767 (down)
};

// Whether pad holds the key of virtualKey (VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN).
bool GamepadHolds(const GamepadState& pad, int virtualKey);

}  // namespace platform::framework
