// Texels of the formats in the format table to and from 8-bit RGBA, for the texture loader and
// for the GL device where it cannot hand a format to the driver as it is.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/dxt.h"

namespace platform {

// How a channel of n < 8 bits widens to a byte: rounded down (floor(v * 255 / max), as
// published DDS reference images have it) or to the nearest (v / max, as GL samples it).
enum class Widening { kFloor, kNearest };

// Decodes width x height texels of format, rows tightly packed (rows of 4x4 blocks for DXT),
// into RGBA8, top row first: absent colour channels 0, absent alpha 255, luminance spread to
// R = G = B. DXT goes through DecodeDxt with dxt. rgba holds width * height * 4 bytes. A format
// the table has no masks for decodes to (0, 0, 0, 0).
void DecodeTexels(D3DFORMAT format, const std::uint8_t* bits, UINT width, UINT height,
                  std::uint8_t* rgba, Widening widening, DxtRounding dxt);

// Writes width x height RGBA8 pixels (rows packed) as texels of an uncompressed format into rows
// of the given pitch: each channel rounded to the nearest of its bits (so a decoded texel
// survives the trip back), luminance from red, padding bits set.
void EncodeTexels(const std::uint8_t* rgba, UINT width, UINT height, D3DFORMAT format,
                  std::uint8_t* bits, UINT pitch);

}  // namespace platform
