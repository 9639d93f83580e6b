// Texture formats, sampling and the DXT decoder.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>
#include <vector>

#include "platform/d3d9/dxt.h"
#include "platform/gl/texture_formats.h"
#include "tests/platform/gl/gl_test_support.h"

namespace gltest {
namespace {

struct FormatCase {
    const char* label;
    D3DFORMAT format;
    std::vector<std::uint8_t> unit;  // one texel, or one 4x4 block for DXT
    Rgb colour;
    int alpha;
};

const FormatCase kFormats[] = {
    {"A8R8G8B8 is BGRA in memory",
     D3DFMT_A8R8G8B8,
     {0x40, 0x80, 0xC0, 0x20},
     {0xC0, 0x80, 0x40},
     0x20},
    {"X8R8G8B8 ignores its alpha byte",
     D3DFMT_X8R8G8B8,
     {0x40, 0x80, 0xC0, 0x20},
     {0xC0, 0x80, 0x40},
     255},
    {"A8B8G8R8 is RGBA in memory",
     D3DFMT_A8B8G8R8,
     {0xC0, 0x80, 0x40, 0x20},
     {0xC0, 0x80, 0x40},
     0x20},
    {"R5G6B5", D3DFMT_R5G6B5, {0x10, 0xF8}, {255, 0, 132}, 255},
    {"X1R5G5B5", D3DFMT_X1R5G5B5, {0xE8, 0x03}, {0, 255, 66}, 255},
    {"A1R5G5B5 with alpha 0", D3DFMT_A1R5G5B5, {0x00, 0x7C}, {255, 0, 0}, 0},
    {"A4R4G4B4", D3DFMT_A4R4G4B4, {0x40, 0x8F}, {255, 0x44, 0}, 0x88},
    {"L8", D3DFMT_L8, {0x80}, {128, 128, 128}, 255},
    {"A8L8 has luminance in the low byte", D3DFMT_A8L8, {0x40, 0xC0}, {64, 64, 64}, 192},
    {"A8 is black with alpha", D3DFMT_A8, {0x60}, {0, 0, 0}, 0x60},
    {"DXT1", D3DFMT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, {255, 0, 0}, 255},
    {"DXT3",
     D3DFMT_DXT3,
     {0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0xE0, 0x07, 0x00, 0x00, 0, 0, 0, 0},
     {0, 255, 0},
     153},
    {"DXT5",
     D3DFMT_DXT5,
     {200, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0x00, 0, 0, 0, 0},
     {0, 0, 255},
     200},
};

class TextureTest : public GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (!device) return;
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
    }

    // A width x height texture whose every texel (or block) is unit.
    IDirect3DTexture9* Uniform(D3DFORMAT format, const std::vector<std::uint8_t>& unit, UINT size) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(size, size, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr),
                  D3D_OK);
        if (!t) return nullptr;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const bool blocks = format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
        const UINT rows = blocks ? (size + 3) / 4 : size;
        for (UINT y = 0; y < rows; ++y) {
            auto* row = static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch;
            for (UINT at = 0; at + unit.size() <= static_cast<UINT>(locked.Pitch);
                 at += unit.size())
                std::memcpy(row + at, unit.data(), unit.size());
        }
        t->UnlockRect(0);
        return t;
    }
};

TEST_F(TextureTest, EachFormatSamplesToItsColourAndAlpha) {
    for (const FormatCase& c : kFormats) {
        IDirect3DTexture9* t = Uniform(c.format, c.unit, 4);
        ASSERT_NE(t, nullptr) << c.label;
        ClearTo(0xFF000000);
        device->BeginScene();
        device->SetTexture(0, t);
        // Left: the texture's colour. Right: white scaled by the texture's alpha, by blending.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        EXPECT_EQ(DrawRhwQuad(device, 100, 100, 300, 300, 0.5f, 0xFFFFFFFF), D3D_OK);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        EXPECT_EQ(DrawRhwQuad(device, 400, 100, 600, 300, 0.5f, 0xFFFFFFFF), D3D_OK);
        device->EndScene();
        Read();
        EXPECT_TRUE(RegionIs({110, 110, 290, 290}, c.colour, 2, std::string(c.label) + " colour"));
        EXPECT_TRUE(RegionIs({410, 110, 590, 290}, {c.alpha, c.alpha, c.alpha}, 2,
                             std::string(c.label) + " alpha"));
        device->SetTexture(0, nullptr);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        t->Release();
        frame.clear();
    }
}

