// The texture loader behind D3DXCreateTextureFromFileW, callable on bytes in memory and with a
// limit and a look at the decoded image for the tools.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/texture/image_decode.h"

namespace platform {

// What a load is allowed, what it hands out besides the texture, and what it tells.
struct TextureLoad {
    SideLimit limit;  // a file with a longer side is refused before it is decoded
    // When set, called once with the file's top level decoded to RGBA at its own size, before
    // the texture is made; the loader frees the image as soon as it has no use for it.
    std::function<void(const RgbaImage&)> topLevel;
    // Set by the load: the file's own size, before it was rounded up to powers of two.
    UINT imageWidth = 0;
    UINT imageHeight = 0;
};

// The limit the game's own load of a texture by this bare name has (Skies.dds: the table's in
// platform/io/game_media.h); the decoders' own for any other name or path.
SideLimit TextureLimitFor(const std::string& name);

// Creates a managed texture from a DDS, PNG, JPEG, BMP or TGA file's bytes: the file's format
// (R8G8B8 as X8R8G8B8, decoded images as A8R8G8B8), sides rounded up to powers of two, a full
// mip chain. Levels stored in the file are copied as they are; the rest are box-filtered from
// the last stored one (from the resampled image when sides had to grow). DXT textures stay DXT,
// made levels encoded with stb_dxt, except a DXT1 with transparent texels, which becomes
// A8R8G8B8 (stb_dxt writes no one-bit alpha). At most two images of the file's size are alive
// at once besides the texture, and a DDS level is read only when it is copied or decoded. On
// bad data returns D3DXERR_INVALIDDATA, and when memory runs out E_OUTOFMEMORY, after one line
// on stderr naming `name`.
HRESULT CreateTextureFromMemory(IDirect3DDevice9* device, const void* data, std::size_t size,
                                const std::string& name, IDirect3DTexture9** texture,
                                TextureLoad* load = nullptr);

// The same from the file at path (UTF-8), read in pieces as the load needs them: a missing,
// unreadable or oversized file is D3DXERR_INVALIDDATA, with its line.
HRESULT CreateTextureFromFile(IDirect3DDevice9* device, const std::string& path,
                              IDirect3DTexture9** texture, TextureLoad* load = nullptr);

}  // namespace platform
