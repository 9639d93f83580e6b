// Builds PNG, JPEG, BMP and TGA files in memory for the decoders' tests, in the variants the
// program itself never writes (platform/png writes only 8-bit RGB and RGBA): bit depths, palettes,
// transparency chunks, interlacing, grey and CMYK JPEGs, progressive scans.
#pragma once

#include <cstdint>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// A PNG as libpng writes it. `samples` holds channels() values per pixel, rows top first, each
// value below 2^bitDepth (palette indices for palette images).
struct PngSpec {
    unsigned width = 1;
    unsigned height = 1;
    int colorType = 6;  // PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::uint16_t> samples;
    std::vector<std::uint8_t> palette;  // RGB triples
    // tRNS: alpha per palette entry, or the one grey (1 value) or RGB (3 values) made transparent
    std::vector<std::uint16_t> transparent;
};
int PngChannels(int colorType);
Bytes MakePng(const PngSpec& spec);

// A PNG written byte by byte: the header of a width x height 8-bit RGBA image, then one IDAT of
// `rows` deflated whole (filter bytes included), however little of the image they hold.
Bytes MakeRawPng(std::uint32_t width, std::uint32_t height, const Bytes& rows);
// A side x side PNG of one grey: a few kilobytes that honestly need side^2 x 4 bytes.
Bytes MakePlainPng(std::uint32_t side);
// A side x side 1-bit grey PNG of stripes: a few kilobytes, side^2 x 4 bytes decoded.
Bytes MakeOneBitPng(std::uint32_t side);

// A JPEG from 8-bit samples of `components` channels (1 grey, 3 RGB, 4 CMYK as Adobe writers
// store it, inverted), rows top first.
Bytes MakeJpeg(unsigned width, unsigned height, int components,
               const std::vector<std::uint8_t>& samples, bool progressive, int quality = 90);

// BMP (24-bit) and TGA (32-bit, raw or run-length) files of 8-bit RGBA pixels.
Bytes MakeBmp(unsigned width, unsigned height, const std::vector<std::uint8_t>& rgba);
Bytes MakeTga(unsigned width, unsigned height, const std::vector<std::uint8_t>& rgba, bool rle);

// count bytes of a fixed pseudo-random sequence: pictures no codec can shrink much.
std::vector<std::uint8_t> Noise(std::size_t count, std::uint32_t seed = 1);

}  // namespace testing_support