TEST_F(TextureTest, NullTextureLeavesTheVertexColour) {
    ClearTo(0xFF000000);
    device->BeginScene();
    device->SetTexture(0, nullptr);
    EXPECT_EQ(DrawRhwQuad(device, 100, 100, 300, 300, 0.5f, 0xFF20A0E0), D3D_OK);
    device->EndScene();
    EXPECT_TRUE(RegionIs({110, 110, 290, 290}, {0x20, 0xA0, 0xE0}, 0, "null texture"));
}

TEST_F(TextureTest, FiltersAndAddressModes) {
    struct SamplerCase {
        const char* label;
        DWORD filter;
        DWORD address;
        Rect probe;
        Rgb expected;
        int tolerance;
    };
    // A 2 x 1 texture, red then blue, over 200 pixels with u from 0 to 1.
    const SamplerCase cases[] = {
        {"point: left half red",
         D3DTEXF_POINT,
         D3DTADDRESS_WRAP,
         {105, 110, 195, 190},
         {255, 0, 0},
         0},
        {"point: right half blue",
         D3DTEXF_POINT,
         D3DTADDRESS_WRAP,
         {205, 110, 295, 190},
         {0, 0, 255},
         0},
        {"linear: the middle mixes",
         D3DTEXF_LINEAR,
         D3DTADDRESS_CLAMP,
         {199, 110, 201, 190},
         {128, 0, 128},
         6},
        {"linear clamp: the left edge stays red",
         D3DTEXF_LINEAR,
         D3DTADDRESS_CLAMP,
         {100, 110, 102, 190},
         {255, 0, 0},
         6},
        {"linear wrap: the left edge mixes with the right texel",
         D3DTEXF_LINEAR,
         D3DTADDRESS_WRAP,
         {100, 110, 101, 190},
         {128, 0, 128},
         6},
    };
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    t->LockRect(0, &locked, nullptr, 0);
    static_cast<std::uint32_t*>(locked.pBits)[0] = 0xFFFF0000;
    static_cast<std::uint32_t*>(locked.pBits)[1] = 0xFF0000FF;
    t->UnlockRect(0);
    for (const SamplerCase& c : cases) {
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, c.address);
        ClearTo(0xFF000000);
        device->BeginScene();
        device->SetTexture(0, t);
        EXPECT_EQ(DrawRhwQuad(device, 100, 100, 300, 200, 0.5f, 0xFFFFFFFF), D3D_OK);
        device->EndScene();
        frame.clear();
        EXPECT_TRUE(RegionIs(c.probe, c.expected, c.tolerance, c.label));
    }
    device->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(TextureTest, MipFilterChoosesTheLevel) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3D_OK);
    ASSERT_EQ(t->GetLevelCount(), 3u);
    const D3DCOLOR colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (UINT level = 0; level < 3; ++level) {
        D3DLOCKED_RECT locked;
        t->LockRect(level, &locked, nullptr, 0);
        const UINT side = 4 >> level;
        for (UINT y = 0; y < side; ++y)
            for (UINT x = 0; x < side; ++x)
                static_cast<std::uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] =
                    colours[level];
        t->UnlockRect(level);
    }
    struct MipCase {
        const char* label;
        DWORD mip;
        Rgb expected;
    };
    // Four texels a pixel: level 2 when mipmapping, level 0 without.
    const MipCase cases[] = {{"no mip filter samples level 0", D3DTEXF_NONE, {255, 0, 0}},
                             {"point mip filter picks level 2", D3DTEXF_POINT, {0, 0, 255}}};
    for (const MipCase& c : cases) {
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mip);
        ClearTo(0xFF000000);
        device->BeginScene();
        device->SetTexture(0, t);
        EXPECT_EQ(DrawRhwQuad(device, 100, 100, 200, 200, 0.5f, 0xFFFFFFFF, 0, 0, 100, 100),
                  D3D_OK);
        device->EndScene();
        frame.clear();
        EXPECT_TRUE(RegionIs({110, 110, 190, 190}, c.expected, 0, c.label));
    }
    device->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(TextureTest, RelockedTextureIsUploadedAgain) {
    IDirect3DTexture9* t = Uniform(D3DFMT_A8R8G8B8, {0, 0, 0xFF, 0xFF}, 4);
    ASSERT_NE(t, nullptr);
    ClearTo(0xFF000000);
    device->BeginScene();
    device->SetTexture(0, t);
    EXPECT_EQ(DrawRhwQuad(device, 100, 100, 200, 200, 0.5f, 0xFFFFFFFF), D3D_OK);
    // Changed mid-scene: the first quad keeps the old texels.
    D3DLOCKED_RECT locked;
    t->LockRect(0, &locked, nullptr, 0);
    for (int i = 0; i < 16; ++i) static_cast<std::uint32_t*>(locked.pBits)[i] = 0xFF00FF00;
    t->UnlockRect(0);
    EXPECT_EQ(DrawRhwQuad(device, 300, 100, 400, 200, 0.5f, 0xFFFFFFFF), D3D_OK);
    device->EndScene();
    EXPECT_TRUE(RegionIs({110, 110, 190, 190}, {255, 0, 0}, 0, "before the relock"));
    EXPECT_TRUE(RegionIs({310, 110, 390, 190}, {0, 255, 0}, 0, "after the relock"));
    device->SetTexture(0, nullptr);
    t->Release();
}

