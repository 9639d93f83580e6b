// Which decoder a file goes to, and the one home of stb_image, kept for BMP and TGA only.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/d3dx9/texture/common_image_decoders.h"
#include "platform/io/wide_text.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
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

// A BMP pixel takes at least one bit; an RLE TGA packet of two bytes covers at most 128 pixels.
constexpr std::uint64_t kBmpPixelsPerByte = 8;
constexpr std::uint64_t kTgaPixelsPerByte = 64;

// BMP compression methods stb_image cannot decode: run-length coded 8- and 4-bit pixels.
constexpr std::int32_t kBmpRle8 = 1;
constexpr std::int32_t kBmpRle4 = 2;

// stb_image reads the file through these, so that we see it ask for bytes past the end, which it
// would otherwise take as zeros: a cut file would load with black rows.
struct StbInput {
    explicit StbInput(ByteSource& source) : file(source) {}
    ByteSource& file;
    std::uint64_t at = 0;
    bool ranOut = false;
    std::string readError;  // why a read failed, when one did
};

int StbRead(void* user, char* out, int count) {
    auto* input = static_cast<StbInput*>(user);
    const std::uint64_t left = input->file.Size() - input->at;
    if (left == 0 || !input->readError.empty()) {
        input->ranOut = true;
        return 0;
    }
    const auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>(left, static_cast<std::uint64_t>(std::max(count, 0))));
    if (!input->file.Read(input->at, n, reinterpret_cast<std::uint8_t*>(out), &input->readError)) {
        input->ranOut = true;
        return 0;
    }
    input->at += n;
    return static_cast<int>(n);
}

void StbSkip(void* user, int count) {
    auto* input = static_cast<StbInput*>(user);
    const auto n = static_cast<std::uint64_t>(std::max(count, 0));
    input->at += std::min(n, input->file.Size() - input->at);
}

int StbEnd(void* user) {
    auto* input = static_cast<StbInput*>(user);
    return input->at >= input->file.Size();
}

const stbi_io_callbacks kStbCallbacks = {StbRead, StbSkip, StbEnd};

std::int32_t ReadInt32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                     std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

// What stb_image would refuse in a BMP header with a reason that misleads ("too large" for a
// negative width), or without one: said here in the file's own terms.
bool CheckBmpHeader(ByteSource& file, std::string* error) {
    // The file header (14 bytes), then the info header: its size, width, height, planes, bits
    // and, from the 40-byte version on, the compression.
    constexpr std::size_t kInfo = 14;
    std::uint8_t data[kInfo + 20];
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), sizeof data));
    if (size < kInfo + 4 || !file.Read(0, size, data, error)) return true;  // stb_image says why
    const std::int32_t infoSize = ReadInt32(data + kInfo);
    if (infoSize < 40 || size < kInfo + 20) return true;  // the old 12-byte header has neither
    const std::int32_t width = ReadInt32(data + kInfo + 4);
    if (width < 0) {
        *error = "damaged BMP header (negative width " + std::to_string(width) + ")";
        return false;
    }
    const std::int32_t compression = ReadInt32(data + kInfo + 16);
    if (compression == kBmpRle8 || compression == kBmpRle4) {
        *error = "RLE-compressed BMP is not supported";
        return false;
    }
    return true;
}

}  // namespace

std::string CheckSide(const char* format, std::uint64_t width, std::uint64_t height,
                      const SideLimit& limit) {
    const UINT most = std::min(limit.pixels, kMaxImageSide);
    if (width > 0 && height > 0 && width <= most && height <= most) return "";
    return std::string(format) + " image size " + std::to_string(width) + "x" +
           std::to_string(height) + " out of range (1 to " + std::to_string(most) + " per side" +
           (limit.owner.empty() ? "" : ", " + limit.owner) + ")";
}

bool CheckDecodedSize(const char* format, std::uint64_t width, std::uint64_t height,
                      std::uint64_t size, std::uint64_t pixelsPerByte, const SideLimit& limit,
                      std::string* error) {
    *error = CheckSide(format, width, height, limit);
    if (!error->empty()) return false;
    if (width * height > size * pixelsPerByte) {
        *error = std::string(format) + " data too short for its " + std::to_string(width) + "x" +
                 std::to_string(height) + " image";
        return false;
    }
    return true;
}

