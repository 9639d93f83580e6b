#include "platform/d3dx9/texture/image_ops.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/texels.h"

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

// round(v * 15 / 255), as EncodeTexels narrows a channel.
unsigned NarrowTo4(unsigned v) {
    return (v * 15 + 127) / 255;
}

void EncodeExplicitAlpha(const std::uint8_t block[64], std::uint8_t* out) {
    for (int t = 0; t < 16; t += 2)
        out[t / 2] = static_cast<std::uint8_t>(NarrowTo4(block[t * 4 + 3]) |
                                               NarrowTo4(block[t * 4 + 7]) << 4);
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

}  // namespace

void HalveInPlace(RgbaImage* image) {
    const UINT width = image->width, height = image->height;
    const UINT halfWidth = std::max(1u, width / 2), halfHeight = std::max(1u, height / 2);
    // Once a side has reached 1 its pixels pair with themselves: the same mean as of two.
    const UINT dx = width > 1 ? 1 : 0, dy = height > 1 ? 1 : 0;
    std::uint8_t* pixels = image->pixels.data();
    // Output pixel i reads source pixels at i or later, so writing in order overwrites only
    // pixels already read.
    for (UINT y = 0; y < halfHeight; ++y) {
        for (UINT x = 0; x < halfWidth; ++x) {
            const std::size_t sx = std::size_t{x} * (dx + 1), sy = std::size_t{y} * (dy + 1);
            const std::uint8_t* a = pixels + (sy * width + sx) * 4;
            const std::uint8_t* b = pixels + (sy * width + sx + dx) * 4;
            const std::uint8_t* c = pixels + ((sy + dy) * width + sx) * 4;
            const std::uint8_t* d = pixels + ((sy + dy) * width + sx + dx) * 4;
            std::uint8_t* out = pixels + (std::size_t{y} * halfWidth + x) * 4;
            for (int k = 0; k < 4; ++k)
                out[k] = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    }
    image->width = halfWidth;
    image->height = halfHeight;
    // The storage is kept: the loader halves the same image down to 1x1.
    image->pixels.resize(std::size_t{halfWidth} * halfHeight * 4);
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
    EncodeTexels(image.pixels.data(), image.width, image.height, format, bits, pitch);
}

UINT NextPowerOfTwo(UINT n) {
    UINT p = 1;
    while (p < n) p *= 2;
    return p;
}

}  // namespace platform
