// Decoding of texture files (DDS, PNG, JPEG, BMP, TGA) to what the texture loader and the tools
// need: the DDS levels as stored, and any file's top level as 8-bit RGBA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace platform {

// Largest side we accept from a file; bigger declarations are refused before allocating.
constexpr UINT kMaxImageSide = 8192;
// Largest texture file read: an 8192 x 8192 A8R8G8B8 DDS with its mip chain is about 342 MiB.
constexpr std::uint64_t kTextureFileLimit = std::uint64_t{384} << 20;

// 8-bit RGBA pixels, rows top to bottom, 4 bytes per pixel.
struct RgbaImage {
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint8_t> pixels;
};

// One level of a DDS file, pointing into the file's bytes.
struct DdsLevel {
    UINT width;
    UINT height;
    const std::uint8_t* bits;  // rows tightly packed (rows of 4x4 blocks for DXT)
    std::size_t size;
};

// A DDS file's format and levels, as stored; valid while the file's bytes are.
struct DdsFile {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<DdsLevel> levels;  // at least the top level
};

// True when the bytes start with the DDS magic.
bool IsDds(const std::uint8_t* data, std::size_t size);

// Checks a DDS header and locates its levels. Refuses cube maps, volumes, DX10 headers, formats
// we do not read and files too short for what they declare, with a message in *error.
bool ParseDds(const std::uint8_t* data, std::size_t size, DdsFile* dds, std::string* error);

// Bytes one level of the given format and size takes in a DDS file.
std::uint64_t DdsLevelSize(D3DFORMAT format, UINT width, UINT height);

// Widens one stored level of a format ParseDds accepts to RGBA: missing alpha 255, L8 spread to
// R = G = B, n-bit channels as floor(v * 255 / (2^n - 1)), DXT colours by 5:6:5 bit replication.
RgbaImage DecodeDdsLevel(D3DFORMAT format, const DdsLevel& level);

// True when the bytes open as a JPEG: 0xFF fill, then the SOI marker.
bool IsJpeg(const std::uint8_t* data, std::size_t size);

// Decodes a PNG (libpng), JPEG (libjpeg), BMP or TGA (stb_image) file to RGBA; false with a
// message when it is none of them, is damaged or truncated, or declares more pixels than its
// data can hold. Throws std::bad_alloc when memory runs out.
bool DecodeCommonImage(const std::uint8_t* data, std::size_t size, RgbaImage* image,
                       std::string* error);

// Decodes any supported file's top level to RGBA at the image's own size.
bool DecodeImage(const std::uint8_t* data, std::size_t size, RgbaImage* image, std::string* error);

}  // namespace platform
