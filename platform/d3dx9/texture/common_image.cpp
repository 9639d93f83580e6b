// The one home of stb_image in this library, limited to the four formats we read.
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/d3dx9/texture/image_decode.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wtype-limits"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

static_assert(STBI_MAX_DIMENSIONS == platform::kMaxImageSide, "one size limit for every format");

namespace platform {
namespace {

const char* CommonFormatName(const std::uint8_t* data, std::size_t size) {
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return "PNG";
    if (IsJpeg(data, size)) return "JPEG";
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return "BMP";
    return nullptr;
}

// The most pixels a well-formed file of this size can hold. stb_image pads short TGA and JPEG
// data with zeros, so a few bytes declaring a huge image would otherwise decode to one.
std::uint64_t MostPixels(const char* format, std::size_t size) {
    std::uint64_t bytes = size;
    if (std::strcmp(format, "BMP") == 0) return bytes * 8;        // at least 1 bit per pixel
    if (std::strcmp(format, "TGA") == 0) return bytes * 64;       // RLE: 2+ bytes per 128 pixels
    if (std::strcmp(format, "JPEG") == 0) return bytes * 8 * 64;  // 1+ bit per 8x8 block
    return bytes * 8 * 1032;  // PNG: deflate expands at most 1032 times, 1+ bit per pixel
}

// stb_image keeps the last reason it gave, and gives none for some JPEG faults: a silent failure
// would be told as an earlier file's reason, or as the PNG signature probe run before the others.
void ForgetFailure() {
    stbi__g_failure_reason = nullptr;
}

std::string Damaged(const char* format) {
    const char* reason = stbi_failure_reason();
    bool probe = reason && std::strcmp(reason, "bad png sig") == 0 && std::strcmp(format, "PNG");
    if (!reason || probe) reason = "no reason given";
    return std::string("damaged ") + format + " data (" + reason + ")";
}

}  // namespace

bool DecodeCommonImage(const std::uint8_t* data, std::size_t size, RgbaImage* image,
                       std::string* error) {
    const char* name = CommonFormatName(data, size);
    if (size > INT_MAX) {
        *error = "file too large";
        return false;
    }
    int length = static_cast<int>(size);
    if (!CheckJpegSegments(data, size, error)) return false;
    int width = 0, height = 0, channels = 0;
    ForgetFailure();
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        *error = name ? Damaged(name) : "not a DDS, PNG, JPEG, BMP or TGA file";
        return false;
    }
    if (!name) name = "TGA";  // the one format without a signature, tried last
    if (width <= 0 || height <= 0 || width > int(kMaxImageSide) || height > int(kMaxImageSide)) {
        *error = std::string(name) + " image size " + std::to_string(width) + "x" +
                 std::to_string(height) + " out of range";
        return false;
    }
    if (std::uint64_t(width) * std::uint64_t(height) > MostPixels(name, size)) {
        *error = std::string(name) + " data too short for its " + std::to_string(width) + "x" +
                 std::to_string(height) + " image";
        return false;
    }
    ForgetFailure();
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!pixels) {
        *error = Damaged(name);
        return false;
    }
    image->width = static_cast<UINT>(width);
    image->height = static_cast<UINT>(height);
    image->pixels.assign(pixels, pixels + std::size_t{image->width} * image->height * 4);
    stbi_image_free(pixels);
    return true;
}

bool DecodeImage(const std::uint8_t* data, std::size_t size, RgbaImage* image, std::string* error) {
    if (!IsDds(data, size)) return DecodeCommonImage(data, size, image, error);
    DdsFile dds;
    if (!ParseDds(data, size, &dds, error)) return false;
    *image = DecodeDdsLevel(dds.format, dds.levels[0]);
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    bytes->clear();
    std::uint8_t chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *error = "read error";
        return false;
    }
    return true;
}

}  // namespace platform
