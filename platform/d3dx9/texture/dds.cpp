#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/formats.h"
#include "platform/d3dx9/texture/image_decode.h"
#include "platform/io/wide_text.h"

namespace platform {
namespace {

constexpr std::size_t kHeaderSize = 124;
constexpr std::size_t kDataOffset = 4 + kHeaderSize;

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

bool MasksAre(const PixelFormat& pf, DWORD r, DWORD g, DWORD b, DWORD a) {
    return pf.masks[0] == r && pf.masks[1] == g && pf.masks[2] == b && pf.masks[3] == a;
}

// The format a DDS pixel format describes, or D3DFMT_UNKNOWN when it is none we read.
D3DFORMAT FormatFromPixelFormat(const PixelFormat& pf) {
    DWORD alpha = (pf.flags & kPixelAlphaPixels) ? pf.masks[3] : 0;
    if (pf.flags & kPixelFourCC) {
        switch (pf.fourCC) {
            case D3DFMT_DXT1:
            case D3DFMT_DXT3:
            case D3DFMT_DXT5:
            // Some writers put the D3DFMT number in the FourCC field.
            case D3DFMT_A8R8G8B8:
            case D3DFMT_X8R8G8B8:
            case D3DFMT_R8G8B8:
            case D3DFMT_R5G6B5:
            case D3DFMT_X1R5G5B5:
            case D3DFMT_A1R5G5B5:
            case D3DFMT_A4R4G4B4:
            case D3DFMT_L8:
            case D3DFMT_A8L8:
            case D3DFMT_A8:
                return static_cast<D3DFORMAT>(pf.fourCC);
            default:
                return D3DFMT_UNKNOWN;
        }
    }
    // Luminance first: some tools set the RGB flag on luminance files too.
    if (pf.flags & kPixelLuminance) {
        if (pf.bitCount == 8 && pf.masks[0] == 0xFF && alpha == 0) return D3DFMT_L8;
        if (pf.bitCount == 16 && pf.masks[0] == 0xFF && alpha == 0xFF00) return D3DFMT_A8L8;
        return D3DFMT_UNKNOWN;
    }
    if (pf.flags & kPixelRgb) {
        if (pf.bitCount == 32 && MasksAre(pf, 0xFF0000, 0xFF00, 0xFF, alpha)) {
            if (alpha == 0xFF000000) return D3DFMT_A8R8G8B8;
            if (alpha == 0) return D3DFMT_X8R8G8B8;
        }
        if (pf.bitCount == 24 && MasksAre(pf, 0xFF0000, 0xFF00, 0xFF, 0)) return D3DFMT_R8G8B8;
        if (pf.bitCount == 16) {
            if (MasksAre(pf, 0xF800, 0x7E0, 0x1F, 0)) return D3DFMT_R5G6B5;
            if (MasksAre(pf, 0x7C00, 0x3E0, 0x1F, 0x8000)) return D3DFMT_A1R5G5B5;
            if (MasksAre(pf, 0x7C00, 0x3E0, 0x1F, 0)) return D3DFMT_X1R5G5B5;
            if (MasksAre(pf, 0xF00, 0xF0, 0xF, 0xF000)) return D3DFMT_A4R4G4B4;
        }
        return D3DFMT_UNKNOWN;
    }
    if ((pf.flags & kPixelAlpha) && pf.bitCount == 8 && pf.masks[3] == 0xFF) return D3DFMT_A8;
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

std::uint64_t DdsLevelSize(D3DFORMAT format, UINT width, UINT height) {
    // R8G8B8 is not a device format, so it has no entry in DescribeFormat.
    if (format == D3DFMT_R8G8B8) return std::uint64_t{width} * height * 3;
    FormatInfo info = DescribeFormat(format);
    if (info.blockCompressed)
        return std::uint64_t{(width + 3) / 4} * ((height + 3) / 4) * info.bytesPerUnit;
    return std::uint64_t{width} * height * info.bytesPerUnit;
}

bool ParseDds(const std::uint8_t* data, std::size_t size, DdsFile* dds, std::string* error) {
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
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
        *error = "image size " + std::to_string(width) + "x" + std::to_string(height) +
                 " out of range (1 to " + std::to_string(kMaxImageSide) + " per side)";
        return false;
    }

    UINT levels = (flags & kFlagMipMapCount) && mipCount > 1 ? mipCount : 1;
    levels = std::min(levels, FullChainLength(width, height));
    std::size_t offset = kDataOffset;
    dds->format = format;
    dds->levels.clear();
    UINT w = width;
    UINT levelHeight = height;
    for (UINT i = 0; i < levels; ++i) {
        std::uint64_t bytes = DdsLevelSize(format, w, levelHeight);
        if (bytes > size - offset) {
            *error = i == 0 ? "file too short for its " + std::to_string(width) + "x" +
                                  std::to_string(height) + " top level"
                            : "mip level " + std::to_string(i) + " truncated";
            dds->levels.clear();
            return false;
        }
        dds->levels.push_back({w, levelHeight, data + offset, static_cast<std::size_t>(bytes)});
        offset += static_cast<std::size_t>(bytes);
        w = w > 1 ? w / 2 : 1;
        levelHeight = levelHeight > 1 ? levelHeight / 2 : 1;
    }
    return true;
}

}  // namespace platform
