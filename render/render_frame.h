// One frame: the camera over the bird, a clear, and the current state's draws.
#pragma once

#include "platform/d3d9/d3d9.h"

class Camera;
class Game;

// Draws game as seen by camera, which is moved above the bird; the framework's frame-render
// callback calls it, and the framework presents the frame afterwards.
void RenderFrame(IDirect3DDevice9* device, const Game& game, Camera& camera);
