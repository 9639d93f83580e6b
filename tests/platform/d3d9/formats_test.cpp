// The format table and the texel codec that reads it: each row's facts agree with each other,
// and each format's texels go to and from RGBA byte for byte as the format's layout says.
#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/texels.h"

namespace {

using platform::FormatInfo;

TEST(FormatTable, EachRowAgreesWithItself) {
    int rows = 0;
    for (const FormatInfo& row : platform::AllFormats()) {
        SCOPED_TRACE(row.name);
        ++rows;
        EXPECT_EQ(platform::FindFormat(row.format), &row) << "listed twice";
        EXPECT_EQ(std::string("D3DFMT_") + platform::FormatName(row.format),
                  std::string("D3DFMT_") + row.name);
        EXPECT_EQ(row.noTexture != nullptr, row.gl == platform::GlPixels::kNone)
            << "a texture format needs an upload, and one without needs its reason";
        if (row.blockCompressed) {
            EXPECT_TRUE(row.bytesPerUnit == 8 || row.bytesPerUnit == 16);
            continue;
        }
        // The masks fit the texel, do not overlap, and say whether there is alpha.
        DWORD all = 0;
        for (DWORD mask : row.masks) {
            EXPECT_EQ(all & mask, 0u) << "overlapping masks";
            all |= mask;
        }
        if (row.bytesPerUnit < 4) {
            EXPECT_EQ(all >> (8 * row.bytesPerUnit), 0u) << "masks too wide";
        }
        EXPECT_EQ(row.alpha, row.masks[3] != 0);
        if (row.dds != platform::DdsPixels::kNone) {
            EXPECT_NE(all, 0u) << "a DDS needs its masks";
        }
    }
    EXPECT_GE(rows, 20);
    EXPECT_EQ(platform::FindFormat(static_cast<D3DFORMAT>(12345)), nullptr);
    EXPECT_STREQ(platform::FormatName(static_cast<D3DFORMAT>(12345)), "UNKNOWN");
}

TEST(FormatTable, SizesOfLevels) {
    struct Case {
        D3DFORMAT format;
        UINT width, height;
        UINT pitch, rows;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        // Three bytes a texel, as DDS files store it: rows are not padded to four bytes.
        {D3DFMT_R8G8B8, 3, 2, 9, 2, 18},  {D3DFMT_A8R8G8B8, 3, 2, 12, 2, 24},
        {D3DFMT_R5G6B5, 5, 1, 10, 1, 10}, {D3DFMT_L8, 7, 3, 7, 3, 21},
        {D3DFMT_DXT1, 5, 5, 16, 2, 32},   {D3DFMT_DXT5, 1, 1, 16, 1, 16},
        {D3DFMT_DXT3, 8, 12, 32, 3, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::FormatName(c.format));
        EXPECT_EQ(platform::RowPitch(c.format, c.width), c.pitch);
        EXPECT_EQ(platform::RowCount(c.format, c.height), c.rows);
        EXPECT_EQ(platform::LevelBytes(c.format, c.width, c.height), c.bytes);
    }
}

// Two texels of each uncompressed format, as stored and as RGBA: decoding the bytes gives the
// pixels (rounded down, as reference images have it) and encoding the pixels gives the bytes.
struct TexelCase {
    D3DFORMAT format;
    std::vector<std::uint8_t> bits;
    std::vector<int> rgba;
};

TEST(Texels, EachFormatToRgbaAndBack) {
    const TexelCase cases[] = {
        {D3DFMT_A8R8G8B8,
         {0x10, 0x20, 0x30, 0x40, 0xFF, 0, 0x80, 1},
         {0x30, 0x20, 0x10, 0x40, 0x80, 0, 0xFF, 1}},
        // Padding is written as ones and ignored when read.
        {D3DFMT_X8R8G8B8, {1, 2, 3, 0xFF, 4, 5, 6, 0xFF}, {3, 2, 1, 255, 6, 5, 4, 255}},
        {D3DFMT_A8B8G8R8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {D3DFMT_X8B8G8R8, {1, 2, 3, 0xFF, 5, 6, 7, 0xFF}, {1, 2, 3, 255, 5, 6, 7, 255}},
        {D3DFMT_R8G8B8, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 255, 6, 5, 4, 255}},
        {D3DFMT_R5G6B5, {0x00, 0xF8, 0x21, 0x08}, {255, 0, 0, 255, 8, 4, 8, 255}},
        {D3DFMT_X1R5G5B5, {0x00, 0xFC, 0x1F, 0x80}, {255, 0, 0, 255, 0, 0, 255, 255}},
        {D3DFMT_A1R5G5B5, {0x00, 0x7C, 0xE0, 0x83}, {255, 0, 0, 0, 0, 255, 0, 255}},
        {D3DFMT_A4R4G4B4, {0x23, 0xF1, 0x00, 0x0F}, {17, 34, 51, 255, 255, 0, 0, 0}},
        {D3DFMT_X4R4G4B4, {0x23, 0xF1, 0x00, 0xFF}, {17, 34, 51, 255, 255, 0, 0, 255}},
        {D3DFMT_L8, {0x00, 0x9A}, {0, 0, 0, 255, 0x9A, 0x9A, 0x9A, 255}},
        {D3DFMT_A8L8, {0x40, 0x80, 0xFF, 0x00}, {0x40, 0x40, 0x40, 0x80, 255, 255, 255, 0}},
        {D3DFMT_A8, {0x00, 0x7F}, {0, 0, 0, 0, 0, 0, 0, 0x7F}},
    };
    for (const TexelCase& c : cases) {
        SCOPED_TRACE(platform::FormatName(c.format));
        std::uint8_t rgba[8] = {};
        platform::DecodeTexels(c.format, c.bits.data(), 2, 1, rgba, platform::Widening::kFloor,
                               platform::DxtRounding::kIntegerThirds);
        EXPECT_EQ(std::vector<int>(rgba, rgba + 8), c.rgba);
        std::vector<std::uint8_t> bits(c.bits.size() + 1, 0xA5);  // one byte of guard
        platform::EncodeTexels(rgba, 2, 1, c.format, bits.data(), 0);
        EXPECT_EQ(std::vector<std::uint8_t>(bits.begin(), bits.end() - 1), c.bits);
        EXPECT_EQ(bits.back(), 0xA5) << "wrote past two texels";
    }
}

TEST(Texels, ShortChannelsSurviveBothWideningsAndBack) {
    // Every 5- and 6-bit value through R5G6B5's red and green, and every 4-bit one through
    // A4R4G4B4's alpha: encoding the widened byte gives the stored value again either way.
    for (platform::Widening widening : {platform::Widening::kFloor, platform::Widening::kNearest}) {
        for (unsigned v = 0; v < 64; ++v) {
            const unsigned texel = (v & 31) << 11 | v << 5;
            const std::uint8_t bits[2] = {static_cast<std::uint8_t>(texel),
                                          static_cast<std::uint8_t>(texel >> 8)};
            std::uint8_t rgba[4] = {};
            platform::DecodeTexels(D3DFMT_R5G6B5, bits, 1, 1, rgba, widening,
                                   platform::DxtRounding::kIntegerThirds);
            const unsigned red = v & 31;
            EXPECT_EQ(rgba[0], widening == platform::Widening::kFloor ? red * 255 / 31
                                                                      : (red * 255 + 15) / 31);
            std::uint8_t back[2] = {};
            platform::EncodeTexels(rgba, 1, 1, D3DFMT_R5G6B5, back, 2);
            EXPECT_EQ(back[0] | back[1] << 8, static_cast<int>(texel)) << "value " << v;
        }
        for (unsigned a = 0; a < 16; ++a) {
            const std::uint8_t bits[2] = {0, static_cast<std::uint8_t>(a << 4)};
            std::uint8_t rgba[4] = {};
            platform::DecodeTexels(D3DFMT_A4R4G4B4, bits, 1, 1, rgba, widening,
                                   platform::DxtRounding::kIntegerThirds);
            EXPECT_EQ(rgba[3], a * 17);
            std::uint8_t back[2] = {};
            platform::EncodeTexels(rgba, 1, 1, D3DFMT_A4R4G4B4, back, 2);
            EXPECT_EQ(back[1] >> 4, static_cast<int>(a));
        }
    }
}

TEST(Texels, EncodingKeepsToItsRowsOfThePitch) {
    // A device may pad its rows: the bytes between rows are not the encoder's.
    const std::uint8_t rgba[16] = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255};
    std::vector<std::uint8_t> bits(8, 0xA5);
    platform::EncodeTexels(rgba, 2, 2, D3DFMT_L8, bits.data(), 4);
    EXPECT_EQ(bits, (std::vector<std::uint8_t>{10, 20, 0xA5, 0xA5, 30, 40, 0xA5, 0xA5}));
}

}  // namespace
