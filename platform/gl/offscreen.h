// A device with no display, for tests and tools: SDL's offscreen video driver and a hidden
// window that the device owns.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace platform::gl {

// Starts SDL video on the "offscreen" driver when SDL video is not running yet (else uses the
// running one), makes a hidden
// window and a device on it (HAL when there is one, else REF) with a width x height back buffer
// and a depth buffer. Releasing the device destroys the window. Null, with a reason on stderr,
// when no OpenGL 3.3 context can be made. The window is windowWidth x windowHeight (0: the back
// buffer's size) and the back buffer is kept readable after Present (KeepBackBufferReadable).
IDirect3DDevice9* CreateOffscreenDevice(UINT width = 800, UINT height = 600, UINT windowWidth = 0,
                                        UINT windowHeight = 0);

}  // namespace platform::gl
