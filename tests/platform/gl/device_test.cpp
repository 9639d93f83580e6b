// The device as a whole: merged draws, buffers and indices, Reset, the Direct3D object, capture.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/d3d9/recording_device.h"
#include "platform/d3d9/unknown.h"
#include "platform/gl/capture.h"
#include "platform/gl/gl_device.h"
#include "tests/platform/gl/gl_test_support.h"

namespace gltest {
namespace {

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};

class DeviceTest : public GlDeviceTest {
  protected:
    // A unit quad (x, y from 0 to 1, z 0) facing the camera, lit by a light from the camera;
    // clockwise on screen, where y grows downwards.
    void MakeQuad(D3DFORMAT indexFormat, int copies = 1) {
        std::vector<LitVertex> v;
        for (int c = 0; c < copies; ++c) {
            const float dx = static_cast<float>(c) * 2;
            for (const auto& p : {std::pair{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}})
                v.push_back({p.first + dx, p.second, 0, 0, 0, -1});
        }
        ASSERT_EQ(
            device->CreateVertexBuffer(static_cast<UINT>(v.size() * sizeof v[0]), 0,
                                       D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_MANAGED, &vb, nullptr),
            D3D_OK);
        void* data = nullptr;
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, v.data(), v.size() * sizeof v[0]);
        vb->Unlock();
        const std::uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
        const UINT size = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        ASSERT_EQ(
            device->CreateIndexBuffer(6 * size, 0, indexFormat, D3DPOOL_MANAGED, &ib, nullptr),
            D3D_OK);
        ib->Lock(0, 0, &data, 0);
        for (int i = 0; i < 6; ++i) {
            if (size == 4) {
                static_cast<std::uint32_t*>(data)[i] = indices[i];
            } else {
                static_cast<std::uint16_t*>(data)[i] = static_cast<std::uint16_t>(indices[i]);
            }
        }
        ib->Unlock();
        // Pixel-space projection: x, y in pixels (y down), camera space = world.
        D3DMATRIX p{};
        p._11 = 1 / 400.0f;
        p._22 = -1 / 300.0f;
        p._41 = -1;
        p._42 = 1;
        p._33 = 1;
        p._43 = 0.5f;
        p._44 = 1;
        device->SetTransform(D3DTS_PROJECTION, &p);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {0, 0, 1};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        device->SetStreamSource(0, vb, 0, sizeof(LitVertex));
        device->SetIndices(ib);
    }

    void TearDown() override {
        if (vb) vb->Release();
        if (ib) ib->Release();
        GlDeviceTest::TearDown();
    }

    // World matrix placing the unit quad at pixel (x, y) with the given size.
    void Place(float x, float y, float size) {
        D3DMATRIX w{};
        w._11 = size;
        w._22 = size;
        w._33 = 1;
        w._41 = x - 0.5f;
        w._42 = y - 0.5f;
        w._44 = 1;
        device->SetTransform(D3DTS_WORLD, &w);
    }

    void Colour(float r, float g, float b) {
        D3DMATERIAL9 m{};
        m.Diffuse = {r, g, b, 1};
        device->SetMaterial(&m);
    }

    std::uint64_t Draws() const { return platform::gl::AsGlDevice(device)->GlDrawCalls(); }

    // 20 x 10 small quads, each with its own world matrix and material; breakEach puts a state
    // change between draws so that nothing merges.
    void DrawGrid(bool breakEach) {
        ClearTo(0xFF000000);
        device->BeginScene();
        for (int i = 0; i < 200; ++i) {
            Place(static_cast<float>(20 + (i % 20) * 38), static_cast<float>(20 + (i / 20) * 55),
                  30);
            Colour(static_cast<float>(i % 7) / 6, static_cast<float>(i % 5) / 4,
                   static_cast<float>(i % 3) / 2);
            device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
            if (breakEach) device->SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(i));
            EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        }
        device->EndScene();
        Read();
    }

    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
};

TEST_F(DeviceTest, DrawsDifferingInWorldAndMaterialMergeWithTheSamePicture) {
    MakeQuad(D3DFMT_INDEX16);
    std::uint64_t before = Draws();
    DrawGrid(true);
    EXPECT_EQ(Draws() - before, 200u);
    const std::vector<std::uint8_t> oneByOne = frame;

    before = Draws();
    DrawGrid(false);
    EXPECT_EQ(Draws() - before, 1u) << "200 draws differing only in world and material";
    EXPECT_TRUE(frame == oneByOne) << "merged draws changed the picture";
    // Quad 8 (i % 7 = 1, i % 5 = 3, i % 3 = 2) sits at (324, 20).
    EXPECT_TRUE(RegionIs({326, 22, 352, 48}, {Byte(1 / 6.f), Byte(3 / 4.f), 255}, 1, "quad 8"));
}

