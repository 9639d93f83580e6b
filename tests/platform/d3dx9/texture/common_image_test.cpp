// PNG, JPEG, BMP and TGA decoding: every PNG layout to the RGBA the loader documents, JPEG colour
// spaces, and files cut short, which are refused rather than padded.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3dx9/texture/image_decode.h"
#include "tests/platform/d3dx9/texture/dds_builder.h"
#include "tests/platform/d3dx9/texture/image_builders.h"

namespace {

using testing_support::Bytes;
using testing_support::PngSpec;
using Rgba = std::array<int, 4>;

// The RGBA a PNG's pixel must decode to, worked out from the spec alone: low depths widened as
// v * 255 / (2^depth - 1), 16-bit samples cut to their high byte, tRNS made alpha.
Rgba ExpectedPngPixel(const PngSpec& spec, std::size_t pixel) {
    const int channels = testing_support::PngChannels(spec.colorType);
    const std::uint16_t* s = &spec.samples[pixel * channels];
    if (spec.colorType == 3) {
        int a = s[0] < spec.transparent.size() ? spec.transparent[s[0]] : 255;
        return {spec.palette[3 * s[0]], spec.palette[3 * s[0] + 1], spec.palette[3 * s[0] + 2], a};
    }
    auto widen = [&](std::uint16_t v) {
        if (spec.bitDepth == 16) return v >> 8;
        return v * 255 / ((1 << spec.bitDepth) - 1);
    };
    bool grey = spec.colorType == 0 || spec.colorType == 4;
    bool alpha = spec.colorType == 4 || spec.colorType == 6;
    int colours = grey ? 1 : 3;
    bool keyed = !spec.transparent.empty();
    for (int c = 0; c < colours && keyed; ++c) keyed = s[c] == spec.transparent[c];
    Rgba out;
    for (int c = 0; c < 3; ++c) out[c] = widen(s[grey ? 0 : c]);
    out[3] = alpha ? widen(s[colours]) : keyed ? 0 : 255;
    return out;
}

// Samples that walk every value of the depth, so each widening and palette entry is seen.
PngSpec Png(int colorType, int bitDepth, unsigned width, unsigned height) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = colorType;
    spec.bitDepth = bitDepth;
    const unsigned max = (1u << bitDepth) - 1;
    const std::size_t count = std::size_t{width} * height * testing_support::PngChannels(colorType);
    for (std::size_t i = 0; i < count; ++i)
        spec.samples.push_back(static_cast<std::uint16_t>((i * 0x9E37u + i / 3) % (max + 1)));
    if (colorType == 3) {
        std::vector<std::uint8_t> noise = testing_support::Noise(3 * (max + 1), 5);
        spec.palette.assign(noise.begin(), noise.end());
    }
    return spec;
}

PngSpec With(PngSpec spec, std::vector<std::uint16_t> transparent, bool interlaced = false) {
    spec.transparent = std::move(transparent);
    spec.interlaced = interlaced;
    return spec;
}

