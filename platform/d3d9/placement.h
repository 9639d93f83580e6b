// Where a back buffer lands in a window of another size: its shape kept, centred, black bars
// elsewhere. One rule for every presenter (the GL device, the Win32 back-end), so that the
// same window shows the same bars on every platform.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace platform {

// In window pixels from the top left.
struct Placement {
    int x, y, width, height;
};
Placement PlaceInWindow(UINT backWidth, UINT backHeight, int windowWidth, int windowHeight);

}  // namespace platform
