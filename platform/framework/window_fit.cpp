#include "platform/framework/window_fit.h"

#include <algorithm>
#include <cstdint>

namespace platform::framework {

namespace {

// The client's place on one axis: asked, or centred with its frame, then moved within the room.
int Place(std::optional<int> asked, int size, int before, int after, int start, int room) {
    const int whole = before + size + after;
    int frameStart = asked ? *asked - before : start + (room - whole) / 2;
    frameStart = std::min(frameStart, start + room - whole);
    frameStart = std::max(frameStart, start);
    return frameStart + before;
}

}  // namespace

WindowFit FitWindow(int width, int height, std::optional<int> x, std::optional<int> y,
                    const FrameBorders& frame, const ScreenRect& work) {
    WindowFit fit;
    fit.width = std::max(width, 1);
    fit.height = std::max(height, 1);
    const int roomWidth = std::max(work.width - frame.left - frame.right, 1);
    const int roomHeight = std::max(work.height - frame.top - frame.bottom, 1);
    if (fit.width > roomWidth || fit.height > roomHeight) {
        fit.shrunk = true;
        // The smaller of the two factors, in whole pixels, without floating point.
        const std::int64_t w = fit.width, h = fit.height;
        if (w * roomHeight > h * roomWidth) {
            fit.height = static_cast<int>(std::max<std::int64_t>(h * roomWidth / w, 1));
            fit.width = roomWidth;
        } else {
            fit.width = static_cast<int>(std::max<std::int64_t>(w * roomHeight / h, 1));
            fit.height = roomHeight;
        }
    }
    fit.x = Place(x, fit.width, frame.left, frame.right, work.x, work.width);
    fit.y = Place(y, fit.height, frame.top, frame.bottom, work.y, work.height);
    return fit;
}

}  // namespace platform::framework
