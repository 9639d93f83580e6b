// The device's pure translations, without a context: primitive counts and vertex layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gl/shaders.h"
#include "platform/gl/state_translation.h"
#include "platform/gl/texture_formats.h"
#include "platform/gl/vertex_input.h"

namespace platform::gl {
namespace {

// Format bits the platform header does not name, as Direct3D numbers them.
constexpr DWORD kFvfXyzb1 = 0x006;
constexpr DWORD kFvfXyzw = 0x4002;
constexpr DWORD kTexCoordSize3Set1 = 1u << (16 + 2 * 1);

struct PrimitiveCase {
    const char* label;
    D3DPRIMITIVETYPE type;
    UINT primitives;
    bool accepted;
    GLenum mode;
    GLsizei vertices;
};

TEST(StateTranslationTest, PrimitiveCountsAndRefusals) {
    const PrimitiveCase cases[] = {
        {"points", D3DPT_POINTLIST, 5, true, GL_POINTS, 5},
        {"lines", D3DPT_LINELIST, 5, true, GL_LINES, 10},
        {"line strip", D3DPT_LINESTRIP, 5, true, GL_LINE_STRIP, 6},
        {"triangles", D3DPT_TRIANGLELIST, 5, true, GL_TRIANGLES, 15},
        {"triangle strip", D3DPT_TRIANGLESTRIP, 5, true, GL_TRIANGLE_STRIP, 7},
        {"triangle fan", D3DPT_TRIANGLEFAN, 5, true, GL_TRIANGLE_FAN, 7},
        {"no primitives", D3DPT_TRIANGLELIST, 0, false, 0, 0},
        {"count that overflows", D3DPT_TRIANGLELIST, 0x40000000u, false, 0, 0},
        {"unknown type", static_cast<D3DPRIMITIVETYPE>(99), 5, false, 0, 0},
    };
    for (const PrimitiveCase& c : cases) {
        GLenum mode = 0;
        GLsizei vertices = 0;
        ASSERT_EQ(Primitive(c.type, c.primitives, &mode, &vertices), c.accepted) << c.label;
        if (!c.accepted) continue;
        EXPECT_EQ(mode, c.mode) << c.label;
        EXPECT_EQ(vertices, c.vertices) << c.label;
    }
}

TEST(StateTranslationTest, CullAndFillModes) {
    // Rows run top-down, so Direct3D's counter-clockwise culling is GL's back faces.
    EXPECT_EQ(CullFace(D3DCULL_CCW), static_cast<GLenum>(GL_BACK));
    EXPECT_EQ(CullFace(D3DCULL_CW), static_cast<GLenum>(GL_FRONT));
    EXPECT_EQ(CullFace(D3DCULL_NONE), 0u);
    EXPECT_EQ(PolygonMode(D3DFILL_SOLID), static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(PolygonMode(D3DFILL_WIREFRAME), static_cast<GLenum>(GL_LINE));
    EXPECT_EQ(PolygonMode(D3DFILL_POINT), static_cast<GLenum>(GL_POINT));
    EXPECT_EQ(MagFilter(D3DTEXF_POINT), GL_NEAREST);
    EXPECT_EQ(MagFilter(D3DTEXF_LINEAR), GL_LINEAR);
    EXPECT_EQ(MinFilter(D3DTEXF_LINEAR, D3DTEXF_POINT), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(MinFilter(D3DTEXF_POINT, D3DTEXF_NONE), GL_NEAREST);
}

TEST(VertexInputTest, TheGameFormats) {
    // The meshes: position, normal, one set of texture coordinates.
    const VertexLayout mesh = LayoutFor(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 0);
    ASSERT_TRUE(mesh.valid);
    EXPECT_EQ(mesh.positionSize, 3);
    EXPECT_EQ(mesh.normalOffset, 12);
    EXPECT_EQ(mesh.diffuseOffset, -1);
    EXPECT_EQ(mesh.texOffset, 24);
    EXPECT_EQ(mesh.texSize, 2);
    EXPECT_EQ(mesh.size, 32u);
    EXPECT_EQ(mesh.flags, kFlagHasNormal | kFlagHasTexCoord);
    // The sprite's quads: pre-transformed, coloured, textured.
    const VertexLayout quad = LayoutFor(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 0);
    ASSERT_TRUE(quad.valid);
    EXPECT_EQ(quad.positionSize, 4);
    EXPECT_EQ(quad.diffuseOffset, 16);
    EXPECT_EQ(quad.texOffset, 20);
    EXPECT_EQ(quad.size, 28u);
    EXPECT_EQ(quad.flags, kFlagPretransformed | kFlagHasDiffuse | kFlagHasTexCoord);
}

TEST(VertexInputTest, TexCoordIndexPicksTheSet) {
    // Two sets, the second three-wide: stage 0 reading set 1 finds it after the first.
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_TEX2 | kTexCoordSize3Set1;
    const VertexLayout second = LayoutFor(fvf, 1);
    ASSERT_TRUE(second.valid);
    EXPECT_EQ(second.texOffset, 20);
    EXPECT_EQ(second.texSize, 2);  // the stage reads u, v only
    EXPECT_EQ(second.size, 32u);
    // An index beyond the sets leaves the draw without coordinates.
    const VertexLayout none = LayoutFor(fvf, 2);
    EXPECT_EQ(none.texOffset, -1);
    EXPECT_EQ(none.flags & kFlagHasTexCoord, 0);
}

TEST(VertexInputTest, PositionsTheDeviceCannotDrawAreInvalid) {
    EXPECT_FALSE(LayoutFor(kFvfXyzb1 | D3DFVF_NORMAL, 0).valid);
    EXPECT_FALSE(LayoutFor(kFvfXyzw, 0).valid);
    EXPECT_FALSE(LayoutFor(D3DFVF_NORMAL, 0).valid);
}

// What OpenGL ES samples, where every format is decoded to RGBA8 by us: each format's byte order,
// its missing channels, and its short channels widened as GL widens them.
struct TexelCase {
    const char* label;
    D3DFORMAT format;
    std::vector<std::uint8_t> bits;  // one texel
    std::uint8_t rgba[4];
};

TEST(TextureDecodeTest, EachFormatAsGlSamplesIt) {
    const TexelCase cases[] = {
        {"A8R8G8B8 is B, G, R, A in memory",
         D3DFMT_A8R8G8B8,
         {0x10, 0x20, 0x30, 0x40},
         {0x30, 0x20, 0x10, 0x40}},
        {"X8R8G8B8 is opaque", D3DFMT_X8R8G8B8, {0x10, 0x20, 0x30, 0x00}, {0x30, 0x20, 0x10, 255}},
        {"A8B8G8R8 is R, G, B, A",
         D3DFMT_A8B8G8R8,
         {0x10, 0x20, 0x30, 0x40},
         {0x10, 0x20, 0x30, 0x40}},
        {"X8B8G8R8 is opaque", D3DFMT_X8B8G8R8, {0x10, 0x20, 0x30, 0x00}, {0x10, 0x20, 0x30, 255}},
        {"R5G6B5 full red", D3DFMT_R5G6B5, {0x00, 0xF8}, {255, 0, 0, 255}},
        {"R5G6B5 full green", D3DFMT_R5G6B5, {0xE0, 0x07}, {0, 255, 0, 255}},
        {"A1R5G5B5 blue, transparent", D3DFMT_A1R5G5B5, {0x1F, 0x00}, {0, 0, 255, 0}},
        {"A1R5G5B5 opaque", D3DFMT_A1R5G5B5, {0x00, 0x80}, {0, 0, 0, 255}},
        {"X1R5G5B5 ignores the top bit", D3DFMT_X1R5G5B5, {0x00, 0x7C}, {255, 0, 0, 255}},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, {0x21, 0x43}, {0x33, 0x22, 0x11, 0x44}},
        {"X4R4G4B4 is opaque", D3DFMT_X4R4G4B4, {0x21, 0x03}, {0x33, 0x22, 0x11, 255}},
        {"L8 is grey", D3DFMT_L8, {0x80}, {0x80, 0x80, 0x80, 255}},
        {"A8L8 has luminance in the low byte", D3DFMT_A8L8, {0x80, 0x40}, {0x80, 0x80, 0x80, 0x40}},
        {"A8 is black with alpha", D3DFMT_A8, {0x40}, {0, 0, 0, 0x40}},
    };
    for (const TexelCase& c : cases) {
        std::uint8_t rgba[4] = {1, 2, 3, 4};
        DecodeTexels(c.format, c.bits.data(), 1, 1, rgba);
        EXPECT_EQ(std::vector<int>(rgba, rgba + 4), std::vector<int>(c.rgba, c.rgba + 4))
            << c.label;
    }
}

TEST(TextureDecodeTest, ShortChannelsWidenToTheNearestByte) {
    // Every 5- and 6-bit value, through R5G6B5's red and green: the channel samples as v / max,
    // so the nearest 8-bit value (bit replication is one off for some).
    for (unsigned v = 0; v < 64; ++v) {
        const unsigned red = v & 31;
        const std::uint16_t texel = static_cast<std::uint16_t>(red << 11 | v << 5);
        const std::uint8_t bits[2] = {static_cast<std::uint8_t>(texel & 0xFF),
                                      static_cast<std::uint8_t>(texel >> 8)};
        std::uint8_t rgba[4] = {};
        DecodeTexels(D3DFMT_R5G6B5, bits, 1, 1, rgba);
        EXPECT_EQ(rgba[0], std::lround(red * 255.0 / 31.0)) << "red " << red;
        EXPECT_EQ(rgba[1], std::lround(v * 255.0 / 63.0)) << "green " << v;
    }
}

}  // namespace
}  // namespace platform::gl