// Blocks with every index in use, for both the driver's decoder and ours.
std::vector<std::uint8_t> VariedBlocks(D3DFORMAT format, int count) {
    const int bytes = format == D3DFMT_DXT1 ? 8 : 16;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(count) * bytes);
    std::uint32_t state = 12345;
    for (auto& b : data) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    // Both orders of the two end colours (DXT1's three-colour mode is the second).
    for (int i = 0; i < count; ++i) {
        std::uint8_t* colour = data.data() + i * bytes + (bytes - 8);
        if ((i & 1) && format == D3DFMT_DXT1)
            std::swap(colour[0], colour[2]), std::swap(colour[1], colour[3]);
        if (format == D3DFMT_DXT5 && (i & 2)) std::swap(data[i * bytes], data[i * bytes + 1]);
    }
    return data;
}

TEST_F(TextureTest, DxtSamplesMatchTheDecoder) {
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
        const std::string label = std::string("DXT") + static_cast<char>((format >> 24) & 0xFF);
        const std::vector<std::uint8_t> blocks = VariedBlocks(format, 4);
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        t->LockRect(0, &locked, nullptr, 0);
        std::memcpy(locked.pBits, blocks.data(), blocks.size());
        t->UnlockRect(0);
        std::vector<std::uint8_t> expected(8 * 8 * 4);
        platform::DecodeDxt(format, blocks.data(), 8, 8, expected.data(),
                            platform::DxtRounding::kSoftwareRasterizer);

        // One pixel per texel, colour only, then alpha as grey.
        ClearTo(0xFF000000);
        device->BeginScene();
        device->SetTexture(0, t);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        EXPECT_EQ(DrawRhwQuad(device, 100, 100, 108, 108, 0.5f, 0xFFFFFFFF), D3D_OK);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        EXPECT_EQ(DrawRhwQuad(device, 200, 100, 208, 108, 0.5f, 0xFFFFFFFF), D3D_OK);
        device->EndScene();
        frame.clear();
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const std::uint8_t* e = expected.data() + (y * 8 + x) * 4;
                EXPECT_TRUE(RegionIs({100 + x, 100 + y, 101 + x, 101 + y}, {e[0], e[1], e[2]}, 3,
                                     label + " colour"));
                EXPECT_TRUE(RegionIs({200 + x, 100 + y, 201 + x, 101 + y}, {e[3], e[3], e[3]}, 3,
                                     label + " alpha"));
            }
        }
        device->SetTexture(0, nullptr);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        t->Release();
    }
}

