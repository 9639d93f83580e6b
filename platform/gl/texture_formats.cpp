#include "platform/gl/texture_formats.h"

#include <algorithm>

namespace platform::gl {

namespace {

GlTextureFormat Direct(GLint internalFormat, GLenum format, GLenum type, GLint r = GL_RED,
                       GLint g = GL_GREEN, GLint b = GL_BLUE, GLint a = GL_ALPHA) {
    return {true, false, false, internalFormat, format, type, {r, g, b, a}};
}

GlTextureFormat Compressed(GLint internalFormat) {
    return {true, true, false, internalFormat, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
}

GlTextureFormat Decoded() {
    return {true,
            false,
            true,
            GL_RGBA8,
            GL_RGBA,
            GL_UNSIGNED_BYTE,
            {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
}

// Expands a 5:6:5 colour to 8 bits a channel, as the hardware does (bit replication).
void Expand565(std::uint16_t c, std::uint8_t out[3]) {
    unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = static_cast<std::uint8_t>((r << 3) | (r >> 2));
    out[1] = static_cast<std::uint8_t>((g << 2) | (g >> 4));
    out[2] = static_cast<std::uint8_t>((b << 3) | (b >> 2));
}

std::uint16_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// a + (b - a) * weight / 256, rounded down: Mesa's software rasterizer interpolates the block
// colour end points this way (and rounds the midpoint up), and our texels must equal its.
std::uint8_t Lerp(unsigned a, unsigned b, int weight) {
    const int d = static_cast<int>(b) - static_cast<int>(a);
    return static_cast<std::uint8_t>(static_cast<int>(a) + ((d * weight) >> 8));
}

// The four colours of a colour block; DXT1 with c0 <= c1 has three and transparent black.
void ColourBlock(const std::uint8_t* block, bool dxt1, std::uint8_t palette[4][4]) {
    std::uint16_t c0 = Read16(block), c1 = Read16(block + 2);
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    for (int k = 0; k < 3; ++k) {
        unsigned a = palette[0][k], b = palette[1][k];
        if (!dxt1 || c0 > c1) {
            palette[2][k] = Lerp(a, b, 85);
            palette[3][k] = Lerp(a, b, 170);
        } else {
            palette[2][k] = static_cast<std::uint8_t>((a + b + 1) / 2);
            palette[3][k] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = (!dxt1 || c0 > c1) ? 255 : 0;
}

// The eight alpha values of a DXT5 alpha block.
void AlphaBlock(std::uint8_t a0, std::uint8_t a1, std::uint8_t alphas[8]) {
    alphas[0] = a0;
    alphas[1] = a1;
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i)
            alphas[i + 1] = static_cast<std::uint8_t>(((7 - i) * a0 + i * a1 + 3) / 7);
    } else {
        for (int i = 1; i < 5; ++i)
            alphas[i + 1] = static_cast<std::uint8_t>(((5 - i) * a0 + i * a1 + 2) / 5);
        alphas[6] = 0;
        alphas[7] = 255;
    }
}

}  // namespace

GlTextureFormat TextureFormatFor(D3DFORMAT format, bool s3tc) {
    switch (format) {
        // Direct3D's ARGB formats are BGRA in memory. Desktop GL only: ES 3.0 uploads no GL_BGRA
        // nor the _REV packed types.
        case D3DFMT_A8R8G8B8:
            return Direct(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
        case D3DFMT_X8R8G8B8:
            return Direct(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        case D3DFMT_A8B8G8R8:
            return Direct(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
        case D3DFMT_X8B8G8R8:
            return Direct(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        case D3DFMT_R5G6B5:
            return Direct(GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        case D3DFMT_A1R5G5B5:
            return Direct(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
        case D3DFMT_X1R5G5B5:
            return Direct(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_RED, GL_GREEN,
                          GL_BLUE, GL_ONE);
        case D3DFMT_A4R4G4B4:
            return Direct(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
        case D3DFMT_X4R4G4B4:
            return Direct(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, GL_RED, GL_GREEN,
                          GL_BLUE, GL_ONE);
        case D3DFMT_L8:
            return Direct(GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_RED, GL_RED, GL_RED, GL_ONE);
        case D3DFMT_A8L8:  // luminance in the low byte
            return Direct(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, GL_RED, GL_RED, GL_RED, GL_GREEN);
        case D3DFMT_A8:
            return Direct(GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        case D3DFMT_DXT1:
            return s3tc ? Compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT) : Decoded();
        case D3DFMT_DXT3:
            return s3tc ? Compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT) : Decoded();
        case D3DFMT_DXT5:
            return s3tc ? Compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT) : Decoded();
        default:
            return {false, false, false, 0, 0, 0, {0, 0, 0, 0}};
    }
}

void DecodeDxt(D3DFORMAT format, const std::uint8_t* blocks, unsigned width, unsigned height,
               std::uint8_t* rgba) {
    const bool dxt1 = format == D3DFMT_DXT1;
    const unsigned blockBytes = dxt1 ? 8 : 16;
    const unsigned blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    for (unsigned by = 0; by < blocksHigh; ++by) {
        for (unsigned bx = 0; bx < blocksWide; ++bx) {
            const std::uint8_t* block = blocks + (by * blocksWide + bx) * blockBytes;
            const std::uint8_t* colour = dxt1 ? block : block + 8;
            std::uint8_t palette[4][4];
            ColourBlock(colour, dxt1, palette);
            std::uint8_t alphas[8] = {};
            if (format == D3DFMT_DXT5) AlphaBlock(block[0], block[1], alphas);
            std::uint64_t alphaBits = 0;
            for (int i = 0; i < 6; ++i)
                alphaBits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
            const std::uint32_t indices = static_cast<std::uint32_t>(colour[4]) |
                                          (static_cast<std::uint32_t>(colour[5]) << 8) |
                                          (static_cast<std::uint32_t>(colour[6]) << 16) |
                                          (static_cast<std::uint32_t>(colour[7]) << 24);
            for (unsigned py = 0; py < 4; ++py) {
                for (unsigned px = 0; px < 4; ++px) {
                    const unsigned x = bx * 4 + px, y = by * 4 + py;
                    if (x >= width || y >= height) continue;
                    const unsigned i = py * 4 + px;
                    std::uint8_t* out = rgba + (static_cast<std::size_t>(y) * width + x) * 4;
                    const std::uint8_t* c = palette[(indices >> (2 * i)) & 3];
                    std::copy(c, c + 4, out);
                    if (format == D3DFMT_DXT3) {
                        unsigned nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
                        out[3] = static_cast<std::uint8_t>(nibble * 17);
                    } else if (format == D3DFMT_DXT5) {
                        out[3] = alphas[(alphaBits >> (3 * i)) & 7];
                    }
                }
            }
        }
    }
}

}  // namespace platform::gl
