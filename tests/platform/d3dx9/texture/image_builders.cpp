#include "tests/platform/d3dx9/texture/image_builders.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <zlib.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace testing_support {
namespace {

// The builders are given sound parameters; a library that refuses them is a broken test.
[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "image builder: %s\n", what);
    std::abort();
}

void AppendPng(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void AppendStb(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

void PutBig32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void AppendPngChunk(Bytes& png, const char* type, const Bytes& data) {
    Bytes chunk(8 + data.size() + 4);
    PutBig32(chunk, 0, static_cast<std::uint32_t>(data.size()));
    std::memcpy(&chunk[4], type, 4);
    if (!data.empty()) std::memcpy(&chunk[8], data.data(), data.size());
    PutBig32(chunk, 8 + data.size(),
             static_cast<std::uint32_t>(crc32(0, &chunk[4], static_cast<uInt>(4 + data.size()))));
    png.insert(png.end(), chunk.begin(), chunk.end());
}

// The header of a width x height PNG of the given depth and colour type, then `rows` deflated
// whole as its one IDAT.
Bytes RawPng(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType,
             const Bytes& rows) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header(13);
    PutBig32(header, 0, width);
    PutBig32(header, 4, height);
    header[8] = static_cast<std::uint8_t>(bitDepth);
    header[9] = static_cast<std::uint8_t>(colorType);
    AppendPngChunk(png, "IHDR", header);
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    Bytes deflated(size);
    if (compress(deflated.data(), &size, rows.data(), static_cast<uLong>(rows.size())) != Z_OK)
        Broken("zlib refused the rows");
    deflated.resize(size);
    AppendPngChunk(png, "IDAT", deflated);
    AppendPngChunk(png, "IEND", {});
    return png;
}

}  // namespace

Bytes MakeRawPng(std::uint32_t width, std::uint32_t height, const Bytes& rows) {
    return RawPng(width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, rows);
}

Bytes MakeOneBitPng(std::uint32_t side) {
    const std::size_t stride = (std::size_t{side} + 7) / 8 + 1;
    Bytes rows(stride * side);
    for (std::size_t row = 0; row < side; ++row) {
        rows[row * stride] = 0;  // no filter
        for (std::size_t x = 1; x < stride; ++x)
            rows[row * stride + x] = row / 64 % 2 ? 0xF0 : 0x0F;
    }
    return RawPng(side, side, 1, PNG_COLOR_TYPE_GRAY, rows);
}

Bytes MakePlainPng(std::uint32_t side) {
    const std::size_t stride = std::size_t{side} * 4 + 1;
    Bytes rows(stride * side, 0x80);
    for (std::size_t row = 0; row < side; ++row) rows[row * stride] = 0;  // no filter
    return MakeRawPng(side, side, rows);
}

int PngChannels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
    }
}

Bytes MakePng(const PngSpec& spec) {
    Bytes out;
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, nullptr, [](png_structp, png_const_charp m) { Broken(m); }, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (std::size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    std::vector<png_byte> alphas;
    png_color_16 colour{};
    if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (std::uint16_t a : spec.transparent) alphas.push_back(static_cast<png_byte>(a));
        if (!alphas.empty())
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    } else if (spec.transparent.size() == 1) {
        colour.gray = spec.transparent[0];
        png_set_tRNS(png, info, nullptr, 0, &colour);
    } else if (spec.transparent.size() == 3) {
        colour.red = spec.transparent[0];
        colour.green = spec.transparent[1];
        colour.blue = spec.transparent[2];
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    if (spec.bitDepth < 8) png_set_packing(png);  // rows below hold one sample a byte

    const std::size_t perRow = std::size_t{spec.width} * PngChannels(spec.colorType);
    const std::size_t sampleBytes = spec.bitDepth == 16 ? 2 : 1;
    std::vector<Bytes> rows(spec.height, Bytes(perRow * sampleBytes));
    std::vector<png_bytep> pointers;
    for (unsigned y = 0; y < spec.height; ++y) {
        for (std::size_t i = 0; i < perRow; ++i) {
            std::uint16_t v = spec.samples.at(y * perRow + i);
            if (sampleBytes == 2) {
                rows[y][2 * i] = static_cast<std::uint8_t>(v >> 8);
                rows[y][2 * i + 1] = static_cast<std::uint8_t>(v);
            } else {
                rows[y][i] = static_cast<std::uint8_t>(v);
            }
        }
        pointers.push_back(rows[y].data());
    }
    png_write_image(png, pointers.data());  // does the interlace passes itself
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes MakeJpeg(unsigned width, unsigned height, int components,
               const std::vector<std::uint8_t>& samples, bool progressive, int quality) {
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    compress.err = jpeg_std_error(&errors);
    errors.error_exit = [](j_common_ptr) { Broken("libjpeg refused the parameters"); };
    jpeg_create_compress(&compress);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compress, &buffer, &size);
    compress.image_width = width;
    compress.image_height = height;
    compress.input_components = components;
    compress.in_color_space = components == 1   ? JCS_GRAYSCALE
                              : components == 3 ? JCS_RGB
                                                : JCS_CMYK;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, quality, TRUE);
    if (progressive) jpeg_simple_progression(&compress);
    jpeg_start_compress(&compress, TRUE);
    std::vector<std::uint8_t> row;
    while (compress.next_scanline < height) {
        const std::uint8_t* start =
            &samples.at(std::size_t{compress.next_scanline} * width * components);
        row.assign(start, start + std::size_t{width} * components);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&compress, &pointer, 1);
    }
    jpeg_finish_compress(&compress);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&compress);
    std::free(buffer);
    return out;
}

Bytes MakeBmp(unsigned width, unsigned height, const std::vector<std::uint8_t>& rgba) {
    // stb_image_write keeps BMP at 24 bits unless given 4 channels; drop alpha for a plain file.
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    Bytes out;
    if (!stbi_write_bmp_to_func(AppendStb, &out, static_cast<int>(width), static_cast<int>(height),
                                3, rgb.data()))
        Broken("stb_image_write refused a BMP");
    return out;
}

Bytes MakeTga(unsigned width, unsigned height, const std::vector<std::uint8_t>& rgba, bool rle) {
    stbi_write_tga_with_rle = rle ? 1 : 0;
    Bytes out;
    if (!stbi_write_tga_to_func(AppendStb, &out, static_cast<int>(width), static_cast<int>(height),
                                4, rgba.data()))
        Broken("stb_image_write refused a TGA");
    return out;
}

std::vector<std::uint8_t> Noise(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

}  // namespace testing_support
