// The texture loader behind D3DXCreateTextureFromFileW, callable on bytes in memory.
#pragma once

#include <cstddef>
#include <string>

#include "platform/d3d9/d3d9.h"

namespace platform {

// Creates a managed texture from a DDS, PNG, JPEG, BMP or TGA file's bytes: the file's format
// (R8G8B8 as X8R8G8B8, decoded images as A8R8G8B8), sides rounded up to powers of two, a full
// mip chain. Levels stored in the file are copied as they are; the rest are box-filtered from
// the last stored one (from the resampled image when sides had to grow). DXT textures stay DXT,
// made levels encoded with stb_dxt, except a DXT1 with transparent texels, which becomes
// A8R8G8B8 (stb_dxt writes no one-bit alpha). On bad data returns D3DXERR_INVALIDDATA, and when
// memory runs out E_OUTOFMEMORY, after one line on stderr naming `name`.
HRESULT CreateTextureFromMemory(IDirect3DDevice9* device, const void* data, std::size_t size,
                                const std::string& name, IDirect3DTexture9** texture);

}  // namespace platform
