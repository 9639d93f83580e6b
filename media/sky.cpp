#include "media/sky.h"

#include <algorithm>
#include <cstring>

// Private to this file, so that no other library's copy of the compressor can clash with it.
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace media {
namespace {

// Integer hash of a lattice point: the same noise on every machine.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float Lattice(int x, int y, int period, std::uint32_t seed) {
    auto wrap = [period](int v) {
        return static_cast<std::uint32_t>(((v % period) + period) % period);
    };
    return static_cast<float>(Hash(wrap(x), wrap(y), seed) >> 8) * (1.0f / 16777216.0f);
}

float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// Value noise in [0, 1) that repeats every `period` cells, at a point given in cells.
float ValueNoise(float x, float y, int period, std::uint32_t seed) {
    int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    float fx = Fade(x - static_cast<float>(x0)), fy = Fade(y - static_cast<float>(y0));
    float a = Lattice(x0, y0, period, seed), b = Lattice(x0 + 1, y0, period, seed);
    float c = Lattice(x0, y0 + 1, period, seed), d = Lattice(x0 + 1, y0 + 1, period, seed);
    float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

// Fractal sum of octaves over the unit square, tiling seamlessly; roughly [0, 1).
float Fbm(float u, float v, int cells, int octaves, std::uint32_t seed) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * ValueNoise(u * static_cast<float>(cells), v * static_cast<float>(cells),
                                      cells, seed + static_cast<std::uint32_t>(o));
        total += amplitude;
        amplitude *= 0.5f;
        cells *= 2;
    }
    return sum / total;
}

float SmoothStep(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

float Mix(float a, float b, float t) {
    return a + (b - a) * t;
}

std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

void StampWhitePatch(Image& image, int size) {
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) std::memset(image.At(x, y), 255, 4);
    }
}

void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

int BlocksAcross(int size) {
    return std::max(1, (size + 3) / 4);
}

}  // namespace

Image MakeSky() {
    Image sky;
    sky.width = sky.height = SkySize;
    sky.rgba.resize(static_cast<size_t>(SkySize) * SkySize * 4);
    for (int y = 0; y < SkySize; ++y) {
        for (int x = 0; x < SkySize; ++x) {
            float u = (static_cast<float>(x) + 0.5f) / SkySize;
            float v = (static_cast<float>(y) + 0.5f) / SkySize;
            // Large soft banks of cloud, a finer grain inside them, a slow drift of the blue.
            float cover = SmoothStep(0.47f, 0.72f, Fbm(u, v, 5, 6, 11));
            float grain = Fbm(u, v, 16, 4, 29);
            float haze = Fbm(u, v, 2, 3, 47);
            float r = Mix(98, 132, haze), g = Mix(158, 186, haze), b = Mix(232, 250, haze);
            float shade = Mix(0.86f, 1.0f, grain);
            float cr = 250 * shade, cg = 252 * shade, cb = 255 * Mix(0.92f, 1.0f, grain);
            std::uint8_t* p = sky.At(x, y);
            p[0] = ToByte(Mix(r, cr, cover));
            p[1] = ToByte(Mix(g, cg, cover));
            p[2] = ToByte(Mix(b, cb, cover));
            p[3] = 255;
        }
    }
    StampWhitePatch(sky, WhitePatch);
    return sky;
}

