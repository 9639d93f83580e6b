// Rasterisation rules as Direct3D shows them: winding and culling, depth, pixel centres,
// blending, fill mode, clears.
#include <cstring>

#include "tests/platform/gl/gl_test_support.h"

namespace gltest {
namespace {

// The field order matches D3DFVF_XYZ | D3DFVF_DIFFUSE, which the draws using it set; the stride is
// its size.
struct ClipVertex {
    float x, y, z;
    D3DCOLOR colour;
};

// A pixel position as a clip-space point under identity transforms (800 x 600 frame).
ClipVertex AtPixel(float x, float y, float z, D3DCOLOR colour) {
    // The centre, (400, 300), maps to (0, 0), and y is flipped because clip space grows upwards.
    // Pixel centres lie on whole numbers, so callers pass edges such as 99.5 to start exactly at
    // pixel 100.
    return {x / 400.0f - 1.0f, 1.0f - y / 300.0f, z, colour};
}

// Draws the same screen triangle through either vertex path, so one expectation can serve both.
// The untransformed path relies on the transforms still being identity.
HRESULT DrawTriangle(IDirect3DDevice9* device, bool pretransformed, bool clockwise, D3DCOLOR c) {
    // Clockwise on screen: top-left, top-right, bottom-left (y grows downwards).
    float p[3][2] = {{200, 100}, {600, 100}, {200, 500}};
    // Swapping two corners reverses the winding but leaves the covered area as it was.
    if (!clockwise) std::swap(p[1], p[2]);
    if (pretransformed) {
        RhwVertex v[3];
        for (int i = 0; i < 3; ++i) v[i] = {p[i][0], p[i][1], 0.5f, 1, c, 0, 0};
        device->SetFVF(kRhwFvf);
        return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]);
    }
    ClipVertex v[3];
    for (int i = 0; i < 3; ++i) v[i] = AtPixel(p[i][0], p[i][1], 0.5f, c);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]);
}

// The cull mode names the winding that is thrown away, so D3DCULL_CCW keeps clockwise triangles.
struct CullCase {
    const char* label;
    DWORD cullMode;
    bool clockwise;
    bool drawn;
};

const CullCase kCullCases[] = {
    {"default CCW culling draws clockwise", D3DCULL_CCW, true, true},
    {"default CCW culling culls counter-clockwise", D3DCULL_CCW, false, false},
    {"CW culling culls clockwise", D3DCULL_CW, true, false},
    {"CW culling draws counter-clockwise", D3DCULL_CW, false, true},
    {"no culling draws clockwise", D3DCULL_NONE, true, true},
    {"no culling draws counter-clockwise", D3DCULL_NONE, false, true},
};

class RasterTest : public GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        // A failed assertion in the base SetUp returns from that function only, so control still
        // arrives here with a null device.
        if (!device) return;
        // The vertices in these tests carry no normals; with lighting off their diffuse colour
        // reaches the frame unchanged.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
    }
};

TEST_F(RasterTest, CullModeFollowsDirect3DWindingForBothVertexKinds) {
    // Transformed and pre-transformed vertices reach the screen by different routes, and a flip of
    // y in just one of them would turn its winding round.
    for (bool pretransformed : {false, true}) {
        for (const CullCase& c : kCullCases) {
            const std::string label =
                std::string(c.label) + (pretransformed ? " (XYZRHW)" : " (XYZ)");
            device->SetRenderState(D3DRS_CULLMODE, c.cullMode);
            ClearTo(0xFF000000);
            device->BeginScene();
            EXPECT_EQ(DrawTriangle(device, pretransformed, c.clockwise, 0xFFFF0000), D3D_OK);
            device->EndScene();
            // Needed in each round: RegionIs reads by itself only while frame is empty and would
            // otherwise check the picture of the previous case.
            Read();
            // The top-left part of the triangle is covered in both windings.
            EXPECT_TRUE(
                RegionIs({220, 120, 300, 200}, c.drawn ? Rgb{255, 0, 0} : Rgb{0, 0, 0}, 0, label));
        }
    }
}

