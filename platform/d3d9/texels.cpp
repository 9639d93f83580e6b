#include "platform/d3d9/texels.h"

#include <cstring>

#include "platform/d3d9/formats.h"

namespace platform {
namespace {

// Where a channel sits in a texel: its lowest bit and how many bits it has (at most 8).
struct Channel {
    unsigned shift = 0;
    unsigned bits = 0;
    unsigned Max() const { return (1u << bits) - 1; }
};

Channel ChannelOf(DWORD mask) {
    Channel c;
    for (; mask && !(mask & 1u); mask >>= 1) ++c.shift;
    for (; mask & 1u; mask >>= 1) ++c.bits;
    return c;
}

std::uint32_t ReadTexel(const std::uint8_t* p, UINT bytes) {
    std::uint32_t v = 0;
    for (UINT i = 0; i < bytes; ++i) v |= std::uint32_t{p[i]} << (8 * i);
    return v;
}

// round(v * max / 255): the inverse of either widening, so stored values survive a round trip.
unsigned Narrow(unsigned v, unsigned max) {
    return (v * max + 127) / 255;
}

}  // namespace

void DecodeTexels(D3DFORMAT format, const std::uint8_t* bits, UINT width, UINT height,
                  std::uint8_t* rgba, Widening widening, DxtRounding dxt) {
    const std::size_t count = std::size_t{width} * height;
    const FormatInfo* row = FindFormat(format);
    if (row && row->blockCompressed && !row->noTexture)
        return DecodeDxt(format, bits, width, height, rgba, dxt);
    if (!row || row->blockCompressed) {
        std::memset(rgba, 0, count * 4);
        return;
    }
    // Luminance is the red mask, read for all three colours.
    Channel channels[4];
    std::uint8_t widened[4][256];  // what each value of a channel widens to
    for (int c = 0; c < 4; ++c) {
        channels[c] = ChannelOf(row->masks[row->luminance && c < 3 ? 0 : c]);
        const unsigned max = channels[c].Max();
        widened[c][0] = c == 3 && max == 0 ? 255 : 0;  // absent: black, opaque
        for (unsigned v = 1; v <= max; ++v)
            widened[c][v] = static_cast<std::uint8_t>(
                widening == Widening::kFloor ? v * 255 / max : (v * 255 + max / 2) / max);
    }
    const UINT bytes = row->bytesPerUnit;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t texel = ReadTexel(bits + i * bytes, bytes);
        for (int c = 0; c < 4; ++c)
            rgba[i * 4 + c] = widened[c][(texel >> channels[c].shift) & channels[c].Max()];
    }
}

void EncodeTexels(const std::uint8_t* rgba, UINT width, UINT height, D3DFORMAT format,
                  std::uint8_t* bits, UINT pitch) {
    const FormatInfo* row = FindFormat(format);
    if (!row || row->blockCompressed) return;
    const UINT bytes = row->bytesPerUnit;
    std::uint32_t padding = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    std::uint32_t narrowed[4][256];  // each channel's byte as its bits in the texel
    for (int c = 0; c < 4; ++c) {
        // Luminance takes red, the grey it was widened from: its other colours have no mask.
        const Channel channel = ChannelOf(row->masks[c]);
        padding &= ~row->masks[c];
        for (unsigned v = 0; v <= 255; ++v)
            narrowed[c][v] = channel.bits ? Narrow(v, channel.Max()) << channel.shift : 0;
    }
    for (UINT y = 0; y < height; ++y) {
        const std::uint8_t* in = rgba + std::size_t{y} * width * 4;
        std::uint8_t* out = bits + std::size_t{y} * pitch;
        for (UINT x = 0; x < width; ++x, in += 4, out += bytes) {
            const std::uint32_t texel = padding | narrowed[0][in[0]] | narrowed[1][in[1]] |
                                        narrowed[2][in[2]] | narrowed[3][in[3]];
            for (UINT b = 0; b < bytes; ++b) out[b] = static_cast<std::uint8_t>(texel >> (8 * b));
        }
    }
}

}  // namespace platform