// Draws of one scene are issued together at EndScene; each must still see the state it was
// recorded with, whether that state lives in the program or in the uniforms.
TEST_F(DeviceTest, EachDrawOfASceneKeepsItsOwnState) {
    MakeQuad(D3DFMT_INDEX16);
    struct Step {
        const char* label;
        DWORD ambient;
        BOOL lighting;
        Rgb expected;
    };
    const Step steps[] = {
        {"red ambient", 0xFFFF0000, TRUE, {255, 0, 0}},
        {"unlit between lit draws is white", 0xFFFF0000, FALSE, {255, 255, 255}},
        {"green ambient", 0xFF00FF00, TRUE, {0, 255, 0}},
        {"the same ambient set again", 0xFF00FF00, TRUE, {0, 255, 0}},
        {"grey ambient", 0xFF808080, TRUE, {128, 128, 128}},
    };
    D3DMATERIAL9 material{};
    material.Ambient = {1, 1, 1, 1};
    device->SetMaterial(&material);
    ClearTo(0xFF000000);
    device->BeginScene();
    for (int i = 0; i < 5; ++i) {
        Place(20.0f + static_cast<float>(i) * 150, 100, 100);
        device->SetRenderState(D3DRS_AMBIENT, steps[i].ambient);
        device->SetRenderState(D3DRS_LIGHTING, steps[i].lighting);
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    }
    device->EndScene();
    Read();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(RegionIs({25 + i * 150, 105, 115 + i * 150, 195}, steps[i].expected, 1,
                             steps[i].label));
}

TEST_F(DeviceTest, DrawsWhollyOutsideTheViewAreSkippedAndBorderlineOnesKept) {
    MakeQuad(D3DFMT_INDEX16);
    Colour(1, 1, 1);
    struct Placement {
        const char* label;
        float x, y;
        bool issued;
    };
    // The quad is 100 pixels wide; the frame is 800 x 600.
    const Placement placements[] = {{"left of the frame", -150, 100, false},
                                    {"right of the frame", 850, 100, false},
                                    {"below the frame", 100, 700, false},
                                    {"one pixel column inside on the right", 799, 100, true},
                                    {"one pixel row inside at the top", 100, -99, true}};
    for (const Placement& p : placements) {
        Place(p.x, p.y, 100);
        ClearTo(0xFF000000);
        const std::uint64_t before = Draws();
        device->BeginScene();
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        device->EndScene();
        EXPECT_EQ(Draws() - before, p.issued ? 1u : 0u) << p.label;
    }
    Read();
    EXPECT_TRUE(RegionIs({100, 0, 200, 1}, {255, 255, 255}, 1, "the top row of the last quad"));
}

TEST_F(DeviceTest, IndexSizesAndBaseVertex) {
    struct IndexCase {
        D3DFORMAT format;
        INT baseVertex;
        Rect drawn, empty;
    };
    // Copy 0 of the quad at x 0..1, copy 1 at 2..3 (times 100 pixels, from x = 100).
    const IndexCase cases[] = {
        {D3DFMT_INDEX16, 0, {105, 105, 195, 195}, {305, 105, 395, 195}},
        {D3DFMT_INDEX16, 4, {305, 105, 395, 195}, {105, 105, 195, 195}},
        {D3DFMT_INDEX32, 0, {105, 105, 195, 195}, {305, 105, 395, 195}},
        {D3DFMT_INDEX32, 4, {305, 105, 395, 195}, {105, 105, 195, 195}},
    };
    for (const IndexCase& c : cases) {
        const std::string label = std::string(c.format == D3DFMT_INDEX32 ? "32" : "16") +
                                  "-bit indices, base vertex " + std::to_string(c.baseVertex);
        if (vb) vb->Release();
        if (ib) ib->Release();
        vb = nullptr;
        ib = nullptr;
        MakeQuad(c.format, 2);
        Place(100, 100, 100);
        Colour(0, 1, 0);
        ClearTo(0xFF000000);
        device->BeginScene();
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.baseVertex, 0, 4, 0, 2),
                  D3D_OK)
            << label;
        device->EndScene();
        frame.clear();
        EXPECT_TRUE(RegionIs(c.drawn, {0, 255, 0}, 1, label + " drawn"));
        EXPECT_TRUE(RegionIs(c.empty, {0, 0, 0}, 0, label + " empty"));
    }
}

TEST_F(DeviceTest, DrawsOutsideTheirBuffersOrSceneAreRefused) {
    MakeQuad(D3DFMT_INDEX16);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL)
        << "outside BeginScene/EndScene";
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL)
        << "indices past the end";
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2), D3DERR_INVALIDCALL)
        << "vertices past the end";
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(99), 0, 1), D3DERR_INVALIDCALL);
    device->EndScene();
}

