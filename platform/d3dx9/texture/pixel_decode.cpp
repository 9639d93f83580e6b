#include "platform/d3dx9/texture/image_decode.h"

namespace platform {
namespace {

// floor(v * 255 / max) for a channel of the given maximum.
std::uint8_t Widen(unsigned v, unsigned max) {
    return static_cast<std::uint8_t>(v * 255 / max);
}

unsigned Read16(const std::uint8_t* p) {
    return unsigned{p[0]} | unsigned{p[1]} << 8;
}

void Put(std::uint8_t* out, unsigned r, unsigned g, unsigned b, unsigned a) {
    out[0] = static_cast<std::uint8_t>(r);
    out[1] = static_cast<std::uint8_t>(g);
    out[2] = static_cast<std::uint8_t>(b);
    out[3] = static_cast<std::uint8_t>(a);
}

void DecodePixel(D3DFORMAT format, const std::uint8_t* p, std::uint8_t* out) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
            return Put(out, p[2], p[1], p[0], p[3]);
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R8G8B8:
            return Put(out, p[2], p[1], p[0], 255);
        case D3DFMT_R5G6B5: {
            unsigned v = Read16(p);
            return Put(out, Widen(v >> 11, 31), Widen((v >> 5) & 63, 63), Widen(v & 31, 31), 255);
        }
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
            unsigned v = Read16(p);
            unsigned a = format == D3DFMT_A1R5G5B5 ? (v >> 15) * 255 : 255;
            return Put(out, Widen((v >> 10) & 31, 31), Widen((v >> 5) & 31, 31), Widen(v & 31, 31),
                       a);
        }
        case D3DFMT_A4R4G4B4: {
            unsigned v = Read16(p);
            return Put(out, Widen((v >> 8) & 15, 15), Widen((v >> 4) & 15, 15), Widen(v & 15, 15),
                       Widen(v >> 12, 15));
        }
        case D3DFMT_L8:
            return Put(out, p[0], p[0], p[0], 255);
        case D3DFMT_A8L8:
            return Put(out, p[0], p[0], p[0], p[1]);
        case D3DFMT_A8:
            return Put(out, 0, 0, 0, p[0]);
        default:
            return Put(out, 0, 0, 0, 0);
    }
}

// Writes the 16 RGBA texels of one DXT colour block; alpha is left for the caller when
// the block belongs to DXT3/DXT5 (four-colour mode always).
void DecodeColourBlock(const std::uint8_t* block, bool dxt1, std::uint8_t texels[16][4]) {
    unsigned c0 = Read16(block);
    unsigned c1 = Read16(block + 2);
    unsigned colours[4][4];
    for (int i = 0; i < 2; ++i) {
        unsigned c = i == 0 ? c0 : c1;
        unsigned r = c >> 11, g = (c >> 5) & 63, b = c & 31;
        colours[i][0] = (r << 3) | (r >> 2);
        colours[i][1] = (g << 2) | (g >> 4);
        colours[i][2] = (b << 3) | (b >> 2);
        colours[i][3] = 255;
    }
    bool fourColours = !dxt1 || c0 > c1;
    for (int k = 0; k < 3; ++k) {
        if (fourColours) {
            colours[2][k] = (2 * colours[0][k] + colours[1][k]) / 3;
            colours[3][k] = (colours[0][k] + 2 * colours[1][k]) / 3;
        } else {
            colours[2][k] = (colours[0][k] + colours[1][k]) / 2;
            colours[3][k] = 0;
        }
    }
    colours[2][3] = 255;
    colours[3][3] = fourColours ? 255 : 0;
    DWORD indices =
        DWORD{block[4]} | DWORD{block[5]} << 8 | DWORD{block[6]} << 16 | DWORD{block[7]} << 24;
    for (int t = 0; t < 16; ++t) {
        const unsigned* c = colours[(indices >> (2 * t)) & 3];
        Put(texels[t], c[0], c[1], c[2], c[3]);
    }
}

void DecodeExplicitAlpha(const std::uint8_t* block, std::uint8_t texels[16][4]) {
    for (int t = 0; t < 16; ++t) {
        unsigned nibble = (block[t / 2] >> (4 * (t & 1))) & 15;
        texels[t][3] = Widen(nibble, 15);
    }
}

void DecodeInterpolatedAlpha(const std::uint8_t* block, std::uint8_t texels[16][4]) {
    unsigned a0 = block[0];
    unsigned a1 = block[1];
    unsigned alphas[8] = {a0, a1};
    if (a0 > a1) {
        for (unsigned i = 1; i < 7; ++i) alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (unsigned i = 1; i < 5; ++i) alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t{block[2 + i]} << (8 * i);
    for (int t = 0; t < 16; ++t)
        texels[t][3] = static_cast<std::uint8_t>(alphas[(bits >> (3 * t)) & 7]);
}

void DecodeBlocks(D3DFORMAT format, const DdsLevel& level, RgbaImage* image) {
    std::size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    UINT blocksWide = (level.width + 3) / 4;
    UINT blocksHigh = (level.height + 3) / 4;
    for (UINT by = 0; by < blocksHigh; ++by) {
        for (UINT bx = 0; bx < blocksWide; ++bx) {
            const std::uint8_t* block =
                level.bits + (std::size_t{by} * blocksWide + bx) * blockBytes;
            std::uint8_t texels[16][4];
            if (format == D3DFMT_DXT1) {
                DecodeColourBlock(block, true, texels);
            } else {
                DecodeColourBlock(block + 8, false, texels);
                if (format == D3DFMT_DXT3)
                    DecodeExplicitAlpha(block, texels);
                else
                    DecodeInterpolatedAlpha(block, texels);
            }
            for (UINT t = 0; t < 16; ++t) {
                UINT x = bx * 4 + t % 4;
                UINT y = by * 4 + t / 4;
                if (x >= level.width || y >= level.height) continue;
                std::uint8_t* out = &image->pixels[(std::size_t{y} * level.width + x) * 4];
                for (int k = 0; k < 4; ++k) out[k] = texels[t][k];
            }
        }
    }
}

UINT StoredBytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return 4;
        case D3DFMT_R8G8B8:
            return 3;
        case D3DFMT_L8:
        case D3DFMT_A8:
            return 1;
        default:
            return 2;
    }
}

}  // namespace

RgbaImage DecodeDdsLevel(D3DFORMAT format, const DdsLevel& level) {
    RgbaImage image;
    image.width = level.width;
    image.height = level.height;
    image.pixels.resize(std::size_t{level.width} * level.height * 4);
    if (format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5) {
        DecodeBlocks(format, level, &image);
        return image;
    }
    UINT bpp = StoredBytesPerPixel(format);
    std::size_t count = std::size_t{level.width} * level.height;
    for (std::size_t i = 0; i < count; ++i)
        DecodePixel(format, level.bits + i * bpp, &image.pixels[i * 4]);
    return image;
}

}  // namespace platform
