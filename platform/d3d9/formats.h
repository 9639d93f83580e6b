// The one table of surface formats: what the loaders, the devices and the tools know of each.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"

namespace platform {

// How a DDS header declares a format: its pixel-format flag, then the bit count and masks of
// the row (FourCC: the format's own number).
enum class DdsPixels : std::uint8_t {
    kNone,       // we read no DDS file of this format
    kFourCC,     // DDPF_FOURCC
    kRgb,        // DDPF_RGB; the alpha mask is compared as written
    kLuminance,  // DDPF_LUMINANCE; the alpha mask counts only with DDPF_ALPHAPIXELS
    kAlpha,      // DDPF_ALPHA
};

// The texel layout the GL device hands desktop OpenGL (OpenGL ES gets every one decoded to
// RGBA8). kNone: the device makes no texture of the format.
enum class GlPixels : std::uint8_t {
    kNone,
    kBgra8,      // BGRA bytes
    kRgba8,      // RGBA bytes
    kRgb565,     // GL_UNSIGNED_SHORT_5_6_5
    kBgra5551,   // GL_UNSIGNED_SHORT_1_5_5_5_REV
    kBgra4444,   // GL_UNSIGNED_SHORT_4_4_4_4_REV
    kRed8,       // one byte
    kRedGreen8,  // two bytes
    kDxt1,       // S3TC blocks, where the driver samples them; decoded to RGBA8 elsewhere
    kDxt3,
    kDxt5,
};

// What the GL device's shader reads in a channel (the texture swizzle).
enum class GlChannel : std::uint8_t { kRed, kGreen, kBlue, kAlpha, kZero, kOne };
struct GlSwizzle {
    GlChannel r, g, b, a;
};

struct FormatInfo {
    D3DFORMAT format;
    const char* name;      // without the D3DFMT_ prefix
    UINT bytesPerUnit;     // bytes per pixel, or per 4x4 block when blockCompressed
    bool blockCompressed;  // DXT: sizes are in 4x4 blocks
    bool alpha;            // its texels carry alpha
    bool luminance;        // the red mask holds grey: R = G = B
    // Red, green, blue and alpha bits of a little-endian texel; 0 where the channel is absent
    // (and for block formats). Bits of no mask are padding, written as ones.
    DWORD masks[4];
    DdsPixels dds;
    GlPixels gl;
    GlSwizzle swizzle;      // r, g, b, a as the GL device's shader sees them
    const char* noTexture;  // why no device here makes a texture of it, or null when one does
};

// Every row of the table, for a range-for.
struct FormatRows {
    const FormatInfo* first;
    const FormatInfo* last;
    const FormatInfo* begin() const { return first; }
    const FormatInfo* end() const { return last; }
};
FormatRows AllFormats();

// The row of format, or null for a format we know nothing of.
const FormatInfo* FindFormat(D3DFORMAT format);

// True when the devices here make textures of format.
bool IsTextureFormat(D3DFORMAT format);

// Bytes in one row of pixels (or one row of blocks) of a level of the given width.
UINT RowPitch(D3DFORMAT format, UINT width);
// Number of rows (of blocks when compressed) in a level of the given height.
UINT RowCount(D3DFORMAT format, UINT height);
// Bytes of a level of width x height with its rows tightly packed (as in a DDS file).
std::uint64_t LevelBytes(D3DFORMAT format, UINT width, UINT height);

// The format's name without its D3DFMT_ prefix ("DXT1", "A8R8G8B8"), or "UNKNOWN".
const char* FormatName(D3DFORMAT format);

}  // namespace platform
