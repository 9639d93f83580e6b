// The one DXT (S3TC) block decoder, for the texture loader and for the GL device where the
// driver cannot sample DXT itself.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"

namespace platform {

// How the colours between a block's two end points (and DXT5's alphas) are rounded. Decoders
// differ here by one at most, and each caller must match a reference of its own.
enum class DxtRounding {
    kIntegerThirds,      // (2a + b) / 3, rounded down: what published DDS reference images use
    kSoftwareRasterizer  // as Mesa's software rasterizer samples: a + (b - a) * 85 / 256, ...
};

// Decodes a DXT1/3/5 level of width x height pixels into RGBA8, top row first, as Direct3D
// samples it (DXT1's transparent index gives (0, 0, 0, 0); DXT3's 4-bit alpha widened by 17).
// End points widen 5:6:5 by bit replication. rgba holds width * height * 4 bytes.
void DecodeDxt(D3DFORMAT format, const std::uint8_t* blocks, unsigned width, unsigned height,
               std::uint8_t* rgba, DxtRounding rounding);

}  // namespace platform
