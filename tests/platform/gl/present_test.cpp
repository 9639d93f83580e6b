// Present into windows of every shape: the 800 x 600 back buffer scaled with its aspect kept,
// centred between black bars, and drawn straight into a window of its own size.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/placement.h"
#include "platform/d3d9/unknown.h"
#include "platform/gl/capture.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/offscreen.h"
#include "tests/platform/gl/gl_test_support.h"

namespace gltest {
namespace {

struct WindowCase {
    int width, height;
    Rect picture;  // where the back buffer lands, in window pixels
};

// Worked out by hand: 4:3 fitted into each window.
const WindowCase kWindows[] = {
    {800, 600, {0, 0, 800, 600}},        // 1:1
    {1024, 768, {0, 0, 1024, 768}},      // same aspect, larger
    {1280, 1024, {0, 32, 1280, 992}},    // 5:4: bars above and below
    {1920, 1080, {240, 0, 1680, 1080}},  // 16:9: bars left and right
    {640, 360, {80, 0, 560, 360}},       // smaller than the back buffer
    {600, 1000, {0, 275, 600, 725}},     // tall
};

// White with a red square in the back buffer's top-left 80 x 60 pixels, so that a picture
// turned over or mirrored shows.
void DrawMarkedFrame(IDirect3DDevice9* device) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    EXPECT_EQ(DrawRhwQuad(device, 0, 0, 80, 60, 0.5f, 0xFFFF0000), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
}

struct Window {
    std::vector<std::uint8_t> rgba;
    UINT width = 0, height = 0;
    Rgb At(int x, int y) const {
        const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        return {p[0], p[1], p[2]};
    }
};

// Every pixel of the window: black outside picture, white inside but for the marker, which
// covers the picture's top-left tenth; the pixels at the marker's scaled edge may be blends.
::testing::AssertionResult PictureAt(const Window& w, const Rect& picture) {
    const int markerRight = picture.x0 + (picture.x1 - picture.x0) / 10;
    const int markerBottom = picture.y0 + (picture.y1 - picture.y0) / 10;
    for (int y = 0; y < static_cast<int>(w.height); ++y) {
        for (int x = 0; x < static_cast<int>(w.width); ++x) {
            const Rgb p = w.At(x, y);
            const bool inside =
                x >= picture.x0 && x < picture.x1 && y >= picture.y0 && y < picture.y1;
            Rgb want{0, 0, 0};
            if (inside) {
                if (std::abs(x - markerRight) <= 1 || std::abs(y - markerBottom) <= 1) continue;
                want = x < markerRight && y < markerBottom ? Rgb{255, 0, 0} : Rgb{255, 255, 255};
            }
            if (p.r != want.r || p.g != want.g || p.b != want.b)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << p.r << " " << p.g << " " << p.b
                       << ", expected " << want.r << " " << want.g << " " << want.b;
        }
    }
    return ::testing::AssertionSuccess();
}

class PresentTest : public ::testing::Test {
  protected:
    void SetUp() override { liveBefore_ = platform::LiveObjectCount(); }
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        EXPECT_EQ(platform::LiveObjectCount(), liveBefore_) << "platform objects left alive";
    }
    SDL_Window* DeviceWindow() { return platform::gl::AsGlDevice(device)->Window(); }
    IDirect3DDevice9* device = nullptr;

  private:
    long liveBefore_ = 0;
};

TEST_F(PresentTest, BackBufferFitsEveryWindowCentredBetweenBlackBars) {
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        device = platform::gl::CreateOffscreenDevice(800, 600, static_cast<UINT>(c.width),
                                                     static_cast<UINT>(c.height));
        ASSERT_NE(device, nullptr);
        DrawMarkedFrame(device);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        Window w;
        ASSERT_EQ(platform::gl::ReadWindow(device, w.rgba, w.width, w.height), D3D_OK);
        ASSERT_EQ(w.width, static_cast<UINT>(c.width));
        ASSERT_EQ(w.height, static_cast<UINT>(c.height));
        EXPECT_TRUE(PictureAt(w, c.picture));
        // The back buffer itself keeps its size and its picture.
        std::vector<std::uint8_t> back;
        UINT bw = 0, bh = 0;
        ASSERT_EQ(platform::gl::ReadBackBuffer(device, back, bw, bh), D3D_OK);
        EXPECT_EQ(bw, 800u);
        EXPECT_EQ(bh, 600u);
        EXPECT_EQ(back[0], 255);
        EXPECT_EQ(back[1], 0);
        const std::size_t farCorner = (static_cast<std::size_t>(599) * 800 + 799) * 4;
        EXPECT_EQ(back[farCorner + 1], 255);
        EXPECT_EQ(device->Release(), 0u);
        device = nullptr;
    }
}

