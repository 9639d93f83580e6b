#include "platform/d3d9/formats.h"

#include <iterator>

namespace platform {
namespace {

using C = GlChannel;
constexpr GlSwizzle kAsIs{C::kRed, C::kGreen, C::kBlue, C::kAlpha};
constexpr GlSwizzle kOpaque{C::kRed, C::kGreen, C::kBlue, C::kOne};
constexpr GlSwizzle kGrey{C::kRed, C::kRed, C::kRed, C::kOne};
constexpr GlSwizzle kGreyAlpha{C::kRed, C::kRed, C::kRed, C::kGreen};  // luminance, then alpha
constexpr GlSwizzle kAlphaOnly{C::kZero, C::kZero, C::kZero, C::kRed};

constexpr const char* kDepth = "a depth-buffer format";
constexpr const char* kIndex = "an index-buffer format";
constexpr const char* kPremultiplied = "premultiplied alpha, which no stage here undoes";
// Direct3D 9 hardware made no textures of three-byte texels.
constexpr const char* kThreeBytes =
    "three-byte texels, which the texture loader widens to X8R8G8B8";

using D = DdsPixels;
using G = GlPixels;

// clang-format off
constexpr FormatInfo kFormats[] = {
    // format, name, bytes a pixel or block, blocks, alpha, grey, masks (red, green, blue, alpha),
    // then how a DDS header declares it, the GL upload and swizzle, and why there is no texture
    {D3DFMT_A8R8G8B8, "A8R8G8B8", 4,  false, true,  false, {0xFF0000, 0xFF00,     0xFF, 0xFF000000},
     D::kRgb,       G::kBgra8,     kAsIs,      nullptr},
    {D3DFMT_X8R8G8B8, "X8R8G8B8", 4,  false, false, false, {0xFF0000, 0xFF00,     0xFF,          0},
     D::kRgb,       G::kBgra8,     kOpaque,    nullptr},
    {D3DFMT_A8B8G8R8, "A8B8G8R8", 4,  false, true,  false, {    0xFF, 0xFF00, 0xFF0000, 0xFF000000},
     D::kNone,      G::kRgba8,     kAsIs,      nullptr},
    {D3DFMT_X8B8G8R8, "X8B8G8R8", 4,  false, false, false, {    0xFF, 0xFF00, 0xFF0000,          0},
     D::kNone,      G::kRgba8,     kOpaque,    nullptr},
    {D3DFMT_R8G8B8,   "R8G8B8",   3,  false, false, false, {0xFF0000, 0xFF00,     0xFF,          0},
     D::kRgb,       G::kNone,      kOpaque,    kThreeBytes},
    {D3DFMT_R5G6B5,   "R5G6B5",   2,  false, false, false, {  0xF800,  0x7E0,     0x1F,          0},
     D::kRgb,       G::kRgb565,    kAsIs,      nullptr},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", 2,  false, false, false, {  0x7C00,  0x3E0,     0x1F,          0},
     D::kRgb,       G::kBgra5551,  kOpaque,    nullptr},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", 2,  false, true,  false, {  0x7C00,  0x3E0,     0x1F,     0x8000},
     D::kRgb,       G::kBgra5551,  kAsIs,      nullptr},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", 2,  false, true,  false, {   0xF00,   0xF0,      0xF,     0xF000},
     D::kRgb,       G::kBgra4444,  kAsIs,      nullptr},
    {D3DFMT_X4R4G4B4, "X4R4G4B4", 2,  false, false, false, {   0xF00,   0xF0,      0xF,          0},
     D::kNone,      G::kBgra4444,  kOpaque,    nullptr},
    {D3DFMT_A8,       "A8",       1,  false, true,  false, {       0,      0,        0,       0xFF},
     D::kAlpha,     G::kRed8,      kAlphaOnly, nullptr},
    {D3DFMT_L8,       "L8",       1,  false, false, true,  {    0xFF,      0,        0,          0},
     D::kLuminance, G::kRed8,      kGrey,      nullptr},
    {D3DFMT_A8L8,     "A8L8",     2,  false, true,  true,  {    0xFF,      0,        0,     0xFF00},
     D::kLuminance, G::kRedGreen8, kGreyAlpha, nullptr},
    {D3DFMT_DXT1,     "DXT1",     8,  true,  true,  false, {       0,      0,        0,          0},
     D::kFourCC,    G::kDxt1,      kAsIs,      nullptr},
    {D3DFMT_DXT2,     "DXT2",     16, true,  true,  false, {       0,      0,        0,          0},
     D::kNone,      G::kNone,      kAsIs,      kPremultiplied},
    {D3DFMT_DXT3,     "DXT3",     16, true,  true,  false, {       0,      0,        0,          0},
     D::kFourCC,    G::kDxt3,      kAsIs,      nullptr},
    {D3DFMT_DXT4,     "DXT4",     16, true,  true,  false, {       0,      0,        0,          0},
     D::kNone,      G::kNone,      kAsIs,      kPremultiplied},
    {D3DFMT_DXT5,     "DXT5",     16, true,  true,  false, {       0,      0,        0,          0},
     D::kFourCC,    G::kDxt5,      kAsIs,      nullptr},
    {D3DFMT_D16,      "D16",      2,  false, false, false, {       0,      0,        0,          0},
     D::kNone,      G::kNone,      kAsIs,      kDepth},
    {D3DFMT_D24S8,    "D24S8",    4,  false, false, false, {       0,      0,        0,          0},
     D::kNone,      G::kNone,      kAsIs,      kDepth},
    {D3DFMT_D24X8,    "D24X8",    4,  false, false, false, {       0,      0,        0,          0},
     D::kNone,      G::kNone,      kAsIs,      kDepth},
    {D3DFMT_D32,      "D32",      4,  false, false, false, {       0,      0,        0,          0},
     D::kNone,      G::kNone,      kAsIs,      kDepth},
    {D3DFMT_INDEX16,  "INDEX16",  2,  false, false, false, {       0,      0,        0,          0},
     D::kNone,      G::kNone,      kAsIs,      kIndex},
    {D3DFMT_INDEX32,  "INDEX32",  4,  false, false, false, {       0,      0,        0,          0},
     D::kNone,      G::kNone,      kAsIs,      kIndex},
};
// clang-format on

}  // namespace

