#include "platform/d3d9/dxt.h"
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
        // Published reference images of DDS files round the block colours by integer thirds.
        DecodeDxt(format, level.bits, level.width, level.height, image.pixels.data(),
                  DxtRounding::kIntegerThirds);
        return image;
    }
    UINT bpp = StoredBytesPerPixel(format);
    std::size_t count = std::size_t{level.width} * level.height;
    for (std::size_t i = 0; i < count; ++i)
        DecodePixel(format, level.bits + i * bpp, &image.pixels[i * 4]);
    return image;
}

}  // namespace platform