// Where the device decodes blocks on the CPU (ours for DXT1, the driver's for DXT5) it hands a
// level over in strips of rows: every row of a level several strips tall must arrive, in place.
TEST_F(TextureTest, LevelsTallerThanAStripArriveWhole) {
    const UINT wide = 8, tall = 200;
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT5}) {
        const std::string label = std::string("DXT") + static_cast<char>((format >> 24) & 0xFF);
        const std::vector<std::uint8_t> blocks = VariedBlocks(format, wide / 4 * tall / 4);
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(device->CreateTexture(wide, tall, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        t->LockRect(0, &locked, nullptr, 0);
        std::memcpy(locked.pBits, blocks.data(), blocks.size());
        t->UnlockRect(0);
        std::vector<std::uint8_t> expected(wide * tall * 4);
        platform::DecodeDxt(format, blocks.data(), wide, tall, expected.data(),
                            platform::DxtRounding::kSoftwareRasterizer);
        ClearTo(0xFF000000);
        device->BeginScene();
        device->SetTexture(0, t);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        EXPECT_EQ(DrawRhwQuad(device, 100, 100, 100 + wide, 100 + tall, 0.5f, 0xFFFFFFFF), D3D_OK);
        device->EndScene();
        frame.clear();
        int wrong = 0;
        for (UINT y = 0; y < tall && wrong < 3; ++y) {
            for (UINT x = 0; x < wide; ++x) {
                const std::uint8_t* e = expected.data() + (y * wide + x) * 4;
                const int px = 100 + static_cast<int>(x), py = 100 + static_cast<int>(y);
                if (!RegionIs({px, py, px + 1, py + 1}, {e[0], e[1], e[2]}, 3, label)) {
                    ADD_FAILURE() << label << " texel " << x << "," << y << " is not as decoded";
                    ++wrong;
                }
            }
        }
        device->SetTexture(0, nullptr);
        t->Release();
    }
}

std::string Hex(const std::vector<std::uint8_t>& data, std::size_t at, std::size_t n) {
    std::string text;
    char two[4];
    for (std::size_t i = at; i < at + n && i < data.size(); ++i) {
        std::snprintf(two, sizeof two, "%02x", data[i]);
        text += two;
    }
    return text;
}

// On software rasterizers the device decodes DXT1 and DXT3 itself rather than through the
// driver, so the two must agree on every byte: random blocks of every colour mode, at sizes with
// partial blocks. DXT5's interpolated alpha is left to the driver.
TEST_F(TextureTest, DxtDecoderAgreesWithTheDriverExactly) {
    std::uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 24; };
    const struct {
        D3DFORMAT format;
        GLenum gl;
        unsigned bytes;
    } kinds[] = {{D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8},
                 {D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16}};
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    ASSERT_NE(context, nullptr);
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    bool s3tc = false;
    for (GLint i = 0; i < extensions; ++i)
        s3tc = s3tc || std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i)),
                                   "GL_EXT_texture_compression_s3tc") == 0;
    if (!s3tc) GTEST_SKIP() << "the driver cannot decode S3TC";
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (const auto& kind : kinds) {
        for (const unsigned size : {64u, 6u, 2u, 1u}) {
            const unsigned blocks = ((size + 3) / 4) * ((size + 3) / 4);
            std::vector<std::uint8_t> data(blocks * kind.bytes);
            for (std::uint8_t& b : data) b = static_cast<std::uint8_t>(next());
            // Both orders of the end points, so DXT1's three-colour mode is met too.
            for (unsigned i = 0; i < blocks; i += 2) {
                std::uint8_t* colour = data.data() + i * kind.bytes + (kind.bytes - 8);
                if (colour[1] < colour[3]) std::swap(colour[1], colour[3]);
            }
            const GLsizei s = static_cast<GLsizei>(size);
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, kind.gl, s, s, 0,
                                   static_cast<GLsizei>(data.size()), data.data());
            std::vector<std::uint8_t> driver(size * size * 4), ours(size * size * 4);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, driver.data());
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            platform::DecodeDxt(kind.format, data.data(), size, size, ours.data(),
                                platform::DxtRounding::kSoftwareRasterizer);
            for (std::size_t i = 0; i < ours.size(); ++i)
                ASSERT_EQ(static_cast<int>(ours[i]), static_cast<int>(driver[i]))
                    << "format " << kind.format << " size " << size << " texel " << i / 4
                    << " channel " << i % 4 << " block "
                    << Hex(data, (i / 4 % size) / 4 * kind.bytes, kind.bytes);
        }
    }
    glDeleteTextures(1, &name);
}

