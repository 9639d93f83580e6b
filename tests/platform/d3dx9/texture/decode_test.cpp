#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3dx9/texture/image_decode.h"
#include "tests/platform/d3dx9/texture/dds_builder.h"

namespace {

using testing_support::DdsPixelFormat;
using testing_support::FourCC;
using testing_support::MakeDds;
using Rgba = std::array<int, 4>;

constexpr DWORD kRgb = testing_support::kPfRgb;
constexpr DWORD kRgba = testing_support::kPfRgb | testing_support::kPfAlphaPixels;
constexpr DWORD kLum = testing_support::kPfLuminance;

// A DXT colour block: c0 = red 0xF800, c1 = blue 0x001F, every row indices 0, 1, 2, 3.
const std::vector<std::uint8_t> kRedBlueBlock = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct FormatCase {
    const char* label;
    DdsPixelFormat pf;
    UINT width;
    UINT height;
    std::vector<std::uint8_t> bits;
    std::vector<Rgba> row;  // expected pixels of every row
};

TEST(DdsDecode, EachFormatWidensToTheDocumentedRgba) {
    const FormatCase cases[] = {
        {"A8R8G8B8",
         {kRgba, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
         2,
         1,
         {0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x80, 0x01},
         {{0x30, 0x20, 0x10, 0x40}, {0x80, 0, 0xFF, 1}}},
        {"A8R8G8B8 as a FourCC number",
         FourCC(D3DFMT_A8R8G8B8),
         1,
         1,
         {1, 2, 3, 4},
         {{3, 2, 1, 4}}},
        // The mask as written: some writers set it without the flag.
        {"A8R8G8B8 masks without the alpha flag",
         {kRgb, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
         1,
         1,
         {1, 2, 3, 4},
         {{3, 2, 1, 4}}},
        {"X8R8G8B8 ignores the fourth byte",
         {kRgb, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0}},
         1,
         1,
         {1, 2, 3, 0x77},
         {{3, 2, 1, 255}}},
        {"R8G8B8",
         {kRgb, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}},
         2,
         1,
         {1, 2, 3, 4, 5, 6},
         {{3, 2, 1, 255}, {6, 5, 4, 255}}},
        {"R5G6B5",
         {kRgb, 0, 16, {0xF800, 0x7E0, 0x1F, 0}},
         2,
         1,
         {0x00, 0xF8, 0x21, 0x08},
         {{255, 0, 0, 255}, {8, 4, 8, 255}}},
        {"X1R5G5B5 ignores the top bit",
         {kRgb, 0, 16, {0x7C00, 0x3E0, 0x1F, 0}},
         2,
         1,
         {0x00, 0x7C, 0x10, 0x80},
         {{255, 0, 0, 255}, {0, 0, 131, 255}}},
        {"A1R5G5B5",
         {kRgba, 0, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}},
         2,
         1,
         {0x00, 0x7C, 0xE0, 0x83},
         {{255, 0, 0, 0}, {0, 255, 0, 255}}},
        {"A4R4G4B4",
         {kRgba, 0, 16, {0xF00, 0xF0, 0xF, 0xF000}},
         2,
         1,
         {0x23, 0xF1, 0x00, 0x0F},
         {{17, 34, 51, 255}, {255, 0, 0, 0}}},
        {"L8 spreads to grey",
         {kLum, 0, 8, {0xFF, 0, 0, 0}},
         2,
         1,
         {0x00, 0x9A},
         {{0, 0, 0, 255}, {0x9A, 0x9A, 0x9A, 255}}},
        {"L8 flagged RGB as well, as some tools write it",
         {kRgb | kLum, 0, 8, {0xFF, 0, 0, 0}},
         2,
         1,
         {0x00, 0x9A},
         {{0, 0, 0, 255}, {0x9A, 0x9A, 0x9A, 255}}},
        {"A8L8",
         {kLum | testing_support::kPfAlphaPixels, 0, 16, {0xFF, 0, 0, 0xFF00}},
         2,
         1,
         {0x40, 0x80, 0xFF, 0x00},
         {{0x40, 0x40, 0x40, 0x80}, {255, 255, 255, 0}}},
        {"A8 is black with alpha",
         {testing_support::kPfAlpha, 0, 8, {0, 0, 0, 0xFF}},
         2,
         1,
         {0x00, 0x7F},
         {{0, 0, 0, 0}, {0, 0, 0, 0x7F}}},
        {"DXT1 four colours, integer thirds",
         FourCC(D3DFMT_DXT1),
         4,
         4,
         kRedBlueBlock,
         {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        {"DXT1 three colours and transparent black",
         FourCC(D3DFMT_DXT1),
         4,
         4,
         {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4},
         {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        {"DXT1 5:6:5 bit replication",
         FourCC(D3DFMT_DXT1),
         4,
         4,
         {0x21, 0x08, 0x00, 0x00, 0, 0, 0, 0},
         {{8, 4, 8, 255}, {8, 4, 8, 255}, {8, 4, 8, 255}, {8, 4, 8, 255}}},
        {"DXT3 explicit alpha",
         FourCC(D3DFMT_DXT3),
         4,
         4,
         Concat({0xF0, 0x18, 0xF0, 0x18, 0xF0, 0x18, 0xF0, 0x18}, kRedBlueBlock),
         {{255, 0, 0, 0}, {0, 0, 255, 255}, {170, 0, 85, 136}, {85, 0, 170, 17}}},
        {"DXT5 eight alphas",
         FourCC(D3DFMT_DXT5),
         4,
         4,
         Concat({255, 0, 0x88, 0x8E, 0xE8, 0x88, 0x8E, 0xE8}, kRedBlueBlock),
         {{255, 0, 0, 255}, {0, 0, 255, 0}, {170, 0, 85, 218}, {85, 0, 170, 36}}},
        {"DXT5 six alphas with 0 and 255",
         FourCC(D3DFMT_DXT5),
         4,
         4,
         Concat({0, 255, 0xAA, 0xAF, 0xFA, 0xAA, 0xAF, 0xFA}, kRedBlueBlock),
         {{255, 0, 0, 51}, {0, 0, 255, 204}, {170, 0, 85, 0}, {85, 0, 170, 255}}},
        {"DXT1 smaller than a block keeps its top-left texels",
         FourCC(D3DFMT_DXT1),
         2,
         1,
         kRedBlueBlock,
         {{255, 0, 0, 255}, {0, 0, 255, 255}}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> file = MakeDds(c.width, c.height, 1, c.pf, c.bits);
        platform::RgbaImage image;
        std::string error;
        ASSERT_TRUE(platform::DecodeImage(file.data(), file.size(), &image, &error)) << error;
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        for (UINT y = 0; y < c.height; ++y) {
            for (UINT x = 0; x < c.width; ++x) {
                const std::uint8_t* p = &image.pixels[(y * c.width + x) * 4];
                Rgba actual = {p[0], p[1], p[2], p[3]};
                EXPECT_EQ(actual, c.row[x % c.row.size()]) << "pixel " << x << "," << y;
            }
        }
    }
}

struct DamageCase {
    const char* label;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* messagePart;
};

TEST(DdsDecode, DamagedOrUnsupportedFilesAreRefusedWithAReason) {
    using testing_support::PutDword;
    const DamageCase cases[] = {
        {"header cut short", [](auto& f) { f.resize(100); }, "truncated"},
        {"wrong header size", [](auto& f) { PutDword(f, testing_support::kOffsetSize, 123); },
         "damaged"},
        {"wrong pixel format size",
         [](auto& f) { PutDword(f, testing_support::kOffsetPfSize, 0xFFFFFFFF); }, "damaged"},
        {"zero width", [](auto& f) { PutDword(f, testing_support::kOffsetWidth, 0); }, "range"},
        {"huge height with little data",
         [](auto& f) { PutDword(f, testing_support::kOffsetHeight, 16777217); }, "range"},
        {"too large for the file",
         [](auto& f) { PutDword(f, testing_support::kOffsetHeight, 8192); }, "too short"},
        {"top level one byte short", [](auto& f) { f.pop_back(); }, "too short"},
        {"declared mip levels missing",
         [](auto& f) {
             PutDword(f, testing_support::kOffsetFlags, 0x21007);
             PutDword(f, testing_support::kOffsetMipCount, 3);
         },
         "mip level 1 truncated"},
        {"unknown FourCC",
         [](auto& f) {
             PutDword(f, testing_support::kOffsetFourCC, MakeFourCC('A', 'T', 'I', '1'));
         },
         "ATI1"},
        {"premultiplied DXT2",
         [](auto& f) { PutDword(f, testing_support::kOffsetFourCC, D3DFMT_DXT2); }, "DXT2"},
        {"DX10 header",
         [](auto& f) {
             PutDword(f, testing_support::kOffsetFourCC, MakeFourCC('D', 'X', '1', '0'));
         },
         "DX10"},
        {"cube map", [](auto& f) { PutDword(f, testing_support::kOffsetCaps2, 0xFE00); }, "cube"},
        {"volume by caps", [](auto& f) { PutDword(f, testing_support::kOffsetCaps2, 0x200000); },
         "volume"},
        {"volume by depth",
         [](auto& f) {
             PutDword(f, testing_support::kOffsetFlags, 0x801007);
             PutDword(f, testing_support::kOffsetDepth, 4);
         },
         "volume"},
        {"palette", [](auto& f) { PutDword(f, testing_support::kOffsetPfFlags, 0x20); },
         "unsupported pixel format"},
        {"R8, which Direct3D 9 lacks",
         [](auto& f) {
             PutDword(f, testing_support::kOffsetPfFlags, kRgb);
             PutDword(f, testing_support::kOffsetFourCC, 0);
             PutDword(f, testing_support::kOffsetFourCC + 4, 8);
             PutDword(f, testing_support::kOffsetFourCC + 8, 0xFF);
         },
         "8-bit red-only pixel format (R8) has no Direct3D 9 format"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> file =
            MakeDds(8, 8, 1, FourCC(D3DFMT_DXT1), std::vector<std::uint8_t>(4 * 8, 0));
        c.damage(file);
        platform::RgbaImage image;
        std::string error;
        EXPECT_FALSE(platform::DecodeImage(file.data(), file.size(), &image, &error));
        EXPECT_NE(error.find(c.messagePart), std::string::npos) << "message: " << error;
    }
}

TEST(DdsDecode, UnlistedMaskLayoutsAreRefusedRatherThanGuessed) {
    const DdsPixelFormat layouts[] = {
        {kRgba, 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},  // A8B8G8R8
        {kLum, 0, 8, {0xFF000000, 0, 0, 0}},
        {kRgb, 0, 24, {0, 0, 0, 0}},
        {kLum, 0, 24, {0xFF, 0, 0, 0}},
    };
    for (const DdsPixelFormat& pf : layouts) {
        std::vector<std::uint8_t> file = MakeDds(1, 1, 1, pf, std::vector<std::uint8_t>(4, 0));
        platform::RgbaImage image;
        std::string error;
        EXPECT_FALSE(platform::DecodeImage(file.data(), file.size(), &image, &error))
            << "masks " << std::hex << pf.masks[0] << " bits " << std::dec << pf.bitCount;
    }
}

}  // namespace
