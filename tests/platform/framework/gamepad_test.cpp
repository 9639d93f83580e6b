#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/framework/gamepad.h"
#include "platform/framework/standard_gamepad.h"
#include "platform/framework/win32_messages.h"

namespace {

using platform::framework::GamepadHolds;
using platform::framework::GamepadState;
using platform::framework::StateFromStandardLayout;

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

// The browser's pads: the standard layout's buttons and axes, and pads that have fewer of them.
TEST(GamepadTest, StandardLayoutHoldsTheGamesKeys) {
    struct Case {
        const char* label;
        std::vector<int> pressed;  // button indices
        std::vector<double> axes;
        int buttonCount;
        int held;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"at rest", {}, {0, 0, 0, 0}, 17, 0},
        {"south button", {0}, {0, 0}, 17, 16},
        {"Start", {9}, {0, 0}, 17, 16},
        {"east, west, north, Back: not the game's", {1, 2, 3, 8}, {0, 0}, 17, 0},
        {"d-pad up", {12}, {}, 17, 4},
        {"d-pad down", {13}, {}, 17, 8},
        {"d-pad left", {14}, {}, 17, 1},
        {"d-pad right", {15}, {}, 17, 2},
        {"d-pad up and right", {12, 15}, {}, 17, 6},
        {"stick fully left", {}, {-1, 0}, 17, 1},
        {"stick fully down-right", {}, {1, 1}, 17, 10},
        {"stick up, past the dead zone", {}, {0, -0.25}, 17, 4},
        {"stick up, inside the dead zone", {}, {0, -0.24}, 17, 0},
        {"right stick is not steering", {}, {0, 0, -1, -1}, 17, 0},
        {"axis beyond its range", {}, {-7.5, 3}, 17, 9},
        {"axis not a number", {}, {nan, nan}, 17, 0},
        {"no axes at all", {0}, {}, 17, 16},
        {"a pad of four buttons has no d-pad", {0, 12, 13}, {}, 4, 16},
        {"a pad without buttons", {}, {1, 0}, 0, 2},
    };
    for (const Case& c : cases) {
        bool pressed[17] = {};
        for (int index : c.pressed) pressed[index] = true;
        const GamepadState pad = StateFromStandardLayout(pressed, c.buttonCount, c.axes.data(),
                                                         static_cast<int>(c.axes.size()));
        EXPECT_EQ(HeldKeys(pad), c.held) << c.label;
    }
}

}  // namespace
