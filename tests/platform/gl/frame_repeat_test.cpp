// Frames like the last: the device presents the picture again without drawing it, and draws
// again as soon as anything the picture depends on changes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gl/capture.h"
#include "platform/gl/frame_repeat.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/offscreen.h"
#include "tests/platform/gl/gl_test_support.h"

namespace gltest {
namespace {

class FrameRepeatTest : public GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(
            device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr),
            D3D_OK);
        Fill(0xFF0000FF);
    }
    void TearDown() override {
        if (device) device->SetTexture(0, nullptr);
        if (texture_) texture_->Release();
        GlDeviceTest::TearDown();
    }

    void Fill(std::uint32_t texel) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                         y * locked.Pitch);
            for (int x = 0; x < 4; ++x) row[x] = texel;
        }
        texture_->UnlockRect(0);
    }

    // The test's frame: a grey clear, a textured quad and an untextured one, as a game frame
    // clears and draws.
    void DrawFrame(D3DCOLOR clear = 0xFF404040) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0),
                  D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetTexture(0, texture_);
        EXPECT_EQ(DrawRhwQuad(device, 100, 100, 300, 300, 0.5f, 0xFFFFFFFF), D3D_OK);
        device->SetTexture(0, nullptr);
        EXPECT_EQ(DrawRhwQuad(device, 400, 100, 600, 300, 0.5f, 0xFF00FF00), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }

    // Presents; true when the device drew the frame rather than showing the last one again.
    bool Present() {
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        frame.clear();
        return !platform::gl::LastPresentRepeated(device);
    }

    std::uint64_t DrawCalls() { return platform::gl::AsGlDevice(device)->GlDrawCalls(); }

    IDirect3DTexture9* texture_ = nullptr;
};

TEST_F(FrameRepeatTest, TheSameFrameIsShownAgainWithoutDrawing) {
    DrawFrame();
    EXPECT_TRUE(Present()) << "the first frame";
    Read();
    const std::vector<std::uint8_t> first = frame;
    const std::uint64_t calls = DrawCalls();
    for (int i = 0; i < 5; ++i) {
        DrawFrame();
        EXPECT_FALSE(Present()) << "frame " << i;
    }
    EXPECT_EQ(DrawCalls(), calls) << "repeated frames drew";
    Read();
    EXPECT_TRUE(frame == first) << "the back buffer changed";
    EXPECT_TRUE(RegionIs({110, 110, 290, 290}, {0, 0, 255}, 0, "repeat-textured"));
    EXPECT_TRUE(RegionIs({410, 110, 590, 290}, {0, 255, 0}, 0, "repeat-plain"));
}

// Each change between two otherwise equal frames draws the second, which shows the change.
TEST_F(FrameRepeatTest, AnyChangeDrawsTheFrame) {
    struct Case {
        const char* label;
        std::function<void()> change;
        bool afterDrawing;  // between EndScene and Present, where the back-ends report it
        Rect region;
        Rgb expected;
    };
    const Case cases[] = {
        {"the texture locked and written",
         [this] { Fill(0xFFFF0000); },
         false,
         {110, 110, 290, 290},
         {255, 0, 0}},
        {"a render state",
         [this] { device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x1); },
         false,
         {410, 110, 590, 290},
         {0, 0x40, 0x40}},
        {"the window's content lost",
         [this] { platform::gl::WindowContentLost(device); },
         true,
         {110, 110, 290, 290},
         {0, 0, 255}},
        {"repeats turned off",
         [this] { platform::gl::RepeatUnchangedFrames(device, false); },
         false,
         {110, 110, 290, 290},
         {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        platform::gl::RepeatUnchangedFrames(device, true);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        Fill(0xFF0000FF);
        DrawFrame();
        Present();
        DrawFrame();
        ASSERT_FALSE(Present()) << "the frame before the change was drawn again";
        const std::uint64_t calls = DrawCalls();
        if (!c.afterDrawing) c.change();
        DrawFrame();
        if (c.afterDrawing) c.change();
        EXPECT_TRUE(Present());
        EXPECT_GT(DrawCalls(), calls);
        EXPECT_TRUE(RegionIs(c.region, c.expected, 0, c.label));
    }
}

// A frame that does not clear the whole back buffer's colour first may depend on what it held:
// blending onto it twice is not the same as once.
TEST_F(FrameRepeatTest, AFrameWithoutAWholeClearIsDrawn) {
    ClearTo(0xFF000000);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        EXPECT_EQ(DrawRhwQuad(device, 100, 100, 300, 300, 0.5f, 0xFF202020), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        EXPECT_TRUE(Present()) << "frame " << i;
        const int grey = 0x20 * i;
        EXPECT_TRUE(RegionIs({110, 110, 290, 290}, {grey, grey, grey}, 0, "accumulated"));
    }
}

// Written every frame with what it held, as the sprite writes its quads, a dynamic buffer does
// not stop a repeat; written with anything else, the frame is drawn with it.
TEST_F(FrameRepeatTest, ADynamicBufferRewrittenTheSameStillRepeats) {
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(
        device->CreateVertexBuffer(4 * sizeof(RhwVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                   kRhwFvf, D3DPOOL_DEFAULT, &vb, nullptr),
        D3D_OK);
    auto frameWith = [&](D3DCOLOR colour) {
        const RhwVertex quad[4] = {{99.5f, 99.5f, 0.5f, 1, colour, 0, 0},
                                   {299.5f, 99.5f, 0.5f, 1, colour, 1, 0},
                                   {99.5f, 299.5f, 0.5f, 1, colour, 0, 1},
                                   {299.5f, 299.5f, 0.5f, 1, colour, 1, 1}};
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
        std::memcpy(data, quad, sizeof quad);
        vb->Unlock();
        ClearTo(0xFF000000);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetFVF(kRhwFvf);
        device->SetStreamSource(0, vb, 0, sizeof(RhwVertex));
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    };
    frameWith(0xFFFF0000);
    EXPECT_TRUE(Present());
    frameWith(0xFFFF0000);
    EXPECT_FALSE(Present()) << "the same bytes written again";
    frameWith(0xFF00FF00);
    EXPECT_TRUE(Present()) << "other bytes written";
    EXPECT_TRUE(RegionIs({110, 110, 290, 290}, {0, 255, 0}, 0, "rewritten"));
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

// A window of another size gets the picture scaled anew.
TEST(FrameRepeatWindowTest, AResizedWindowIsDrawn) {
    const long liveBefore = platform::LiveObjectCount();
    IDirect3DDevice9* device = platform::gl::CreateOffscreenDevice(800, 600, 1024, 768);
    ASSERT_NE(device, nullptr);
    SDL_Window* window = platform::gl::AsGlDevice(device)->Window();
    auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
        device->BeginScene();
        device->EndScene();
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        return !platform::gl::LastPresentRepeated(device);
    };
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());
    SDL_SetWindowSize(window, 1024, 600);
    EXPECT_TRUE(frame()) << "resized";
    std::vector<std::uint8_t> rgba;
    UINT w = 0, h = 0;
    ASSERT_EQ(platform::gl::ReadWindow(device, rgba, w, h), D3D_OK);
    ASSERT_EQ(w, 1024u);
    // 800 x 600 fitted into 1024 x 600: bars of 112 pixels on the left and right.
    EXPECT_EQ(rgba[(300 * w + 50) * 4], 0) << "no bar on the left";
    EXPECT_EQ(rgba[(300 * w + 512) * 4], 255) << "no picture in the middle";
    EXPECT_FALSE(frame());
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(platform::LiveObjectCount(), liveBefore);
}

}  // namespace
}  // namespace gltest
