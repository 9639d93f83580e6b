// The game's start-up on the framework, shared by the entry point and the tests that run the
// game's callbacks, so that both start it the same way.
#pragma once

#include "app/registration.h"

// Registers callbacks with context, sets the framework up, opens the window and the device, and
// runs the main loop; returns the framework's exit code. Failures on the way are reported by the
// framework and make the main loop return at once.
int RunGame(const FrameworkCallbacks& callbacks, void* context);