TEST_F(RasterTest, DepthTestKeepsTheNearerQuadInEitherOrder) {
    struct Order {
        const char* label;
        bool nearFirst;
        DWORD zEnable;
        Rgb expected;
    };
    // The near quad is red at depth 0.25, the far one green at 0.75. With the z test on, red must
    // win in both orders; with it off, the far quad drawn last covers the near one.
    const Order orders[] = {{"near quad drawn first", true, D3DZB_TRUE, {255, 0, 0}},
                            {"near quad drawn last", false, D3DZB_TRUE, {255, 0, 0}},
                            {"without a z test the last one wins", true, D3DZB_FALSE, {0, 255, 0}}};
    for (bool pretransformed : {false, true}) {
        for (const Order& o : orders) {
            const std::string label =
                std::string(o.label) + (pretransformed ? " (XYZRHW)" : " (XYZ)");
            device->SetRenderState(D3DRS_ZENABLE, o.zEnable);
            // Resets the depth to 1 as well, so no case is tested against depths left by the one
            // before.
            ClearTo(0xFF000000);
            device->BeginScene();
            const auto quad = [&](float z, D3DCOLOR colour) {
                if (pretransformed) return DrawRhwQuad(device, 100, 100, 500, 400, z, colour);
                // Edges at 99.5, 499.5 and 399.5 cover the same pixels as the DrawRhwQuad call
                // above, 100 to 499 across and 100 to 399 down.
                const ClipVertex v[4] = {
                    AtPixel(99.5f, 99.5f, z, colour), AtPixel(499.5f, 99.5f, z, colour),
                    AtPixel(99.5f, 399.5f, z, colour), AtPixel(499.5f, 399.5f, z, colour)};
                device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
                return device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
            };
            if (o.nearFirst) {
                EXPECT_EQ(quad(0.25f, 0xFFFF0000), D3D_OK);
                EXPECT_EQ(quad(0.75f, 0xFF00FF00), D3D_OK);
            } else {
                EXPECT_EQ(quad(0.75f, 0xFF00FF00), D3D_OK);
                EXPECT_EQ(quad(0.25f, 0xFFFF0000), D3D_OK);
            }
            device->EndScene();
            Read();
            // Kept 10 pixels inside the quad, so this test is about depth and not about where the
            // edges fall.
            EXPECT_TRUE(RegionIs({110, 110, 490, 390}, o.expected, 0, label));
        }
    }
}

TEST_F(RasterTest, ClipSpaceDepthRunsFromZeroToW) {
    struct DepthCase {
        const char* label;
        float z;
        bool drawn;
    };
    // GL's own range would keep z = -0.5; Direct3D clips it at the near plane.
    const DepthCase cases[] = {{"in front of the near plane", -0.5f, false},
                               {"at the near plane", 0.0f, true},
                               {"between the planes", 0.5f, true},
                               {"behind the far plane", 1.5f, false}};
    // With every depth comparison passing, a quad can be missing only because it was clipped.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    for (const DepthCase& c : cases) {
        ClearTo(0xFF000000);
        device->BeginScene();
        // All four corners share one z and w is 1, so the quad is kept or clipped as a whole: z =
        // 0 is exactly on the near plane and stays, 1.5 lies beyond w and goes.
        const ClipVertex v[4] = {
            AtPixel(99.5f, 99.5f, c.z, 0xFF0000FF), AtPixel(499.5f, 99.5f, c.z, 0xFF0000FF),
            AtPixel(99.5f, 399.5f, c.z, 0xFF0000FF), AtPixel(499.5f, 399.5f, c.z, 0xFF0000FF)};
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
        device->EndScene();
        Read();
        EXPECT_TRUE(
            RegionIs({110, 110, 490, 390}, c.drawn ? Rgb{0, 0, 255} : Rgb{0, 0, 0}, 0, c.label));
    }
}

// Whole draws beyond a clip plane are left out on the CPU; that must follow every change of the
// camera, in either direction.
TEST_F(RasterTest, DrawsLeftOutOffScreenFollowTheCamera) {
    // The vertices stay the same through all the steps, so any change in the picture must come
    // from the matrices.
    const ClipVertex quad[4] = {
        AtPixel(99.5f, 99.5f, 0.5f, 0xFF00FF00), AtPixel(499.5f, 99.5f, 0.5f, 0xFF00FF00),
        AtPixel(99.5f, 399.5f, 0.5f, 0xFF00FF00), AtPixel(499.5f, 399.5f, 0.5f, 0xFF00FF00)};
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                         D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();

    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    D3DMATRIX right = identity, down = identity, halfDepth = identity;
    halfDepth._33 = 0.5f;  // z = 0.25: still between the planes
    // Row vectors keep the translation in the fourth row. The quad's x runs from about -0.75 to
    // 0.25, so adding 4 puts it at 3.25 to 4.25, past w = 1.
    right._41 = 4;         // every vertex beyond x = w
    // The quad's y runs from about 0.67 down to -0.33; after the shift it lies between -3.33 and
    // -4.33.
    down._42 = -4;         // every vertex beyond y = -w
    // The order matters: each hidden step is followed by a visible one, so a decision kept from
    // the previous draw would show. The second step changes just the projection and the last one
    // just the view, so each matrix has to trigger a new decision by itself.
    struct Step {
        const char* label;
        const D3DMATRIX* view;
        const D3DMATRIX* projection;
        bool drawn;
    } steps[] = {{"projection off", &identity, &down, false},
                 {"projection moved on", &identity, &identity, true},
                 {"view moved off", &right, &halfDepth, false},
                 {"view moved on", &identity, &halfDepth, true}};
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, vb, 0, sizeof quad[0]);
    for (const Step& step : steps) {
        // Both matrices are set in every step, even when one is unchanged; vertex buffer and
        // format stay bound throughout.
        device->SetTransform(D3DTS_VIEW, step.view);
        device->SetTransform(D3DTS_PROJECTION, step.projection);
        ClearTo(0xFF000000);
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        device->EndScene();
        Read();
        EXPECT_TRUE(RegionIs({110, 110, 490, 390}, step.drawn ? Rgb{0, 255, 0} : Rgb{0, 0, 0}, 0,
                             step.label));
    }
    // Takes the buffer off the stream before the test drops its own reference, so the device does
    // not hold on to it.
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

