// Frames like the last, seen from outside the device: a frame that would draw what the last
// presented frame drew is not drawn, and Present leaves that picture shown (platform/README.md
// says how sameness is decided). D3DERR_INVALIDCALL, or false, when the device is not one of ours.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace platform::gl {

// repeat false draws every frame (benchmarks that time drawing, tests that compare both ways).
HRESULT RepeatUnchangedFrames(IDirect3DDevice9* device, bool repeat);
// Whether the last Present showed the frame before it again, drawing and waiting for nothing.
bool LastPresentRepeated(IDirect3DDevice9* device);
// The device's window lost what it showed (uncovered, restored, redrawn by the system): the next
// frame is drawn whatever it holds.
HRESULT WindowContentLost(IDirect3DDevice9* device);

}  // namespace platform::gl
