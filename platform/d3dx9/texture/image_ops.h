// RGBA image operations the texture loader builds its levels with.
#pragma once

#include <cstdint>

#include "platform/d3dx9/texture/image_decode.h"

namespace platform {

// Makes the image the next level of its mip chain, in its own storage: each pixel the rounded
// mean of a 2x2 box (2x1 or 1x2 once a side has reached 1).
void HalveInPlace(RgbaImage* image);

// Bilinear resampling to width x height, pixel centres aligned, edges clamped.
RgbaImage Resample(const RgbaImage& image, UINT width, UINT height);

// Writes an RGBA image in a device format (DXT through stb_dxt, the others by EncodeTexels)
// into rows of the given pitch.
void EncodeRgba(const RgbaImage& image, D3DFORMAT format, std::uint8_t* bits, UINT pitch);

// The smallest power of two not below n (n >= 1).
UINT NextPowerOfTwo(UINT n);

}  // namespace platform
