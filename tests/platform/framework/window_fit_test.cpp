// The window's size and place on the desktop: within the work area with its frame, shrunk with
// its shape kept when asked larger.
#include <gtest/gtest.h>

#include <optional>

#include "platform/framework/window_fit.h"

namespace {

using platform::framework::FitWindow;
using platform::framework::FrameBorders;
using platform::framework::ScreenRect;
using platform::framework::WindowFit;

TEST(WindowFitTest, TheWindowAndItsFrameLieWithinTheWorkArea) {
    const ScreenRect screen{0, 0, 1280, 1024};
    const FrameBorders none{};
    const FrameBorders openbox{1, 20, 1, 5};
    struct Case {
        const char* label;
        int width, height;
        std::optional<int> x, y;
        FrameBorders frame;
        ScreenRect work;
        WindowFit expected;
    };
    const Case cases[] = {
        {"centred", 800, 600, {}, {}, none, screen, {240, 212, 800, 600, false}},
        {"centred with its frame", 800, 600, {}, {}, openbox, screen, {240, 219, 800, 600, false}},
        {"where asked", 800, 600, 60, 70, openbox, screen, {60, 70, 800, 600, false}},
        {"asked off screen", 800, 600, 2000, -50, openbox, screen, {479, 20, 800, 600, false}},
        {"too wide", 1600, 600, {}, {}, openbox, screen, {1, 280, 1278, 479, true}},
        {"too tall", 500, 2000, {}, {}, openbox, screen, {515, 20, 249, 999, true}},
        {"too wide, asked at the right", 1600, 600, 900, 0, none, screen, {0, 0, 1280, 480, true}},
        {"below a panel", 800, 600, {}, 0, none, {0, 30, 1280, 994}, {240, 30, 800, 600, false}},
        {"on a second screen",
         800,
         600,
         {},
         {},
         none,
         {1280, 0, 1024, 768},
         {1392, 84, 800, 600, false}},
        {"a frame larger than the screen",
         800,
         600,
         {},
         {},
         {10, 10, 10, 10},
         {0, 0, 15, 15},
         {10, 10, 1, 1, true}},
    };
    for (const Case& c : cases) {
        const WindowFit fit = FitWindow(c.width, c.height, c.x, c.y, c.frame, c.work);
        EXPECT_EQ(fit.x, c.expected.x) << c.label;
        EXPECT_EQ(fit.y, c.expected.y) << c.label;
        EXPECT_EQ(fit.width, c.expected.width) << c.label;
        EXPECT_EQ(fit.height, c.expected.height) << c.label;
        EXPECT_EQ(fit.shrunk, c.expected.shrunk) << c.label;
    }
}

}  // namespace
