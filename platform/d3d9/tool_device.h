// The device the command-line tools load into: one that draws nothing and needs no display on
// Linux (the recording device), the system's own on Windows (a hidden window's).
#pragma once

#include <string>

#include "platform/d3d9/d3d9.h"

namespace platform {

// A device with one reference for the caller, or null with a one-line reason in *error.
IDirect3DDevice9* CreateToolDevice(std::string* error);

}  // namespace platform