FormatRows AllFormats() {
    return {std::begin(kFormats), std::end(kFormats)};
}

const FormatInfo* FindFormat(D3DFORMAT format) {
    for (const FormatInfo& row : kFormats)
        if (row.format == format) return &row;
    return nullptr;
}

bool IsTextureFormat(D3DFORMAT format) {
    const FormatInfo* row = FindFormat(format);
    return row && !row->noTexture;
}

UINT RowPitch(D3DFORMAT format, UINT width) {
    const FormatInfo* row = FindFormat(format);
    if (!row) return 0;
    return (row->blockCompressed ? (width + 3) / 4 : width) * row->bytesPerUnit;
}

UINT RowCount(D3DFORMAT format, UINT height) {
    const FormatInfo* row = FindFormat(format);
    return row && row->blockCompressed ? (height + 3) / 4 : height;
}

std::uint64_t LevelBytes(D3DFORMAT format, UINT width, UINT height) {
    const FormatInfo* row = FindFormat(format);
    if (!row) return 0;
    if (row->blockCompressed)
        return std::uint64_t{(width + 3) / 4} * ((height + 3) / 4) * row->bytesPerUnit;
    return std::uint64_t{width} * height * row->bytesPerUnit;
}

const char* FormatName(D3DFORMAT format) {
    const FormatInfo* row = FindFormat(format);
    return row ? row->name : "UNKNOWN";
}

}  // namespace platform