// Looks at the 10 x 10 block and at the pixel rows and columns touching it, all with tolerance 0.
// A shift of one pixel in any direction leaves a gap inside or lights a neighbour.
TEST_F(RasterTest, QuadsLandOnExactPixelsWithDirect3DPixelCentres) {
    for (bool pretransformed : {false, true}) {
        const std::string label =
            pretransformed ? "XYZRHW 10x10 at (100, 100)" : "XYZ 10x10 at (100, 100)";
        ClearTo(0xFF000000);
        device->BeginScene();
        if (pretransformed) {
            EXPECT_EQ(DrawRhwQuad(device, 100, 100, 110, 110, 0.5f, 0xFFFFFFFF), D3D_OK);
        } else {
            // The 99.5 to 109.5 edges lie halfway between pixel centres, so centres 100 to 109 are
            // covered and no centre falls on an edge.
            const ClipVertex v[4] = {AtPixel(99.5f, 99.5f, 0.5f, 0xFFFFFFFF),
                                     AtPixel(109.5f, 99.5f, 0.5f, 0xFFFFFFFF),
                                     AtPixel(99.5f, 109.5f, 0.5f, 0xFFFFFFFF),
                                     AtPixel(109.5f, 109.5f, 0.5f, 0xFFFFFFFF)};
            device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
        }
        device->EndScene();
        Read();
        EXPECT_TRUE(RegionIs({100, 100, 110, 110}, {255, 255, 255}, 0, label + " inside"));
        // The strips are one pixel thick and run 5 pixels past the block at both ends, so the
        // corner neighbours are checked too.
        EXPECT_TRUE(RegionIs({99, 95, 100, 115}, {0, 0, 0}, 0, label + " column 99"));
        EXPECT_TRUE(RegionIs({110, 95, 111, 115}, {0, 0, 0}, 0, label + " column 110"));
        EXPECT_TRUE(RegionIs({95, 99, 115, 100}, {0, 0, 0}, 0, label + " row 99"));
        EXPECT_TRUE(RegionIs({95, 110, 115, 111}, {0, 0, 0}, 0, label + " row 110"));
    }
}

TEST_F(RasterTest, AlphaBlendingAndAlphaTest) {
    struct BlendCase {
        const char* label;
        bool blend;
        DWORD alphaTestFunc;  // 0: no alpha test
        Rgb expected;
    };
    // The quad is red with alpha 0x80 over blue. Mixed, red is 255 * 128 / 255 = 128 and blue 255
    // * 127 / 255 = 127. In the alpha test 0x80 is not greater than 0xC0, so the blue background
    // stays, while LESS lets the quad through.
    const BlendCase cases[] = {
        {"SRCALPHA / INVSRCALPHA mixes by alpha", true, 0, {128, 0, 127}},
        {"no blending replaces", false, 0, {255, 0, 0}},
        {"alpha test GREATER 0xC0 drops alpha 0x80", false, D3DCMP_GREATER, {0, 0, 255}},
        {"alpha test LESS 0xC0 keeps alpha 0x80", false, D3DCMP_LESS, {255, 0, 0}},
    };
    for (const BlendCase& c : cases) {
        // All states are set again for each case, so nothing carries over; the blend factors have
        // no effect while blending is off.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaTestFunc != 0);
        // No D3DCMP value is 0, which leaves 0 free to mean that the alpha test is off.
        device->SetRenderState(D3DRS_ALPHAFUNC, c.alphaTestFunc ? c.alphaTestFunc : D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_ALPHAREF, 0xC0);
        ClearTo(0xFF0000FF);
        device->BeginScene();
        EXPECT_EQ(DrawRhwQuad(device, 100, 100, 500, 400, 0.5f, 0x80FF0000), D3D_OK);
        device->EndScene();
        Read();
        EXPECT_TRUE(RegionIs({110, 110, 490, 390}, c.expected, 1, c.label));
    }
}

