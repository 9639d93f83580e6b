#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/recording_device.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/texture/image_decode.h"
#include "platform/d3dx9/texture/texture_loader.h"
#include "platform/io/input_file.h"
#include "platform/io/wide_text.h"
#include "tests/platform/d3dx9/texture/dds_builder.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

using testing_support::DdsPixelFormat;
using testing_support::FourCC;
using testing_support::MakeDds;
using Rgba = std::array<int, 4>;

const DdsPixelFormat kArgb = {testing_support::kPfRgb | testing_support::kPfAlphaPixels,
                              0,
                              32,
                              {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};

// A8R8G8B8 bytes (B, G, R, A per pixel) of an image whose every pixel is given.
std::vector<std::uint8_t> ArgbBytes(const std::vector<Rgba>& pixels) {
    std::vector<std::uint8_t> bytes;
    for (const Rgba& p : pixels)
        bytes.insert(bytes.end(), {std::uint8_t(p[2]), std::uint8_t(p[1]), std::uint8_t(p[0]),
                                   std::uint8_t(p[3])});
    return bytes;
}

// The same 2x2 image as a JPEG, made once by stb_image_write (whose JPEG writer is not clean
// under UBSan, so the tests do not run it).
int CopyJpegFixture(const char* path, const std::uint8_t* /*rgba*/) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    std::string fixture =
        std::string(VEERBIRD_SOURCE_DIR) + "/tests/platform/d3dx9/texture/fixtures/2x2.jpg";
    if (!platform::io::ReadInputFile(fixture, platform::kTextureFileLimit, bytes, error)) return 0;
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return 0;
    std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return written == bytes.size();
}

class TextureLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        liveBefore_ = platform::LiveObjectCount();
        device_ = platform::CreateRecordingDevice();
        // A folder of this test's own: creating it is what claims it, as mkdtemp does.
        const std::filesystem::path temp = std::filesystem::temp_directory_path();
        for (int n = 0; dir_.empty() && n < 1000; ++n) {
            const std::filesystem::path dir = temp / ("veerbird-texture-" + std::to_string(n));
            if (std::filesystem::create_directory(dir)) dir_ = dir.string();
        }
        ASSERT_FALSE(dir_.empty()) << "no folder of its own in " << temp;
    }
    void TearDown() override {
        if (texture_) texture_->Release();
        EXPECT_EQ(device_->Release(), 0u);
        EXPECT_EQ(platform::LiveObjectCount(), liveBefore_) << "objects left alive";
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string path = dir_ + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }

    HRESULT Load(const std::vector<std::uint8_t>& bytes) {
        if (texture_) texture_->Release();
        texture_ = nullptr;
        return platform::CreateTextureFromMemory(device_, bytes.data(), bytes.size(), "test",
                                                 &texture_);
    }

    HRESULT LoadFile(const std::string& path) {
        if (texture_) texture_->Release();
        texture_ = nullptr;
        std::wstring wide(path.begin(), path.end());
        return D3DXCreateTextureFromFileW(device_, wide.c_str(), &texture_);
    }

    D3DSURFACE_DESC Desc(UINT level) {
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(texture_->GetLevelDesc(level, &desc), D3D_OK);
        return desc;
    }

    // A level read back and decoded to RGBA, whatever the texture's format.
    platform::RgbaImage ReadLevel(UINT level) {
        D3DSURFACE_DESC desc = Desc(level);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture_->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        UINT rowBytes = platform::RowPitch(desc.Format, desc.Width);
        UINT rows = platform::RowCount(desc.Format, desc.Height);
        std::vector<std::uint8_t> packed;
        for (UINT r = 0; r < rows; ++r) {
            const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + r * locked.Pitch;
            packed.insert(packed.end(), row, row + rowBytes);
        }
        texture_->UnlockRect(level);
        return platform::DecodeDdsLevel(desc.Format, desc.Width, desc.Height, packed.data());
    }

    static Rgba Pixel(const platform::RgbaImage& image, UINT x, UINT y) {
        const std::uint8_t* p = &image.pixels[(y * image.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    platform::RecordingDevice* device_ = nullptr;
    IDirect3DTexture9* texture_ = nullptr;
    long liveBefore_ = 0;
    std::string dir_;
};

TEST_F(TextureLoaderTest, KeepsTheFilesFormatInTheManagedPool) {
    struct Case {
        const char* label;
        DdsPixelFormat pf;
        UINT bytesPerPixel;
        D3DFORMAT expected;
    };
    const Case cases[] = {
        {"A8R8G8B8", kArgb, 4, D3DFMT_A8R8G8B8},
        {"X8R8G8B8",
         {testing_support::kPfRgb, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0}},
         4,
         D3DFMT_X8R8G8B8},
        {"R8G8B8 becomes X8R8G8B8",
         {testing_support::kPfRgb, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}},
         3,
         D3DFMT_X8R8G8B8},
        {"R5G6B5", {testing_support::kPfRgb, 0, 16, {0xF800, 0x7E0, 0x1F, 0}}, 2, D3DFMT_R5G6B5},
        {"X1R5G5B5",
         {testing_support::kPfRgb, 0, 16, {0x7C00, 0x3E0, 0x1F, 0}},
         2,
         D3DFMT_X1R5G5B5},
        {"A1R5G5B5", {0x41, 0, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}}, 2, D3DFMT_A1R5G5B5},
        {"A4R4G4B4", {0x41, 0, 16, {0xF00, 0xF0, 0xF, 0xF000}}, 2, D3DFMT_A4R4G4B4},
        {"L8", {testing_support::kPfLuminance, 0, 8, {0xFF, 0, 0, 0}}, 1, D3DFMT_L8},
        {"L8 flagged RGB as well",
         {testing_support::kPfLuminance | testing_support::kPfRgb, 0, 8, {0xFF, 0, 0, 0}},
         1,
         D3DFMT_L8},
        {"A8L8", {testing_support::kPfLuminance | 1, 0, 16, {0xFF, 0, 0, 0xFF00}}, 2, D3DFMT_A8L8},
        {"A8", {testing_support::kPfAlpha, 0, 8, {0, 0, 0, 0xFF}}, 1, D3DFMT_A8},
        {"DXT1", FourCC(D3DFMT_DXT1), 0, D3DFMT_DXT1},
        {"DXT3", FourCC(D3DFMT_DXT3), 0, D3DFMT_DXT3},
        {"DXT5", FourCC(D3DFMT_DXT5), 0, D3DFMT_DXT5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // 4x4, two stored levels; the 1x1 level is made.
        std::size_t bytes =
            c.bytesPerPixel ? (16 + 4) * c.bytesPerPixel : (c.expected == D3DFMT_DXT1 ? 16 : 32);
        std::vector<std::uint8_t> data(bytes);
        for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
        if (c.expected == D3DFMT_DXT1) {
            // c0 > c1 keeps the blocks opaque, so the texture stays DXT1.
            for (std::size_t i = 0; i < bytes; i += 8) data[i + 1] = 0xFF, data[i + 3] = 0;
        }
        std::vector<std::uint8_t> file = MakeDds(4, 4, 2, c.pf, data);
        ASSERT_EQ(Load(file), D3D_OK);
        EXPECT_EQ(texture_->GetLevelCount(), 3u);
        D3DSURFACE_DESC desc = Desc(0);
        EXPECT_EQ(desc.Format, c.expected) << platform::FormatName(desc.Format);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(desc.Usage, 0u);

        // The stored top level reads back as the file decodes it.
        platform::RgbaImage fromFile;
        std::string error;
        ASSERT_TRUE(platform::DecodeImage(file.data(), file.size(), &fromFile, &error));
        EXPECT_EQ(ReadLevel(0).pixels, fromFile.pixels);
    }
}

TEST_F(TextureLoaderTest, CompletesTheMipChainWithABoxFilter) {
    // 4x2: left 2x2 box of 0, 10, 20, 31 red; right box all 200.
    std::vector<Rgba> pixels = {{0, 0, 0, 255},   {10, 0, 0, 255}, {200, 0, 0, 255},
                                {200, 0, 0, 255}, {20, 0, 0, 255}, {31, 0, 0, 255},
                                {200, 0, 0, 255}, {200, 0, 0, 255}};
    ASSERT_EQ(Load(MakeDds(4, 2, 1, kArgb, ArgbBytes(pixels))), D3D_OK);
    ASSERT_EQ(texture_->GetLevelCount(), 3u);
    EXPECT_EQ(Desc(1).Width, 2u);
    EXPECT_EQ(Desc(1).Height, 1u);
    EXPECT_EQ(Desc(2).Width, 1u);
    EXPECT_EQ(Desc(2).Height, 1u);
    platform::RgbaImage level1 = ReadLevel(1);
    EXPECT_EQ(Pixel(level1, 0, 0), (Rgba{15, 0, 0, 255}));  // (61 + 2) / 4 rounds to 15
    EXPECT_EQ(Pixel(level1, 1, 0), (Rgba{200, 0, 0, 255}));
    EXPECT_EQ(Pixel(ReadLevel(2), 0, 0), (Rgba{108, 0, 0, 255}));  // (15 + 200 + 1) / 2
}

