// The frame-render callback: the camera over the bird, a clear, and the current state's draws.
#pragma once

#include "platform/d3d9/d3d9.h"

// Draws one frame of GameInstance as seen by CameraInstance. The times and context are unused;
// the framework presents the frame afterwards.
void RenderFrame(IDirect3DDevice9* device, double time, float elapsedTime, void* userContext);
