// Reading the back buffer of a GL device, for captured frames and pixel tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace platform::gl {

// The back buffer as it would be presented: RGBA8, top row first. D3DERR_INVALIDCALL when the
// device is not one of ours.
HRESULT ReadBackBuffer(IDirect3DDevice9* device, std::vector<std::uint8_t>& rgba, UINT& width,
                       UINT& height);

// Writes the back buffer as an RGB PNG file; E_FAIL with a line on stderr when it cannot.
HRESULT WriteBackBufferPng(IDirect3DDevice9* device, const char* path);

}  // namespace platform::gl