TEST_F(TextureLoaderTest, StoredMipLevelsAreUsedAndTheRestMadeFromTheLastOne) {
    // 2x2 top level black, a stored 1x1 level white: the file's own level must win.
    std::vector<Rgba> pixels(4, Rgba{0, 0, 0, 255});
    pixels.push_back({255, 255, 255, 255});
    ASSERT_EQ(Load(MakeDds(2, 2, 2, kArgb, ArgbBytes(pixels))), D3D_OK);
    ASSERT_EQ(texture_->GetLevelCount(), 2u);
    EXPECT_EQ(Pixel(ReadLevel(1), 0, 0), (Rgba{255, 255, 255, 255}));

    // A 4x4 DXT1 with one stored level gets DXT1 levels 2x2 and 1x1 of the block's colour.
    std::vector<std::uint8_t> green = {0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0};
    ASSERT_EQ(Load(MakeDds(4, 4, 1, FourCC(D3DFMT_DXT1), green)), D3D_OK);
    ASSERT_EQ(texture_->GetLevelCount(), 3u);
    EXPECT_EQ(Desc(2).Format, D3DFMT_DXT1);
    EXPECT_EQ(Pixel(ReadLevel(2), 0, 0), (Rgba{0, 255, 0, 255}));
}

TEST_F(TextureLoaderTest, DxtOneWithHolesSwitchesToArgbRatherThanLoseThem) {
    // Three-colour block, every texel index 3: transparent black.
    std::vector<std::uint8_t> holes = {0x00, 0x00, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(Load(MakeDds(4, 4, 1, FourCC(D3DFMT_DXT1), holes)), D3D_OK);
    EXPECT_EQ(Desc(0).Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(Pixel(ReadLevel(2), 0, 0), (Rgba{0, 0, 0, 0}));
}

TEST_F(TextureLoaderTest, RoundsSidesUpToPowersOfTwoByResampling) {
    // 3x1 red ramp 0, 120, 240 becomes 4x1: bilinear between pixel centres, edges clamped.
    std::vector<Rgba> ramp = {{0, 0, 0, 255}, {120, 0, 0, 255}, {240, 0, 0, 255}};
    ASSERT_EQ(Load(MakeDds(3, 1, 1, kArgb, ArgbBytes(ramp))), D3D_OK);
    EXPECT_EQ(Desc(0).Width, 4u);
    EXPECT_EQ(Desc(0).Height, 1u);
    EXPECT_EQ(texture_->GetLevelCount(), 3u);
    platform::RgbaImage top = ReadLevel(0);
    const int expected[] = {0, 75, 165, 240};
    for (UINT x = 0; x < 4; ++x) EXPECT_EQ(Pixel(top, x, 0)[0], expected[x]) << "x " << x;

    // A DXT file that needs rescaling stays DXT, re-encoded: 12x4 of one colour -> 16x4.
    std::vector<std::uint8_t> blue(3 * 8);
    for (std::size_t i = 0; i < blue.size(); i += 8) blue[i] = 0x1F, blue[i + 2] = 0x1F;
    ASSERT_EQ(Load(MakeDds(12, 4, 1, FourCC(D3DFMT_DXT1), blue)), D3D_OK);
    EXPECT_EQ(Desc(0).Format, D3DFMT_DXT1);
    EXPECT_EQ(Desc(0).Width, 16u);
    EXPECT_EQ(texture_->GetLevelCount(), 5u);
    EXPECT_EQ(Pixel(ReadLevel(0), 13, 2), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(ReadLevel(4), 0, 0), (Rgba{0, 0, 255, 255}));
}

TEST_F(TextureLoaderTest, CommonImagesAreRecognisedByContentNotName) {
    // 2x2: red, green / blue, half-transparent white.
    const std::uint8_t rgba[16] = {255, 0, 0,   255, 0,   255, 0,   255,
                                   0,   0, 255, 255, 255, 255, 255, 128};
    struct Case {
        const char* name;  // deliberately the wrong extension
        int (*write)(const char*, const std::uint8_t*);
        bool lossy;
        bool keepsAlpha;
    };
    const Case cases[] = {
        {"png-named.dds",
         [](const char* p, const std::uint8_t* d) { return stbi_write_png(p, 2, 2, 4, d, 8); },
         false, true},
        {"bmp-named.png",
         [](const char* p, const std::uint8_t* d) { return stbi_write_bmp(p, 2, 2, 4, d); }, false,
         true},
        {"tga-named.bmp",
         [](const char* p, const std::uint8_t* d) { return stbi_write_tga(p, 2, 2, 4, d); }, false,
         true},
        {"jpeg-named.tga", CopyJpegFixture, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir_ + "/" + c.name;
        ASSERT_NE(c.write(path.c_str(), rgba), 0);
        ASSERT_EQ(LoadFile(path), D3D_OK);
        EXPECT_EQ(Desc(0).Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(Desc(0).Width, 2u);
        EXPECT_EQ(texture_->GetLevelCount(), 2u);
        platform::RgbaImage top = ReadLevel(0);
        for (int i = 0; i < 16; ++i) {
            if (i % 4 == 3 && !c.keepsAlpha) {
                EXPECT_EQ(top.pixels[i], 255);
                continue;
            }
            EXPECT_NEAR(top.pixels[i], rgba[i], c.lossy ? 40 : 0) << "byte " << i;
        }
    }
}

TEST_F(TextureLoaderTest, MissingUnreadableOrForeignFilesAreInvalidDataWithOneLine) {
    struct Case {
        const char* label;
        std::string path;
        const char* messagePart;
    };
    std::string text = Write("notes.dds", {'h', 'e', 'l', 'l', 'o', '\n'});
    std::string cut = Write("cut.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    const Case cases[] = {
        {"missing", dir_ + "/absent.dds", "cannot open"},
        {"a directory", dir_, "is a directory"},
        {"neither DDS nor an image", text, "not a DDS, PNG, JPEG, BMP or TGA file"},
        {"damaged PNG", cut, "damaged PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ::testing::internal::CaptureStderr();
        HRESULT hr = LoadFile(c.path);
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture_, nullptr);
        EXPECT_NE(message.find(platform::io::ExcerptPath(c.path)), std::string::npos) << message;
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    }
}

TEST_F(TextureLoaderTest, NullArgumentsAreInvalidCalls) {
    EXPECT_EQ(D3DXCreateTextureFromFileW(nullptr, L"x.dds", &texture_), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileW(device_, nullptr, &texture_), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileW(device_, L"x.dds", nullptr), D3DERR_INVALIDCALL);
}

}  // namespace

namespace {

TEST_F(TextureLoaderTest, TheGamesSkyLoadsAsStored) {
    // The media are part of the repository: a missing sky fails here.
    const std::string sky = std::string(VEERBIRD_SOURCE_DIR) + "/media/Skies.dds";
    ASSERT_EQ(LoadFile(sky), D3D_OK);
    D3DSURFACE_DESC desc = Desc(0);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    EXPECT_GE(desc.Width, 512u);
    EXPECT_EQ(desc.Width, desc.Height);
    EXPECT_EQ(texture_->GetLevelCount(), 1u + static_cast<DWORD>(std::log2(desc.Width)));
}

}  // namespace

namespace {

// Inputs the fuzzer found, each refused now; the file names say what they declare.
TEST_F(TextureLoaderTest, FuzzFindingsAreRefused) {
    struct Finding {
        const char* file;
        const char* messagePart;
    };
    const Finding findings[] = {
        // 76 bytes decoded as 67 MB of padding
        {"truncated-tga-4096x4112.tga", "too short"},
        // 36 bytes: fill before SOI, then a Huffman table of 65282 bytes and 3508 codes
        {"dht-65282-bytes-in-36.jpg", "Bogus Huffman table definition"},
        // a scan naming Huffman tables no DHT defined, decoded from unset memory
        {"scan-with-undefined-dc-table-2.jpg", "Huffman table 0x02 was not defined"},
    };
    for (const Finding& finding : findings) {
        SCOPED_TRACE(finding.file);
        std::string path = std::string(VEERBIRD_SOURCE_DIR) +
                           "/tests/platform/d3dx9/texture/regress/" + finding.file;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(LoadFile(path), D3DXERR_INVALIDDATA);
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(platform::io::ExcerptPath(path)), std::string::npos) << message;
        EXPECT_NE(message.find(finding.messagePart), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    }
}

TEST_F(TextureLoaderTest, PngWithAnEmptyDataChunkLoads) {
    // Found by fuzzing: stb_image handles it, but only once its zero-length copy from a null
    // buffer is exempt from the sanitizer's nonnull check.
    ASSERT_EQ(LoadFile(std::string(VEERBIRD_SOURCE_DIR) +
                       "/tests/platform/d3dx9/texture/regress/empty-idat.png"),
              D3D_OK);
    EXPECT_EQ(Pixel(ReadLevel(0), 0, 0), (Rgba{255, 0, 0, 255}));
}

}  // namespace
