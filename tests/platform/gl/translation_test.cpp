// The device's pure translations, without a context: primitive counts and vertex layouts.
#include <gtest/gtest.h>

#include "platform/gl/shaders.h"
#include "platform/gl/state_translation.h"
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

}  // namespace
}  // namespace platform::gl