TEST(DxtDecoder, DecodesTheBlockModes) {
    struct DecodeCase {
        const char* label;
        D3DFORMAT format;
        std::vector<std::uint8_t> block;
        int pixel;
        std::uint8_t rgba[4];
    };
    const DecodeCase cases[] = {
        // c0 = red > c1 = blue; pixel 1 has index 2: two thirds red, each third rounded down
        // from its own end point (85/256 of the way).
        {"DXT1 four colours, index 2",
         D3DFMT_DXT1,
         {0x00, 0xF8, 0x1F, 0x00, 0x08, 0, 0, 0},
         1,
         {170, 0, 84, 255}},
        // c0 = blue <= c1 = red: index 2 is the mean rounded up, index 3 transparent black.
        {"DXT1 three colours, index 2",
         D3DFMT_DXT1,
         {0x1F, 0x00, 0x00, 0xF8, 0x08, 0, 0, 0},
         1,
         {128, 0, 128, 255}},
        {"DXT1 three colours, index 3",
         D3DFMT_DXT1,
         {0x1F, 0x00, 0x00, 0xF8, 0x0C, 0, 0, 0},
         1,
         {0, 0, 0, 0}},
        // The low nibble is the first pixel.
        {"DXT3 nibble order",
         D3DFMT_DXT3,
         {0x5A, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0},
         1,
         {255, 255, 255, 0x55}},
        // a0 = 255 > a1 = 0, pixel 0 index 2: 6/7 of the way to a0.
        {"DXT5 eight alphas",
         D3DFMT_DXT5,
         {255, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         {0, 0, 0, 219}},
        // a0 = 0 <= a1 = 255: index 6 is 0 and 7 is 255.
        {"DXT5 six alphas, index 7",
         D3DFMT_DXT5,
         {0, 255, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         {0, 0, 0, 255}},
        {"DXT5 six alphas, index 6",
         D3DFMT_DXT5,
         {0, 255, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         {0, 0, 0, 0}},
    };
    for (const DecodeCase& c : cases) {
        std::uint8_t rgba[4 * 4 * 4];
        platform::DecodeDxt(c.format, c.block.data(), 4, 4, rgba,
                            platform::DxtRounding::kSoftwareRasterizer);
        const std::uint8_t* p = rgba + c.pixel * 4;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(p[k], c.rgba[k]) << c.label << " channel " << k;
    }
    // A 2 x 2 level decodes only its own pixels from the one block.
    std::uint8_t small[2 * 2 * 4];
    const std::uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00};
    platform::DecodeDxt(D3DFMT_DXT1, block, 2, 2, small,
                        platform::DxtRounding::kSoftwareRasterizer);
    EXPECT_EQ(small[12], 255);
}

}  // namespace
}  // namespace gltest