TEST(PngDecode, EveryLayoutDecodesToTheDocumentedRgba) {
    PngSpec keyedGrey = Png(0, 8, 5, 3);
    keyedGrey.samples[4] = 0x40;
    PngSpec keyedRgb = Png(2, 16, 4, 2);
    keyedRgb.samples[3] = 0x1234, keyedRgb.samples[4] = 0x5678, keyedRgb.samples[5] = 0x9ABC;
    struct Case {
        const char* label;
        PngSpec spec;
    };
    const Case cases[] = {
        {"grey, 1 bit", Png(0, 1, 11, 3)},
        {"grey, 2 bits", Png(0, 2, 7, 2)},
        {"grey, 4 bits", Png(0, 4, 5, 2)},
        {"grey, 16 bits", Png(0, 16, 3, 3)},
        {"grey with a transparent value", With(keyedGrey, {0x40})},
        {"grey and alpha", Png(4, 8, 3, 2)},
        {"grey and alpha, 16 bits", Png(4, 16, 3, 2)},
        {"RGB", Png(2, 8, 3, 3)},
        {"RGB, 16 bits, with a transparent colour", With(keyedRgb, {0x1234, 0x5678, 0x9ABC})},
        {"RGBA", Png(6, 8, 4, 4)},
        {"RGBA, 16 bits", Png(6, 16, 2, 2)},
        {"palette, 1 bit", Png(3, 1, 9, 2)},
        {"palette, 2 bits, alpha for the first three entries", With(Png(3, 2, 6, 3), {0, 80, 160})},
        {"palette, 4 bits", Png(3, 4, 5, 5)},
        {"palette, 8 bits, alpha for every entry",
         With(Png(3, 8, 16, 16), std::vector<std::uint16_t>(256, 7))},
        // 9x9 so that every one of the seven passes holds pixels
        {"RGBA, interlaced", With(Png(6, 8, 9, 9), {}, true)},
        {"palette, 1 bit, interlaced", With(Png(3, 1, 9, 9), {}, true)},
        {"grey, 16 bits, interlaced", With(Png(0, 16, 10, 9), {}, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes file = testing_support::MakePng(c.spec);
        platform::RgbaImage image;
        std::string error;
        ASSERT_TRUE(platform::DecodeImage(file.data(), file.size(), &image, &error)) << error;
        ASSERT_EQ(image.width, c.spec.width);
        ASSERT_EQ(image.height, c.spec.height);
        int wrong = 0;
        for (std::size_t i = 0; i < std::size_t{image.width} * image.height && wrong < 3; ++i) {
            const std::uint8_t* p = &image.pixels[i * 4];
            Rgba actual = {p[0], p[1], p[2], p[3]};
            Rgba expected = ExpectedPngPixel(c.spec, i);
            if (actual == expected) continue;
            ++wrong;
            ADD_FAILURE() << "pixel " << i % image.width << "," << i / image.width << ": "
                          << actual[0] << " " << actual[1] << " " << actual[2] << " " << actual[3]
                          << ", expected " << expected[0] << " " << expected[1] << " "
                          << expected[2] << " " << expected[3];
        }
    }
}

TEST(JpegDecode, GreyColourAndCmykFilesDecodeToTheirColour) {
    struct Case {
        const char* label;
        int components;
        std::vector<std::uint8_t> sample;  // one pixel, repeated over the picture
        bool progressive;
        Rgba expected;
    };
    const Case cases[] = {
        {"grey", 1, {0x80}, false, {0x80, 0x80, 0x80, 255}},
        {"grey, progressive", 1, {0x30}, true, {0x30, 0x30, 0x30, 255}},
        {"colour", 3, {200, 40, 90}, false, {200, 40, 90, 255}},
        {"colour, progressive", 3, {20, 220, 140}, true, {20, 220, 140, 255}},
        // Adobe's inverted CMYK, 255 for no ink: full magenta ink alone, then half the black.
        {"CMYK with an Adobe marker", 4, {255, 0, 255, 255}, false, {255, 0, 255, 255}},
        {"CMYK, half black", 4, {255, 255, 255, 128}, false, {128, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const unsigned side = 16;
        std::vector<std::uint8_t> samples;
        for (unsigned i = 0; i < side * side; ++i)
            samples.insert(samples.end(), c.sample.begin(), c.sample.end());
        Bytes file =
            testing_support::MakeJpeg(side, side, c.components, samples, c.progressive, 95);
        platform::RgbaImage image;
        std::string error;
        ASSERT_TRUE(platform::DecodeImage(file.data(), file.size(), &image, &error)) << error;
        ASSERT_EQ(image.width, side);
        ASSERT_EQ(image.height, side);
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            int expected = c.expected[i % 4];
            ASSERT_LE(std::abs(image.pixels[i] - expected), 3)
                << "byte " << i << " is " << int(image.pixels[i]) << ", expected " << expected;
        }
    }
}

// A 64x64 picture of noise in every format: large enough that a cut lands in the pixel data.
struct CutCase {
    const char* label;
    Bytes file;
    const char* messagePart;
};

std::vector<CutCase> NoiseFiles() {
    const unsigned side = 64;
    std::vector<std::uint8_t> rgba = testing_support::Noise(side * side * 4, 3);
    std::vector<std::uint8_t> rgb = testing_support::Noise(side * side * 3, 4);
    PngSpec png = Png(6, 8, side, side);
    for (std::size_t i = 0; i < png.samples.size(); ++i) png.samples[i] = rgba[i];
    PngSpec interlaced = png;
    interlaced.interlaced = true;
    // Runs for the RLE packets: every pixel repeated four times along its row.
    std::vector<std::uint8_t> runs(rgba.size());
    for (std::size_t i = 0; i < runs.size(); ++i) runs[i] = rgba[(i / 16) * 4 + i % 4];
    testing_support::DdsPixelFormat argb = {
        testing_support::kPfRgb | testing_support::kPfAlphaPixels,
        0,
        32,
        {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};
    return {
        {"PNG", testing_support::MakePng(png), "damaged PNG data"},
        {"PNG, interlaced", testing_support::MakePng(interlaced), "damaged PNG data"},
        {"JPEG", testing_support::MakeJpeg(side, side, 3, rgb, false), "damaged JPEG data"},
        {"JPEG, progressive", testing_support::MakeJpeg(side, side, 3, rgb, true),
         "damaged JPEG data"},
        {"BMP", testing_support::MakeBmp(side, side, rgba), "damaged BMP data (file truncated)"},
        {"TGA", testing_support::MakeTga(side, side, rgba, false),
         "damaged TGA data (file truncated)"},
        {"TGA, run-length", testing_support::MakeTga(side, side, runs, true),
         "damaged TGA data (file truncated)"},
        {"DDS", testing_support::MakeDds(side, side, 1, argb, rgba), "too short"},
    };
}

TEST(CommonImageDecode, FilesCutShortAreRefusedNotPadded) {
    for (const CutCase& c : NoiseFiles()) {
        platform::RgbaImage whole;
        std::string error;
        ASSERT_TRUE(platform::DecodeImage(c.file.data(), c.file.size(), &whole, &error))
            << c.label << ": " << error;
        // In the pixel data: its first quarter, its middle, its last bytes.
        for (double fraction : {0.25, 0.5, 0.97}) {
            std::size_t cut = static_cast<std::size_t>(c.file.size() * fraction);
            SCOPED_TRACE(std::string(c.label) + " cut to " + std::to_string(cut) + " of " +
                         std::to_string(c.file.size()) + " bytes");
            platform::RgbaImage image;
            error.clear();
            EXPECT_FALSE(platform::DecodeImage(c.file.data(), cut, &image, &error));
            EXPECT_NE(error.find(c.messagePart), std::string::npos) << error;
        }
    }
}

void PutLittle(Bytes& bytes, std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A 4x2 BMP of a two-colour palette at `bits` a pixel, compressed as `compression` (0 none, 1
// RLE8, 2 RLE4) with the given pixel data.
Bytes PaletteBmp(std::int32_t width, int bits, int compression, const Bytes& data) {
    Bytes bmp(14 + 40 + 8, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutLittle(bmp, 10, static_cast<std::uint32_t>(bmp.size()), 4);
    PutLittle(bmp, 14, 40, 4);
    PutLittle(bmp, 18, static_cast<std::uint32_t>(width), 4);
    PutLittle(bmp, 22, 2, 4);
    PutLittle(bmp, 26, 1, 2);
    PutLittle(bmp, 28, static_cast<std::uint32_t>(bits), 2);
    PutLittle(bmp, 30, static_cast<std::uint32_t>(compression), 4);
    PutLittle(bmp, 34, static_cast<std::uint32_t>(data.size()), 4);
    PutLittle(bmp, 46, 2, 4);         // colours used
    PutLittle(bmp, 54, 0x0000FF, 4);  // red
    PutLittle(bmp, 58, 0xFF0000, 4);  // blue
    bmp.insert(bmp.end(), data.begin(), data.end());
    PutLittle(bmp, 2, static_cast<std::uint32_t>(bmp.size()), 4);
    return bmp;
}

TEST(BmpDecode, HeadersStbImageCannotTakeAreRefusedInTheirOwnWords) {
    // Valid run-length files: each row a run of four pixels, then the end of the line (of the
    // bitmap for the last).
    const Bytes rle8 = {4, 1, 0, 0, 4, 0, 0, 1};
    const Bytes rle4 = {4, 0x11, 0, 0, 4, 0x00, 0, 1};
    // Uncompressed 8-bit rows, padded to four bytes: the same picture.
    const Bytes plain8 = {1, 1, 1, 1, 0, 0, 0, 0};
    struct Case {
        const char* label;
        Bytes file;
        const char* message;  // null: decodes to 4x2
    };
    const Case cases[] = {
        {"RLE8", PaletteBmp(4, 8, 1, rle8), "RLE-compressed BMP is not supported"},
        {"RLE4", PaletteBmp(4, 4, 2, rle4), "RLE-compressed BMP is not supported"},
        {"a negative width", PaletteBmp(-4, 8, 0, plain8),
         "damaged BMP header (negative width -4)"},
        {"the same picture uncompressed", PaletteBmp(4, 8, 0, plain8), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        platform::RgbaImage image;
        std::string error;
        const bool decoded = platform::DecodeImage(c.file.data(), c.file.size(), &image, &error);
        if (!c.message) {
            ASSERT_TRUE(decoded) << error;
            EXPECT_EQ(image.width, 4u);
            EXPECT_EQ(image.height, 2u);
            // Bottom row first in the file: the top row is blue.
            EXPECT_EQ(image.pixels[2], 255);
            continue;
        }
        EXPECT_FALSE(decoded);
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