Image HalveImage(const Image& image) {
    Image half;
    half.width = std::max(1, image.width / 2);
    half.height = std::max(1, image.height / 2);
    half.rgba.resize(static_cast<size_t>(half.width) * half.height * 4);
    for (int y = 0; y < half.height; ++y) {
        for (int x = 0; x < half.width; ++x) {
            int x0 = std::min(2 * x, image.width - 1), x1 = std::min(2 * x + 1, image.width - 1);
            int y0 = std::min(2 * y, image.height - 1), y1 = std::min(2 * y + 1, image.height - 1);
            for (int c = 0; c < 4; ++c) {
                int sum = image.At(x0, y0)[c] + image.At(x1, y0)[c] + image.At(x0, y1)[c] +
                          image.At(x1, y1)[c];
                half.At(x, y)[c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return half;
}

std::vector<Image> MakeSkyLevels() {
    std::vector<Image> levels{MakeSky()};
    for (int level = 1; level < SkyLevels; ++level) {
        levels.push_back(HalveImage(levels.back()));
        int patch = WhitePatch >> level;
        if (patch >= 4) StampWhitePatch(levels.back(), patch);
    }
    return levels;
}

std::vector<std::uint8_t> CompressDxt1(const Image& image) {
    const int across = BlocksAcross(image.width), down = BlocksAcross(image.height);
    std::vector<std::uint8_t> blocks(static_cast<size_t>(across) * down * 8);
    std::uint8_t texels[16 * 4];
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            for (int i = 0; i < 16; ++i) {
                int x = std::min(bx * 4 + i % 4, image.width - 1);
                int y = std::min(by * 4 + i / 4, image.height - 1);
                std::memcpy(&texels[i * 4], image.At(x, y), 4);
            }
            stb_compress_dxt_block(&blocks[(static_cast<size_t>(by) * across + bx) * 8], texels, 0,
                                   STB_DXT_HIGHQUAL);
        }
    }
    return blocks;
}

Image DecodeDxt1(const std::uint8_t* blocks, int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    const int across = BlocksAcross(width), down = BlocksAcross(height);
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            const std::uint8_t* block = blocks + (static_cast<size_t>(by) * across + bx) * 8;
            unsigned c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
            int palette[4][4];
            for (int i = 0; i < 2; ++i) {
                unsigned c = i == 0 ? c0 : c1;
                unsigned r = c >> 11, g = (c >> 5) & 63, b = c & 31;
                palette[i][0] = static_cast<int>(r << 3 | r >> 2);
                palette[i][1] = static_cast<int>(g << 2 | g >> 4);
                palette[i][2] = static_cast<int>(b << 3 | b >> 2);
                palette[i][3] = 255;
            }
            for (int ch = 0; ch < 3; ++ch) {
                int a = palette[0][ch], b = palette[1][ch];
                palette[2][ch] = c0 > c1 ? (2 * a + b) / 3 : (a + b) / 2;
                palette[3][ch] = c0 > c1 ? (a + 2 * b) / 3 : 0;
            }
            palette[2][3] = 255;
            palette[3][3] = c0 > c1 ? 255 : 0;
            unsigned indices =
                block[4] | block[5] << 8 | block[6] << 16 | static_cast<unsigned>(block[7]) << 24;
            for (int i = 0; i < 16; ++i) {
                int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x >= width || y >= height) continue;
                const int* colour = palette[(indices >> (2 * i)) & 3];
                for (int ch = 0; ch < 4; ++ch)
                    image.At(x, y)[ch] = static_cast<std::uint8_t>(colour[ch]);
            }
        }
    }
    return image;
}

std::string WriteSkyDds() {
    constexpr std::uint32_t Caps = 0x1, Height = 0x2, Width = 0x4, PixelFormat = 0x1000,
                            MipMapCount = 0x20000, LinearSize = 0x80000;
    constexpr std::uint32_t FourCC = 0x4;
    constexpr std::uint32_t Complex = 0x8, Texture = 0x1000, MipMap = 0x400000;

    std::string out = "DDS ";
    Put32(out, 124);
    Put32(out, Caps | Height | Width | PixelFormat | MipMapCount | LinearSize);
    Put32(out, SkySize);  // height
    Put32(out, SkySize);  // width
    Put32(out, static_cast<std::uint32_t>(BlocksAcross(SkySize) * BlocksAcross(SkySize) * 8));
    Put32(out, 0);  // depth
    Put32(out, SkyLevels);
    for (int i = 0; i < 11; ++i) Put32(out, 0);
    Put32(out, 32);  // pixel format size
    Put32(out, FourCC);
    out += "DXT1";
    for (int i = 0; i < 5; ++i) Put32(out, 0);  // bit count and masks
    Put32(out, Complex | Texture | MipMap);
    for (int i = 0; i < 4; ++i) Put32(out, 0);  // caps2, caps3, caps4, reserved

    for (const Image& level : MakeSkyLevels()) {
        std::vector<std::uint8_t> blocks = CompressDxt1(level);
        out.append(reinterpret_cast<const char*>(blocks.data()), blocks.size());
    }
    return out;
}

}  // namespace media