TEST_F(DeviceTest, BufferChangedMidSceneKeepsEarlierDraws) {
    MakeQuad(D3DFMT_INDEX16);
    Place(100, 100, 100);
    Colour(1, 0, 0);
    ClearTo(0xFF000000);
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    // Move the quad one unit right within the buffer: the first draw must stay where it was.
    LitVertex* v = nullptr;
    vb->Lock(0, 0, reinterpret_cast<void**>(&v), 0);
    for (int i = 0; i < 4; ++i) v[i].x += 2;
    vb->Unlock();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    device->EndScene();
    EXPECT_TRUE(RegionIs({105, 105, 195, 195}, {255, 0, 0}, 1, "draw before the change"));
    EXPECT_TRUE(RegionIs({305, 105, 395, 195}, {255, 0, 0}, 1, "draw after the change"));
    EXPECT_TRUE(RegionIs({205, 105, 295, 195}, {0, 0, 0}, 0, "between the two"));
}

TEST_F(DeviceTest, ResetRefusedWhileDefaultPoolResourcesLive) {
    IDirect3DVertexBuffer9* held = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_DEFAULT, &held, nullptr),
              D3D_OK);
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    params.Windowed = TRUE;
    params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    held->Release();
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    Read();
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
    // The reset device draws into its new back buffer.
    ClearTo(0xFF00FF00);
    frame.clear();
    EXPECT_TRUE(RegionIs({0, 0, 640, 480}, {0, 255, 0}, 0, "after Reset"));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(DeviceTest, WritesTheBackBufferAsPng) {
    ClearTo(0xFF000000);
    device->BeginScene();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    EXPECT_EQ(DrawRhwQuad(device, 0, 0, 400, 300, 0.5f, 0xFFFF8000), D3D_OK);
    device->EndScene();
    const char* path = "capture-test.png";
    ASSERT_EQ(platform::gl::WriteBackBufferPng(device, path), S_OK);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path)) << image.message;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(image.width, 800u);
    EXPECT_EQ(image.height, 600u);
    // Top-left quarter orange, the rest black: the file's first row is the picture's top.
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 128);
    const std::size_t bottomRight = (599 * 800 + 799) * 3;
    EXPECT_EQ(rgb[bottomRight], 0);
    std::remove(path);

    EXPECT_EQ(platform::gl::WriteBackBufferPng(device, "no-such-folder/x.png"), E_FAIL);
    platform::RecordingDevice* recording = platform::CreateRecordingDevice();
    EXPECT_EQ(platform::gl::WriteBackBufferPng(recording, path), D3DERR_INVALIDCALL);
    recording->Release();
}

TEST(Direct3DTest, ReportsTheDriverItFinds) {
    const long before = platform::LiveObjectCount();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    const std::string renderer = id.Description;
    const bool software = renderer.find("llvmpipe") != std::string::npos ||
                          renderer.find("softpipe") != std::string::npos;
    const D3DFORMAT x8 = D3DFMT_X8R8G8B8;
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, x8, x8, TRUE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, x8, x8, TRUE),
              software ? D3DERR_NOTAVAILABLE : D3D_OK)
        << renderer;
    EXPECT_EQ(d3d->CheckDeviceType(1, D3DDEVTYPE_REF, x8, x8, TRUE), D3DERR_INVALIDCALL);

    struct FormatQuery {
        const char* label;
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    };
    const FormatQuery queries[] = {
        {"blending on X8R8G8B8", D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, x8,
         D3D_OK},
        {"blending on A8R8G8B8", D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE,
         D3DFMT_A8R8G8B8, D3D_OK},
        {"blending on L8", D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, D3DFMT_L8,
         D3DERR_NOTAVAILABLE},
        {"DXT1 texture", 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3D_OK},
        {"R8G8B8 texture", 0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, D3DERR_NOTAVAILABLE},
        {"render-target texture", D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, x8, D3DERR_NOTAVAILABLE},
        {"D24S8 depth surface", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
    };
    for (const FormatQuery& q : queries)
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, x8, q.usage, q.type, q.format),
                  q.expected)
            << q.label;

    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(caps.AdapterOrdinal, 0u);
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    D3DDISPLAYMODE mode;
    EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_GT(mode.Width, 0u);

    // A device on a window of the caller's; HAL is refused where only software exists.
    SDL_Window* window =
        SDL_CreateWindow("t", 0, 0, 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    params.hDeviceWindow = reinterpret_cast<HWND>(window);
    IDirect3DDevice9* device = nullptr;
    if (software) {
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device),
                  D3DERR_NOTAVAILABLE);
        EXPECT_EQ(device, nullptr);
    }
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, 0, &params, &device), D3D_OK);
    EXPECT_EQ(params.BackBufferWidth, 320u) << "back buffer size from the window";
    EXPECT_EQ(params.BackBufferHeight, 240u);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1, 0), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3DCAPS9 deviceCaps;
    ASSERT_EQ(device->GetDeviceCaps(&deviceCaps), D3D_OK);
    EXPECT_EQ(deviceCaps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(device->Release(), 0u);
    SDL_DestroyWindow(window);
    EXPECT_EQ(d3d->Release(), 0u);
    EXPECT_EQ(platform::LiveObjectCount(), before);
}

}  // namespace
}  // namespace gltest
