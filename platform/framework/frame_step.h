// One pass of the main loop, which a desktop loop repeats and a browser runs once per
// animation frame.
#pragma once

#include "platform/framework/framework_host.h"

namespace platform::framework {

// Draws the frame (render callback), holds it to the display's rate where the framework paces,
// and presents it. False when nothing was presented: the device was lost or removed (which
// ends the run with exit code 11).
bool RenderAndPresent();

}  // namespace platform::framework
