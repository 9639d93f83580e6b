#include "platform/d3dx9/texture/image_ops.h"

#include <algorithm>
#include <cstring>

#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

namespace platform {
namespace {

const std::uint8_t* PixelAt(const RgbaImage& image, UINT x, UINT y) {
    return &image.pixels[(std::size_t{y} * image.width + x) * 4];
}

// round(v * max / 255): the inverse of widening, so stored values survive a round trip.
unsigned Narrow(unsigned v, unsigned max) {
    return (v * max + 127) / 255;
}

void Store16(std::uint8_t* p, unsigned v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void EncodePixel(const std::uint8_t* rgba, D3DFORMAT format, std::uint8_t* p) {
    unsigned r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            p[0] = static_cast<std::uint8_t>(b);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(r);
            p[3] = static_cast<std::uint8_t>(format == D3DFMT_A8R8G8B8 ? a : 255);
            return;
        case D3DFMT_R5G6B5:
            return Store16(p, Narrow(r, 31) << 11 | Narrow(g, 63) << 5 | Narrow(b, 31));
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
            unsigned top = format == D3DFMT_X1R5G5B5 || a >= 128 ? 1 : 0;
            return Store16(p, top << 15 | Narrow(r, 31) << 10 | Narrow(g, 31) << 5 | Narrow(b, 31));
        }
        case D3DFMT_A4R4G4B4:
            return Store16(
                p, Narrow(a, 15) << 12 | Narrow(r, 15) << 8 | Narrow(g, 15) << 4 | Narrow(b, 15));
        case D3DFMT_L8:
            p[0] = static_cast<std::uint8_t>(r);
            return;
        case D3DFMT_A8L8:
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(a);
            return;
        case D3DFMT_A8:
            p[0] = static_cast<std::uint8_t>(a);
            return;
        default:
            return;
    }
}

void EncodeExplicitAlpha(const std::uint8_t block[64], std::uint8_t* out) {
    for (int t = 0; t < 16; t += 2)
        out[t / 2] = static_cast<std::uint8_t>(Narrow(block[t * 4 + 3], 15) |
                                               Narrow(block[t * 4 + 7], 15) << 4);
}

void EncodeBlocks(const RgbaImage& image, D3DFORMAT format, std::uint8_t* bits, UINT pitch) {
    std::size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    for (UINT by = 0; by * 4 < image.height; ++by) {
        for (UINT bx = 0; bx * 4 < image.width; ++bx) {
            // Levels smaller than a block repeat their edge texels to fill it.
            std::uint8_t block[64];
            for (UINT t = 0; t < 16; ++t) {
                UINT x = std::min(bx * 4 + t % 4, image.width - 1);
                UINT y = std::min(by * 4 + t / 4, image.height - 1);
                std::copy_n(PixelAt(image, x, y), 4, &block[t * 4]);
            }
            std::uint8_t* out = bits + std::size_t{by} * pitch + bx * blockBytes;
            if (format == D3DFMT_DXT1) {
                stb_compress_dxt_block(out, block, 0, STB_DXT_NORMAL);
            } else if (format == D3DFMT_DXT5) {
                stb_compress_dxt_block(out, block, 1, STB_DXT_NORMAL);
            } else {
                EncodeExplicitAlpha(block, out);
                stb_compress_dxt_block(out + 8, block, 0, STB_DXT_NORMAL);
            }
        }
    }
}

UINT BytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return 4;
        case D3DFMT_L8:
        case D3DFMT_A8:
            return 1;
        default:
            return 2;
    }
}

}  // namespace

RgbaImage BoxHalve(const RgbaImage& image) {
    RgbaImage half;
    half.width = std::max(1u, image.width / 2);
    half.height = std::max(1u, image.height / 2);
    half.pixels.resize(std::size_t{half.width} * half.height * 4);
    // Once a side has reached 1 its pixels pair with themselves: the same mean as of two.
    UINT dx = image.width > 1 ? 1 : 0;
    UINT dy = image.height > 1 ? 1 : 0;
    for (UINT y = 0; y < half.height; ++y) {
        for (UINT x = 0; x < half.width; ++x) {
            UINT sx = x * (dx + 1), sy = y * (dy + 1);
            const std::uint8_t* a = PixelAt(image, sx, sy);
            const std::uint8_t* b = PixelAt(image, sx + dx, sy);
            const std::uint8_t* c = PixelAt(image, sx, sy + dy);
            const std::uint8_t* d = PixelAt(image, sx + dx, sy + dy);
            std::uint8_t* out = &half.pixels[(std::size_t{y} * half.width + x) * 4];
            for (int k = 0; k < 4; ++k)
                out[k] = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    }
    return half;
}

RgbaImage Resample(const RgbaImage& image, UINT width, UINT height) {
    RgbaImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(std::size_t{width} * height * 4);
    auto source = [](UINT i, UINT to, UINT from, UINT* lo, UINT* hi, double* t) {
        double s = (i + 0.5) * from / to - 0.5;
        if (s < 0) s = 0;
        *lo = static_cast<UINT>(s);
        if (*lo >= from - 1) {
            *lo = *hi = from - 1;
            *t = 0;
            return;
        }
        *hi = *lo + 1;
        *t = s - *lo;
    };
    for (UINT y = 0; y < height; ++y) {
        UINT y0, y1;
        double ty;
        source(y, height, image.height, &y0, &y1, &ty);
        for (UINT x = 0; x < width; ++x) {
            UINT x0, x1;
            double tx;
            source(x, width, image.width, &x0, &x1, &tx);
            const std::uint8_t* a = PixelAt(image, x0, y0);
            const std::uint8_t* b = PixelAt(image, x1, y0);
            const std::uint8_t* c = PixelAt(image, x0, y1);
            const std::uint8_t* d = PixelAt(image, x1, y1);
            std::uint8_t* o = &out.pixels[(std::size_t{y} * width + x) * 4];
            for (int k = 0; k < 4; ++k) {
                double top = a[k] + (b[k] - a[k]) * tx;
                double bottom = c[k] + (d[k] - c[k]) * tx;
                o[k] = static_cast<std::uint8_t>(top + (bottom - top) * ty + 0.5);
            }
        }
    }
    return out;
}

void EncodeRgba(const RgbaImage& image, D3DFORMAT format, std::uint8_t* bits, UINT pitch) {
    if (format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5)
        return EncodeBlocks(image, format, bits, pitch);
    UINT bpp = BytesPerPixel(format);
    for (UINT y = 0; y < image.height; ++y)
        for (UINT x = 0; x < image.width; ++x)
            EncodePixel(PixelAt(image, x, y), format, bits + std::size_t{y} * pitch + x * bpp);
}

UINT NextPowerOfTwo(UINT n) {
    UINT p = 1;
    while (p < n) p *= 2;
    return p;
}

}  // namespace platform