// The offscreen back buffer is X8R8G8B8: blending with its alpha reads 1 whatever was cleared
// or drawn before.
TEST_F(RasterTest, DestinationAlphaOfAnOpaqueBackBufferIsOne) {
    ClearTo(0x00000000);
    device->BeginScene();
    // Writes alpha 0x40 where a buffer with alpha would keep it.
    EXPECT_EQ(DrawRhwQuad(device, 100, 100, 300, 400, 0.5f, 0x400000FF), D3D_OK);
    // Switched on after the first quad, so that one is written as it is, with no blending.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The result is the source colour times the destination alpha, with nothing of the old colour
    // kept. An alpha of 1 gives full red; a stored 0x40 would give 64, and a stored 0 black.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    // Covers the first quad and cleared ground beside it in one draw. It has the same depth as the
    // first quad and still passes, because Direct3D's default comparison is less-or-equal.
    EXPECT_EQ(DrawRhwQuad(device, 100, 100, 700, 400, 0.5f, 0xFFFF0000), D3D_OK);
    device->EndScene();
    Read();
    EXPECT_TRUE(RegionIs({110, 110, 290, 390}, {255, 0, 0}, 0, "over a drawn quad"));
    EXPECT_TRUE(RegionIs({310, 110, 690, 390}, {255, 0, 0}, 0, "over a clear with alpha 0"));
}

TEST_F(RasterTest, WireframeDrawsEdgesOnly) {
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    ClearTo(0xFF000000);
    device->BeginScene();
    EXPECT_EQ(DrawRhwQuad(device, 100, 100, 500, 400, 0.5f, 0xFF00FF00), D3D_OK);
    device->EndScene();
    Read();
    // The strip's two triangles share a diagonal from the top right to the bottom left, which also
    // counts as an edge. This region lies between the top edge and the diagonal: at x = 250 the
    // diagonal is down at about y = 287.
    EXPECT_TRUE(RegionIs({150, 110, 250, 150}, {0, 0, 0}, 0, "wireframe interior"));
    // Counts columns, not pixels, so a column lit in both rows adds 1. A full edge gives 400.
    int lit = 0;
    // The edge runs between two pixel rows; either may take it.
    for (int x = 100; x < 500; ++x) lit += Pixel(x, 99).g > 0 || Pixel(x, 100).g > 0 ? 1 : 0;
    // Allows for some missing columns, since the exact ends and coverage of a line are not what is
    // tested here.
    EXPECT_GT(lit, 350) << "the top edge of the wireframe quad is missing";
}

TEST_F(RasterTest, ClearHonoursViewportAndRectangles) {
    // Clears the whole frame to black while the viewport still spans it, so the later checks
    // outside the smaller viewport have a known colour.
    ClearTo(0xFF000000);
    // Position and size, so it covers x 100 to 400 and y 50 to 250; the rectangle for Clear below
    // gives two corners instead.
    D3DVIEWPORT9 vp = {100, 50, 300, 200, 0, 1};
    ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
    // Without rectangles Clear fills the viewport, not the whole target.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0), D3D_OK);
    const D3DRECT rect = {0, 0, 150, 100};  // clipped to the viewport: (100, 50)-(150, 100)
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0), D3D_OK);
    Read();
    EXPECT_TRUE(RegionIs({100, 50, 150, 100}, {0, 255, 0}, 0, "rectangle inside the viewport"));
    EXPECT_TRUE(RegionIs({150, 100, 400, 250}, {255, 0, 0}, 0, "rest of the viewport"));
    // The rectangle starts at (0, 0), so this strip would turn green if it were not clipped to the
    // viewport.
    EXPECT_TRUE(RegionIs({0, 0, 100, 600}, {0, 0, 0}, 0, "left of the viewport"));
    EXPECT_TRUE(RegionIs({400, 0, 800, 600}, {0, 0, 0}, 0, "right of the viewport"));
    EXPECT_TRUE(RegionIs({100, 250, 400, 600}, {0, 0, 0}, 0, "below the viewport"));
    // A rectangle count without a rectangle list must be refused, not taken as a clear of the
    // whole viewport.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace gltest
