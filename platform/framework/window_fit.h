// Where a window goes on the desktop: wholly within the screen's work area, its frame included,
// shrunk (its shape kept) when it is asked larger than that. Plain arithmetic, shared by the
// desktop back-ends (SDL, Win32).
#pragma once

#include <optional>

namespace platform::framework {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The window manager's frame around the client area, in pixels.
struct FrameBorders {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The client area's size and place (its top-left, in screen pixels).
struct WindowFit {
    int x = 0, y = 0, width = 0, height = 0;
    bool shrunk = false;  // the size asked for did not fit
};

// A client area of width x height at (x, y), or centred in work where unset, moved and if need be
// shrunk (both sides by one factor, at least 1 pixel) so that it and its frame lie within work.
WindowFit FitWindow(int width, int height, std::optional<int> x, std::optional<int> y,
                    const FrameBorders& frame, const ScreenRect& work);

}  // namespace platform::framework
