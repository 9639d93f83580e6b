#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/texels.h"
#include "platform/d3dx9/texture/image_decode.h"
#include "platform/io/wide_text.h"

namespace platform {
namespace {

constexpr std::size_t kHeaderSize = 124;
constexpr std::size_t kDataOffset = 4 + kHeaderSize;
static_assert(kDataOffset == kDdsHeaderBytes, "the header is all ParseDds reads");

constexpr DWORD kFlagMipMapCount = 0x20000;
constexpr DWORD kFlagDepth = 0x800000;
constexpr DWORD kCaps2CubeMap = 0x200;
constexpr DWORD kCaps2Volume = 0x200000;

constexpr DWORD kPixelAlphaPixels = 0x1;
constexpr DWORD kPixelAlpha = 0x2;
constexpr DWORD kPixelFourCC = 0x4;
constexpr DWORD kPixelRgb = 0x40;
constexpr DWORD kPixelLuminance = 0x20000;

struct PixelFormat {
    DWORD flags;
    DWORD fourCC;
    DWORD bitCount;
    DWORD masks[4];  // red, green, blue, alpha
};

DWORD ReadDword(const std::uint8_t* p) {
    return DWORD{p[0]} | DWORD{p[1]} << 8 | DWORD{p[2]} << 16 | DWORD{p[3]} << 24;
}

std::string FourCCText(DWORD code) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += static_cast<char>((code >> (8 * i)) & 0xFF);
    return platform::io::Excerpt(text);
}

// Whether a DDS pixel format declares the table's row: by FourCC (some writers put the
// D3DFMT number there), or by its flag, bit count and masks. Luminance files are matched on
// their grey (red) mask alone.
bool Declares(const PixelFormat& pf, const FormatInfo& row) {
    if (row.dds == DdsPixels::kNone) return false;
    if (pf.flags & kPixelFourCC) return pf.fourCC == static_cast<DWORD>(row.format);
    if (pf.bitCount != row.bytesPerUnit * 8) return false;
    switch (row.dds) {
        case DdsPixels::kLuminance: {
            DWORD alpha = (pf.flags & kPixelAlphaPixels) ? pf.masks[3] : 0;
            return pf.masks[0] == row.masks[0] && alpha == row.masks[3];
        }
        case DdsPixels::kRgb:
            return std::equal(pf.masks, pf.masks + 4, row.masks);
        case DdsPixels::kAlpha:
            return pf.masks[3] == row.masks[3];
        default:
            return false;
    }
}

// The kind of file a pixel format's flags say it is; luminance first, as some tools set the
// RGB flag on luminance files too.
DdsPixels KindOf(const PixelFormat& pf) {
    if (pf.flags & kPixelFourCC) return DdsPixels::kFourCC;
    if (pf.flags & kPixelLuminance) return DdsPixels::kLuminance;
    if (pf.flags & kPixelRgb) return DdsPixels::kRgb;
    if (pf.flags & kPixelAlpha) return DdsPixels::kAlpha;
    return DdsPixels::kNone;
}

// The format a DDS pixel format describes, or D3DFMT_UNKNOWN when it is none we read.
D3DFORMAT FormatFromPixelFormat(const PixelFormat& pf) {
    const DdsPixels kind = KindOf(pf);
    if (kind == DdsPixels::kNone) return D3DFMT_UNKNOWN;
    for (const FormatInfo& row : AllFormats())
        if ((kind == DdsPixels::kFourCC || row.dds == kind) && Declares(pf, row)) return row.format;
    return D3DFMT_UNKNOWN;
}

std::string DescribePixelFormat(const PixelFormat& pf) {
    if (pf.flags & kPixelFourCC) return "FourCC '" + FourCCText(pf.fourCC) + "'";
    char text[96];
    std::snprintf(text, sizeof text, "%u-bit, flags 0x%x, masks %x/%x/%x/%x",
                  static_cast<unsigned>(pf.bitCount), static_cast<unsigned>(pf.flags),
                  static_cast<unsigned>(pf.masks[0]), static_cast<unsigned>(pf.masks[1]),
                  static_cast<unsigned>(pf.masks[2]), static_cast<unsigned>(pf.masks[3]));
    return text;
}

// Why a pixel format FormatFromPixelFormat does not know is refused.
std::string UnsupportedReason(const PixelFormat& pf) {
    if ((pf.flags & (kPixelFourCC | kPixelLuminance | kPixelAlphaPixels)) == 0 &&
        (pf.flags & kPixelRgb) && pf.bitCount == 8 && pf.masks[0] == 0xFF && pf.masks[1] == 0 &&
        pf.masks[2] == 0)
        return "8-bit red-only pixel format (R8) has no Direct3D 9 format";
    return "unsupported pixel format (" + DescribePixelFormat(pf) + ")";
}

UINT FullChainLength(UINT width, UINT height) {
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

}  // namespace

bool IsDds(const std::uint8_t* data, std::size_t size) {
    return size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
}

bool ParseDds(const std::uint8_t* data, std::size_t size, std::uint64_t fileSize,
              const SideLimit& limit, DdsFile* dds, std::string* error) {
    if (!IsDds(data, size)) {
        *error = "not a DDS file";
        return false;
    }
    if (size < kDataOffset) {
        *error = "DDS header truncated";
        return false;
    }
    const std::uint8_t* h = data + 4;
    if (ReadDword(h) != kHeaderSize || ReadDword(h + 72) != 32) {
        *error = "damaged DDS header (wrong structure sizes)";
        return false;
    }
    DWORD flags = ReadDword(h + 4);
    UINT height = ReadDword(h + 8);
    UINT width = ReadDword(h + 12);
    DWORD depth = ReadDword(h + 20);
    DWORD mipCount = ReadDword(h + 24);
    PixelFormat pf{ReadDword(h + 76),
                   ReadDword(h + 80),
                   ReadDword(h + 84),
                   {ReadDword(h + 88), ReadDword(h + 92), ReadDword(h + 96), ReadDword(h + 100)}};
    DWORD caps2 = ReadDword(h + 108);

    if (caps2 & kCaps2CubeMap) {
        *error = "cube map textures are not supported";
        return false;
    }
    if ((caps2 & kCaps2Volume) || ((flags & kFlagDepth) && depth > 1)) {
        *error = "volume textures are not supported";
        return false;
    }
    if ((pf.flags & kPixelFourCC) && pf.fourCC == MakeFourCC('D', 'X', '1', '0')) {
        *error = "DX10 extended headers are not supported";
        return false;
    }
    D3DFORMAT format = FormatFromPixelFormat(pf);
    if (format == D3DFMT_UNKNOWN) {
        *error = UnsupportedReason(pf);
        return false;
    }
    *error = CheckSide("DDS", width, height, limit);
    if (!error->empty()) return false;

    UINT levels = (flags & kFlagMipMapCount) && mipCount > 1 ? mipCount : 1;
    levels = std::min(levels, FullChainLength(width, height));
    std::uint64_t offset = kDataOffset;
    dds->format = format;
    dds->levels.clear();
    UINT w = width;
    UINT levelHeight = height;
    for (UINT i = 0; i < levels; ++i) {
        std::uint64_t bytes = LevelBytes(format, w, levelHeight);
        if (bytes > fileSize - offset) {
            *error = i == 0 ? "file too short for its " + std::to_string(width) + "x" +
                                  std::to_string(height) + " top level"
                            : "mip level " + std::to_string(i) + " truncated";
            dds->levels.clear();
            return false;
        }
        dds->levels.push_back({w, levelHeight, offset, static_cast<std::size_t>(bytes)});
        offset += bytes;
        w = w > 1 ? w / 2 : 1;
        levelHeight = levelHeight > 1 ? levelHeight / 2 : 1;
    }
    return true;
}

RgbaImage DecodeDdsLevel(D3DFORMAT format, UINT width, UINT height, const std::uint8_t* bits) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t{width} * height * 4);
    // Published reference images of DDS files round the block colours by integer thirds.
    DecodeTexels(format, bits, width, height, image.pixels.data(), Widening::kFloor,
                 DxtRounding::kIntegerThirds);
    return image;
}

}  // namespace platform
