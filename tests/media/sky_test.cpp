// Skies.dds: a DDS file a loader takes, a sky bright enough to read at 40 %, and the white
// patch that the ammo samples surviving compression.
#include <gtest/gtest.h>

#include <cstring>

#include "media/mesh_model.h"
#include "media/sky.h"

namespace media {
namespace {

std::uint32_t Read32(const std::string& bytes, size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    return v;
}

class SkyFileTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { file_ = new std::string(WriteSkyDds()); }
    static void TearDownTestSuite() {
        delete file_;
        file_ = nullptr;
    }

    // The DXT1 blocks of `level`, which the file stores after the levels above it.
    static const std::uint8_t* Level(int level) {
        size_t offset = DdsHeaderBytes;
        for (int l = 0; l < level; ++l) {
            int size = std::max(1, (SkySize >> l) / 4);
            offset += static_cast<size_t>(size) * size * 8;
        }
        return reinterpret_cast<const std::uint8_t*>(file_->data() + offset);
    }

    static std::string* file_;
};
std::string* SkyFileTest::file_ = nullptr;

TEST_F(SkyFileTest, HeaderDescribesAFullDxt1MipChain) {
    const std::string& f = *file_;
    ASSERT_GE(f.size(), DdsHeaderBytes);
    EXPECT_EQ(f.substr(0, 4), "DDS ");
    const struct {
        const char* field;
        size_t offset;
        std::uint32_t expected;
    } fields[] = {
        {"size", 4, 124},
        {"flags: caps, height, width, pixel format, mip count, linear size", 8, 0xA1007},
        {"height", 12, 512},
        {"width", 16, 512},
        {"linear size", 20, 128 * 128 * 8},
        {"mip count", 28, 10},
        {"pixel format size", 76, 32},
        {"pixel format flags: four-cc", 80, 4},
        {"caps: complex, texture, mipmap", 108, 0x401008},
        {"caps2", 112, 0},
    };
    for (const auto& field : fields) {
        EXPECT_EQ(Read32(f, field.offset), field.expected) << field.field;
    }
    EXPECT_EQ(f.substr(84, 4), "DXT1");
    // 512 down to 4 halve the block count each time; 2 x 2 and 1 x 1 take one block each.
    size_t levels = 0;
    for (int size = 512; size >= 1; size /= 2) {
        levels += static_cast<size_t>(std::max(1, size / 4)) * std::max(1, size / 4) * 8;
    }
    EXPECT_EQ(f.size(), DdsHeaderBytes + levels);
}

TEST_F(SkyFileTest, WhitePatchStaysWhiteWhereTheAmmoSamplesIt) {
    // Bilinear filtering at the ammo's coordinate reads the four texels around it; they and the
    // rest of the patch must decode to pure white, or the ammo's colour would be tinted.
    const float texel = AmmoTexCoord * SkySize - 0.5f;
    ASSERT_GE(texel, 0.0f);
    ASSERT_LE(texel + 1, WhitePatch - 1.0f);
    for (int level = 0; (WhitePatch >> level) >= 4; ++level) {
        const int size = SkySize >> level, patch = WhitePatch >> level;
        const Image image = DecodeDxt1(Level(level), size, size);
        for (int y = 0; y < patch; ++y) {
            for (int x = 0; x < patch; ++x) {
                const std::uint8_t* p = image.At(x, y);
                EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255)
                    << "level " << level << " texel " << x << ", " << y << " is " << int(p[0])
                    << "," << int(p[1]) << "," << int(p[2]) << "," << int(p[3]);
            }
        }
    }
}

// A 3-colour DXT1 block's fourth colour is transparent black: in an opaque sky it would show as
// black dots, at whatever level the distance picks.
TEST_F(SkyFileTest, EveryLevelDecodesOpaque) {
    for (int level = 0; level < SkyLevels; ++level) {
        const int size = SkySize >> level;
        const Image image = DecodeDxt1(Level(level), size, size);
        size_t transparent = 0;
        for (size_t i = 3; i < image.rgba.size(); i += 4) transparent += image.rgba[i] != 255;
        EXPECT_EQ(transparent, 0u) << "level " << level;
    }
}

TEST_F(SkyFileTest, SkyIsBlueAndBrightEnoughToReadDimmed) {
    const Image image = DecodeDxt1(Level(0), SkySize, SkySize);
    double sum[3] = {0, 0, 0};
    int cloud = 0;
    for (int y = 0; y < SkySize; ++y) {
        for (int x = 0; x < SkySize; ++x) {
            const std::uint8_t* p = image.At(x, y);
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
            cloud += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    }
    const double texels = double(SkySize) * SkySize;
    const double r = sum[0] / texels, g = sum[1] / texels, b = sum[2] / texels;
    EXPECT_GT(b, g);
    EXPECT_GT(g, r);
    EXPECT_GT((r + g + b) / 3, 140) << "drawn at 40 %, a darker sky turns to night";
    // Some cloud, but mostly sky.
    EXPECT_GT(cloud, texels * 0.05);
    EXPECT_LT(cloud, texels * 0.5);
}

TEST(SkyLevelsTest, EachLevelIsTheBoxFilteredLevelAbove) {
    Image image;
    image.width = 4;
    image.height = 2;
    image.rgba = {0, 0, 0, 255, 4, 8, 12, 255, 10, 10, 10, 255, 20, 20, 20, 255,
                  1, 2, 3, 255, 7, 9, 11, 255, 30, 30, 30, 255, 41, 40, 40, 255};
    const Image half = HalveImage(image);
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    // Rounded means: (0+4+1+7+2)/4 = 3, (0+8+2+9+2)/4 = 5, (0+12+3+11+2)/4 = 7.
    const std::vector<std::uint8_t> expected = {3, 5, 7, 255, 25, 25, 25, 255};
    EXPECT_EQ(half.rgba, expected);

    const std::vector<Image> levels = MakeSkyLevels();
    ASSERT_EQ(levels.size(), static_cast<size_t>(SkyLevels));
    EXPECT_EQ(levels.back().width, 1);
    EXPECT_EQ(levels.back().height, 1);
    // The white patch filters to white, so stamping it changes nothing below the top level.
    for (size_t level = 1; level < levels.size(); ++level) {
        EXPECT_TRUE(HalveImage(levels[level - 1]).rgba == levels[level].rgba) << "level " << level;
    }
}

}  // namespace
}  // namespace media
