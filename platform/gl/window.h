// What a window must be made with for the GL device to draw on it.
#pragma once

namespace platform::gl {

// Sets the attributes every window and context of ours is made with (3.3 core, the back buffer's
// depth and stencil) and the driver settings read when it loads. Before SDL_CreateWindow.
void SetContextAttributes();

}  // namespace platform::gl