TEST(PlaceInWindow, RoundsTheScaledSideAndCentres) {
    const platform::Placement p = platform::PlaceInWindow(800, 600, 1001, 700);
    // 700 * 4 / 3 = 933.3: 933 wide, (1001 - 933) / 2 = 34 from the left.
    EXPECT_EQ(p.x, 34);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.width, 933);
    EXPECT_EQ(p.height, 700);
}

// The window changes size between frames without the device being told, as a player's
// resizing or the framework's full screen does.
TEST_F(PresentTest, WindowResizedInTheMiddleOfARun) {
    // The offscreen window's surface is made at its first size; later sizes stay within it.
    device = platform::gl::CreateOffscreenDevice(800, 600, 1920, 1080);
    ASSERT_NE(device, nullptr);
    SDL_Window* window = DeviceWindow();
    ASSERT_NE(window, nullptr);
    for (const WindowCase& c :
         {kWindows[3], kWindows[2], kWindows[5], kWindows[0], kWindows[4], kWindows[1]}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SDL_SetWindowSize(window, c.width, c.height);
        for (int frame = 0; frame < 2; ++frame) {
            DrawMarkedFrame(device);
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
        Window w;
        ASSERT_EQ(platform::gl::ReadWindow(device, w.rgba, w.width, w.height), D3D_OK);
        ASSERT_EQ(w.width, static_cast<UINT>(c.width));
        EXPECT_TRUE(PictureAt(w, c.picture));
    }
}

// At 1:1 a device not kept readable draws into the window itself; the picture must be the one
// the back buffer's own framebuffer gets, and keeping it readable again restores captures.
TEST_F(PresentTest, DirectToWindowAtOneToOneAndCapturesWhenKeptReadable) {
    device = platform::gl::CreateOffscreenDevice(800, 600);
    ASSERT_NE(device, nullptr);
    platform::gl::GlDevice* gl = platform::gl::AsGlDevice(device);
    ASSERT_TRUE(gl->Driver().software || !gl->Driver().renderer.empty());
    EXPECT_FALSE(gl->DrawsToWindow()) << "offscreen devices start readable";

    // A scene with culling, depth and a partial clear, where a turned-over picture would differ.
    auto scene = [&] {
        ASSERT_EQ(
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0),
            D3D_OK);
        const D3DRECT band{10, 20, 300, 90};
        ASSERT_EQ(device->Clear(1, &band, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        EXPECT_EQ(DrawRhwQuad(device, 100, 50, 400, 250, 0.3f, 0xFFFF0000), D3D_OK);
        EXPECT_EQ(DrawRhwQuad(device, 200, 100, 700, 500, 0.6f, 0xFF0000FF), D3D_OK);  // behind
        D3DVIEWPORT9 vp{500, 400, 200, 150, 0.0f, 1.0f};
        device->SetViewport(&vp);
        EXPECT_EQ(DrawRhwQuad(device, 500, 400, 560, 430, 0.1f, 0xFFFFFF00), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        vp = {0, 0, 800, 600, 0.0f, 1.0f};
        device->SetViewport(&vp);
    };
    scene();
    std::vector<std::uint8_t> readable;
    UINT w = 0, h = 0;
    ASSERT_EQ(platform::gl::ReadBackBuffer(device, readable, w, h), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    ASSERT_EQ(platform::gl::KeepBackBufferReadable(device, false), D3D_OK);
    if (!gl->DrawsToWindow())
        GTEST_SKIP() << "the window's depth buffer is not 24 bits: no direct drawing here";
    scene();
    std::vector<std::uint8_t> direct;
    ASSERT_EQ(platform::gl::ReadBackBuffer(device, direct, w, h), D3D_OK);
    EXPECT_TRUE(direct == readable) << "drawn into the window, the picture differs";
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<std::uint8_t> shown;
    ASSERT_EQ(platform::gl::ReadWindow(device, shown, w, h), D3D_OK);
    EXPECT_TRUE(shown == readable) << "the window shows another picture";

    // Kept readable again: the back buffer outlives Present, as captures need.
    ASSERT_EQ(platform::gl::KeepBackBufferReadable(device, true), D3D_OK);
    EXPECT_FALSE(gl->DrawsToWindow());
    scene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<std::uint8_t> captured;
    ASSERT_EQ(platform::gl::ReadBackBuffer(device, captured, w, h), D3D_OK);
    EXPECT_TRUE(captured == readable) << "the capture after Present differs";
}

}  // namespace
}  // namespace gltest
