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

// When a window is the back buffer's size, the device draws straight into it and the back buffer
// is gone after Present. A run that reads it after Present (captures) keeps it readable: the
// back buffer then stays a framebuffer of its own, copied to the window at each Present.
// Offscreen devices are kept readable from the start. D3DERR_INVALIDCALL when the device is not
// one of ours.
HRESULT KeepBackBufferReadable(IDirect3DDevice9* device, bool keep);

// The device window's framebuffer as the last Present left it, before a swap (an offscreen
// device's hidden window keeps it): RGBA8, top row first, at the window's drawable size.
HRESULT ReadWindow(IDirect3DDevice9* device, std::vector<std::uint8_t>& rgba, UINT& width,
                   UINT& height);

}  // namespace platform::gl
