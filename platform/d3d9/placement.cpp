#include "platform/d3d9/placement.h"

namespace platform {

Placement PlaceInWindow(UINT backWidth, UINT backHeight, int windowWidth, int windowHeight) {
    Placement p{0, 0, windowWidth, windowHeight};
    if (backWidth == 0 || backHeight == 0 || windowWidth <= 0 || windowHeight <= 0) return p;
    // Integer products decide the narrower side exactly; the other is rounded to the nearest.
    const long long bw = backWidth, bh = backHeight, ww = windowWidth, wh = windowHeight;
    if (ww * bh > wh * bw) {
        p.width = static_cast<int>((wh * bw * 2 + bh) / (bh * 2));
    } else {
        p.height = static_cast<int>((ww * bh * 2 + bw) / (bw * 2));
    }
    p.x = (windowWidth - p.width) / 2;
    p.y = (windowHeight - p.height) / 2;
    return p;
}

}  // namespace platform
