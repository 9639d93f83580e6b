// Decoding of texture files (DDS, PNG, JPEG, BMP, TGA) to what the texture loader and the tools
// need: where a DDS file keeps its levels, and any file's top level as 8-bit RGBA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace platform {

// Largest side any decoder accepts from a file; bigger declarations are refused before
// allocating. A load may ask for less (SideLimit).
constexpr UINT kMaxImageSide = 8192;
// Largest texture file read: an 8192 x 8192 A8R8G8B8 DDS with its mip chain is about 342 MiB.
constexpr std::uint64_t kTextureFileLimit = std::uint64_t{384} << 20;
// The bytes of a DDS file before its first level: magic and header.
constexpr std::size_t kDdsHeaderBytes = 128;

// The largest side a load accepts, checked against each file's header before anything is
// decoded, and whose limit it is when it is not the decoders' own.
struct SideLimit {
    UINT pixels = kMaxImageSide;
    std::string owner;  // e.g. "the game's limit for Skies.dds"; empty for kMaxImageSide
};

// "FORMAT image size WxH out of range (1 to N per side[, owner])", or "" when the size is in.
std::string CheckSide(const char* format, std::uint64_t width, std::uint64_t height,
                      const SideLimit& limit);

// Where a decoder reads a file's bytes from: memory, or the file itself a piece at a time, so
// that no decoder needs the whole file in memory.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Copies the count bytes at offset (within Size()) into out; false with a message when
    // they cannot be read.
    virtual bool Read(std::uint64_t offset, std::size_t count, std::uint8_t* out,
                      std::string* error) = 0;
    // All the bytes, when they are in memory; null when they are read from a file.
    virtual const std::uint8_t* Data() const = 0;
};

// Bytes in memory, as they are.
class MemoryBytes final : public ByteSource {
  public:
    MemoryBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, std::size_t count, std::uint8_t* out,
              std::string* error) override;
    const std::uint8_t* Data() const override { return data_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// 8-bit RGBA pixels, rows top to bottom, 4 bytes per pixel.
struct RgbaImage {
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint8_t> pixels;
};

// Where one level of a DDS file lies in the file; rows tightly packed (rows of 4x4 blocks for
// DXT).
struct DdsLevel {
    UINT width;
    UINT height;
    std::uint64_t offset;  // from the start of the file
    std::size_t size;
};

// A DDS file's format and the places of its levels.
struct DdsFile {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<DdsLevel> levels;  // at least the top level
};

// True when the bytes start with the DDS magic.
bool IsDds(const std::uint8_t* data, std::size_t size);

// Checks a DDS header and places its levels in a file of fileSize bytes. header holds the
// file's first min(fileSize, kDdsHeaderBytes) bytes: no level is read. Refuses cube maps,
// volumes, DX10 headers, formats we do not read, sides over the limit and files too short for
// what they declare, with a message in *error.
bool ParseDds(const std::uint8_t* header, std::size_t headerSize, std::uint64_t fileSize,
              const SideLimit& limit, DdsFile* dds, std::string* error);

// Widens one stored level of a format ParseDds accepts to RGBA: missing alpha 255, L8 spread to
// R = G = B, n-bit channels as floor(v * 255 / (2^n - 1)), DXT colours by 5:6:5 bit replication
// and integer thirds. bits holds the level as stored.
RgbaImage DecodeDdsLevel(D3DFORMAT format, UINT width, UINT height, const std::uint8_t* bits);

// Decodes a PNG (libpng), JPEG (libjpeg), BMP or TGA (stb_image) file to RGBA, reading it as it
// goes; false with a message when it is none of them, is damaged, truncated or unreadable,
// declares a side over the limit or more pixels than its data can hold. Throws std::bad_alloc
// when memory runs out.
bool DecodeCommonImage(ByteSource& file, const SideLimit& limit, RgbaImage* image,
                       std::string* error);
bool DecodeCommonImage(const std::uint8_t* data, std::size_t size, const SideLimit& limit,
                       RgbaImage* image, std::string* error);

// Decodes any supported file in memory to its top level as RGBA, at the image's own size.
bool DecodeImage(const std::uint8_t* data, std::size_t size, RgbaImage* image, std::string* error);

}  // namespace platform
