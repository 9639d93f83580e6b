// RGBA image operations the texture loader builds its levels with.
#pragma once

#include <cstdint>

#include "platform/d3dx9/texture/image_decode.h"

namespace platform {

// The next level of a mip chain: each pixel the rounded mean of a 2x2 box (2x1 or 1x2 once a
// side has reached 1).
RgbaImage BoxHalve(const RgbaImage& image);

// Bilinear resampling to width x height, pixel centres aligned, edges clamped.
RgbaImage Resample(const RgbaImage& image, UINT width, UINT height);

// Writes an RGBA image in a device format (DXT through stb_dxt) into rows of the given pitch.
// L8 takes red, A8L8 red and alpha, A8 alpha.
void EncodeRgba(const RgbaImage& image, D3DFORMAT format, std::uint8_t* bits, UINT pitch);

// The smallest power of two not below n (n >= 1).
UINT NextPowerOfTwo(UINT n);

}  // namespace platform
