/*
 * Unpacks DXT blocks into 8-bit RGBA pixels in a buffer that the caller supplies. DecodeDxt walks
 * the blocks row by row, has small tables of colours and alphas built for each block, and then
 * looks up every texel in them by its packed index. The rounding argument is handed down to the
 * table builders, so the same blocks can decode to slightly different values under the two rules.
 * Nothing is kept between calls.
 */
#include "platform/d3d9/dxt.h"

#include <algorithm>
#include <cstddef>

namespace platform {
namespace {

// Expands a 5:6:5 colour to 8 bits a channel, as the hardware does (bit replication).
void Expand565(std::uint16_t c, std::uint8_t out[3]) {
    // The top bits are copied into the empty low ones so that the range is filled: red 31 becomes
    // 248 + 7 = 255, red 16 becomes 128 + 4 = 132, and 0 stays 0.
    unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = static_cast<std::uint8_t>((r << 3) | (r >> 2));
    out[1] = static_cast<std::uint8_t>((g << 2) | (g >> 4));
    out[2] = static_cast<std::uint8_t>((b << 3) | (b >> 2));
}

// Joins the bytes low first, so the result does not depend on the machine's byte order or on
// alignment.
std::uint16_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The colour a third (or two thirds, with a and b swapped) of the way from a to b.
std::uint8_t Third(unsigned a, unsigned b, DxtRounding rounding) {
    if (rounding == DxtRounding::kIntegerThirds) return static_cast<std::uint8_t>((2 * a + b) / 3);
    // Mesa interpolates in 1/256ths, rounding down.
    const int d = static_cast<int>(b) - static_cast<int>(a);
    // The shift rounds down for negative differences too: from 255 to 0 it gives 255 - 85 = 170,
    // but from 0 to 255 it gives 84.
    return static_cast<std::uint8_t>(static_cast<int>(a) + ((d * 85) >> 8));
}

std::uint8_t TwoThirds(unsigned a, unsigned b, DxtRounding rounding) {
    if (rounding == DxtRounding::kIntegerThirds) return static_cast<std::uint8_t>((a + 2 * b) / 3);
    const int d = static_cast<int>(b) - static_cast<int>(a);
    // Not the same as Third with the ends swapped under this rule: from 0 to 255 this gives 169,
    // where the swapped call gives 170.
    return static_cast<std::uint8_t>(static_cast<int>(a) + ((d * 170) >> 8));
}

// The four colours of a colour block; DXT1 with c0 <= c1 has three and transparent black.
void ColourBlock(const std::uint8_t* block, bool dxt1, DxtRounding rounding,
                 std::uint8_t palette[4][4]) {
    const std::uint16_t c0 = Read16(block), c1 = Read16(block + 2);
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    // The order of the end colours is a mode switch in DXT1 only, and equal ones select three
    // colours. The other formats use four whatever the order.
    const bool fourColours = !dxt1 || c0 > c1;
    // The midpoint of a three-colour block: rounded up by the rasterizer, down in the thirds rule.
    const unsigned up = rounding == DxtRounding::kSoftwareRasterizer ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
        const unsigned a = palette[0][k], b = palette[1][k];
        if (fourColours) {
            palette[2][k] = Third(a, b, rounding);
            palette[3][k] = TwoThirds(a, b, rounding);
        } else {
            // Between 0 and 255 this gives 128 for the rasterizer and 127 for the thirds rule.
            palette[2][k] = static_cast<std::uint8_t>((a + b + up) / 2);
            palette[3][k] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = fourColours ? 255 : 0;
}

// The eight alpha values of a DXT5 alpha block.
void AlphaBlock(std::uint8_t a0, std::uint8_t a1, DxtRounding rounding, std::uint8_t alphas[8]) {
    // Adding about half the divisor rounds to nearest instead of down. From 255 to 0 the first
    // step is 1530 / 7 = 218, or 219 with the 3 added.
    const unsigned seventh = rounding == DxtRounding::kSoftwareRasterizer ? 3 : 0;
    const unsigned fifth = rounding == DxtRounding::kSoftwareRasterizer ? 2 : 0;
    alphas[0] = a0;
    alphas[1] = a1;
    if (a0 > a1) {
        for (unsigned i = 1; i < 7; ++i)
            alphas[i + 1] = static_cast<std::uint8_t>(((7 - i) * a0 + i * a1 + seventh) / 7);
    } else {
        // When a0 is not above a1, only four values are interpolated, leaving the last two entries
        // for exact 0 and 255.
        for (unsigned i = 1; i < 5; ++i)
            alphas[i + 1] = static_cast<std::uint8_t>(((5 - i) * a0 + i * a1 + fifth) / 5);
        alphas[6] = 0;
        alphas[7] = 255;
    }
}

}  // namespace

void DecodeDxt(D3DFORMAT format, const std::uint8_t* blocks, unsigned width, unsigned height,
               std::uint8_t* rgba, DxtRounding rounding) {
    const bool dxt1 = format == D3DFMT_DXT1;
    const unsigned blockBytes = dxt1 ? 8 : 16;
    // Rounded up, so a level 5 texels wide has two blocks a row and a 1 x 1 level still has one.
    const unsigned blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    for (unsigned by = 0; by < blocksHigh; ++by) {
        for (unsigned bx = 0; bx < blocksWide; ++bx) {
            const std::uint8_t* block =
                blocks + (static_cast<std::size_t>(by) * blocksWide + bx) * blockBytes;
            // The 16-byte formats hold 8 bytes of alpha before the colour block.
            const std::uint8_t* colour = dxt1 ? block : block + 8;
            std::uint8_t palette[4][4];
            ColourBlock(colour, dxt1, rounding, palette);
            std::uint8_t alphas[8] = {};
            if (format == D3DFMT_DXT5) AlphaBlock(block[0], block[1], rounding, alphas);
            std::uint64_t alphaBits = 0;
            // Gathers the 48 bits of DXT5 indices into one number, because a 3-bit index can
            // straddle bytes: texel 5 uses bits 15 to 17. Bytes 2 to 7 exist in an 8-byte block
            // too, so the read stays inside it.
            for (int i = 0; i < 6; ++i)
                alphaBits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
            const std::uint32_t indices = static_cast<std::uint32_t>(colour[4]) |
                                          (static_cast<std::uint32_t>(colour[5]) << 8) |
                                          (static_cast<std::uint32_t>(colour[6]) << 16) |
                                          (static_cast<std::uint32_t>(colour[7]) << 24);
            for (unsigned py = 0; py < 4; ++py) {
                for (unsigned px = 0; px < 4; ++px) {
                    const unsigned x = bx * 4 + px, y = by * 4 + py;
                    // Blocks are stored whole, so texels past the right or bottom edge must be
                    // skipped or they would be written outside the image.
                    if (x >= width || y >= height) continue;
                    const unsigned i = py * 4 + px;
                    std::uint8_t* out = rgba + (static_cast<std::size_t>(y) * width + x) * 4;
                    const std::uint8_t* c = palette[(indices >> (2 * i)) & 3];
                    std::copy(c, c + 4, out);
                    if (format == D3DFMT_DXT3) {
                        // The even texel of each pair is in the low half of the byte: texel 5 is
                        // the high half of byte 2.
                        const unsigned nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
                        // Multiplying by 17 maps 0 to 15 evenly onto 0 to 255; 8 becomes 136.
                        out[3] = static_cast<std::uint8_t>(nibble * 17);
                    } else if (format == D3DFMT_DXT5) {
                        out[3] = alphas[(alphaBits >> (3 * i)) & 7];
                    }
                }
            }
        }
    }
}

}  // namespace platform
