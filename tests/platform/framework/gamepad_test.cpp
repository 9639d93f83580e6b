#include <gtest/gtest.h>

#include <string>

#include "platform/framework/gamepad.h"
#include "platform/framework/win32_messages.h"

namespace {

using platform::framework::GamepadHolds;
using platform::framework::GamepadState;

// Keys as bits: Left 1, Right 2, Up 4, Down 8, Enter 16.
int HeldKeys(const GamepadState& pad) {
    const int keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN};
    int held = 0;
    for (int i = 0; i < 5; ++i)
        if (GamepadHolds(pad, keys[i])) held |= 1 << i;
    return held;
}

TEST(GamepadTest, DpadStickAndButtonsHoldTheGamesKeys) {
    struct Case {
        const char* label;
        GamepadState pad;
        int held;
    };
    auto pad = [](auto set) {
        GamepadState p;
        set(p);
        return p;
    };
    const Case cases[] = {
        {"at rest", GamepadState{}, 0},
        {"d-pad left", pad([](GamepadState& p) { p.dpadLeft = true; }), 1},
        {"d-pad right", pad([](GamepadState& p) { p.dpadRight = true; }), 2},
        {"d-pad up", pad([](GamepadState& p) { p.dpadUp = true; }), 4},
        {"d-pad down", pad([](GamepadState& p) { p.dpadDown = true; }), 8},
        {"d-pad up and left", pad([](GamepadState& p) { p.dpadUp = p.dpadLeft = true; }), 5},
        {"south button", pad([](GamepadState& p) { p.south = true; }), 16},
        {"Start", pad([](GamepadState& p) { p.start = true; }), 16},
        {"stick fully left", pad([](GamepadState& p) { p.leftX = -32768; }), 1},
        {"stick fully right", pad([](GamepadState& p) { p.leftX = 32767; }), 2},
        {"stick fully up", pad([](GamepadState& p) { p.leftY = -32768; }), 4},
        {"stick fully down", pad([](GamepadState& p) { p.leftY = 32767; }), 8},
        {"stick down-right", pad([](GamepadState& p) { p.leftX = p.leftY = 20000; }), 10},
        {"stick at the dead zone", pad([](GamepadState& p) { p.leftX = -8000; }), 0},
        {"stick just past it", pad([](GamepadState& p) { p.leftX = -8001; }), 1},
        {"stick drifting", pad([](GamepadState& p) { p.leftX = 3000, p.leftY = -7999; }), 0},
        {"stick right, d-pad left",
         pad([](GamepadState& p) { p.leftX = 30000, p.dpadLeft = true; }), 3},
        {"everything", pad([](GamepadState& p) {
             p.dpadLeft = p.dpadRight = p.dpadUp = p.dpadDown = p.south = p.start = true;
         }),
         31},
    };
    for (const Case& c : cases) EXPECT_EQ(HeldKeys(c.pad), c.held) << c.label;
}

TEST(GamepadTest, OtherKeysAreNeverHeld) {
    GamepadState all;
    all.dpadLeft = all.dpadRight = all.dpadUp = all.dpadDown = all.south = all.start = true;
    all.leftX = all.leftY = 32767;
    for (int key : {VK_ESCAPE, VK_SPACE, VK_MENU, VK_SHIFT, 0, int{'A'}})
        EXPECT_FALSE(GamepadHolds(all, key)) << key;
}

}  // namespace