std::string Damaged(const char* format, const char* reason) {
    return std::string("damaged ") + format + " data (" + platform::io::Excerpt(reason) + ")";
}

void ReservePixels(RgbaImage* image, UINT width, UINT height) {
    image->width = width;
    image->height = height;
    image->pixels.assign(std::size_t{width} * height * 4, 0);
}

bool DecodeBmpOrTga(ByteSource& file, const SideLimit& limit, RgbaImage* image,
                    std::string* error) {
    std::uint8_t magic[2] = {};
    const bool bmp =
        file.Size() >= 2 && file.Read(0, 2, magic, error) && magic[0] == 'B' && magic[1] == 'M';
    const char* format = bmp ? "BMP" : "TGA";
    error->clear();
    if (file.Size() > INT_MAX) {
        *error = std::string(format) + " file too large";
        return false;
    }
    if (bmp && !CheckBmpHeader(file, error)) return false;
    int width = 0, height = 0, channels = 0;
    StbInput header{file};
    if (!stbi_info_from_callbacks(&kStbCallbacks, &header, &width, &height, &channels)) {
        if (!header.readError.empty())
            *error = header.readError;
        else if (bmp)
            *error = "unsupported or damaged BMP header";
        return false;
    }
    // A BMP stored top row first gives a negative height.
    auto side = [](int v) { return static_cast<std::uint64_t>(v < 0 ? -std::int64_t{v} : v); };
    if (!CheckDecodedSize(format, side(width), side(height), file.Size(),
                          bmp ? kBmpPixelsPerByte : kTgaPixelsPerByte, limit, error))
        return false;
    StbInput input{file};
    stbi_uc* pixels =
        stbi_load_from_callbacks(&kStbCallbacks, &input, &width, &height, &channels, 4);
    if (!pixels && stbi_failure_reason() && std::strcmp(stbi_failure_reason(), "outofmem") == 0)
        throw std::bad_alloc();
    if (!pixels || input.ranOut) {
        stbi_image_free(pixels);
        *error = !input.readError.empty()
                     ? input.readError
                     : Damaged(format, input.ranOut ? "file truncated" : stbi_failure_reason());
        return false;
    }
    try {
        image->width = static_cast<UINT>(width);
        image->height = static_cast<UINT>(height);
        image->pixels.assign(pixels, pixels + std::size_t{image->width} * image->height * 4);
    } catch (...) {
        stbi_image_free(pixels);
        throw;
    }
    stbi_image_free(pixels);
    return true;
}

bool DecodeCommonImage(ByteSource& file, const SideLimit& limit, RgbaImage* image,
                       std::string* error) {
    std::uint8_t magic[8] = {};
    if (file.Size() >= 8 && file.Read(0, 8, magic, error) &&
        std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0)
        return DecodePng(file, limit, image, error);
    const std::int64_t jpeg = JpegStart(file);
    if (jpeg >= 0) return DecodeJpeg(file, static_cast<std::uint64_t>(jpeg), limit, image, error);
    if (DecodeBmpOrTga(file, limit, image, error)) return true;
    if (error->empty()) *error = "not a DDS, PNG, JPEG, BMP or TGA file";
    return false;
}

bool DecodeCommonImage(const std::uint8_t* data, std::size_t size, const SideLimit& limit,
                       RgbaImage* image, std::string* error) {
    MemoryBytes file(data, size);
    return DecodeCommonImage(file, limit, image, error);
}

bool DecodeImage(const std::uint8_t* data, std::size_t size, RgbaImage* image, std::string* error) {
    const SideLimit limit;
    if (!IsDds(data, size)) return DecodeCommonImage(data, size, limit, image, error);
    DdsFile dds;
    if (!ParseDds(data, std::min(size, kDdsHeaderBytes), size, limit, &dds, error)) return false;
    const DdsLevel& top = dds.levels[0];
    *image = DecodeDdsLevel(dds.format, top.width, top.height, data + top.offset);
    return true;
}

bool MemoryBytes::Read(std::uint64_t offset, std::size_t count, std::uint8_t* out,
                       std::string* error) {
    if (offset > size_ || count > size_ - offset) {
        *error = "read past the end of the data";
        return false;
    }
    if (count > 0) std::memcpy(out, data_ + offset, count);
    return true;
}

}  // namespace platform
