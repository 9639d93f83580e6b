/*
 * Gives the GL device tests one offscreen device per test and checks what was drawn against exact
 * pixel values. A test clears, draws and then checks a region; pixels are copied from the back
 * buffer into frame, and the checks work on that copy, not on the device. The copy is not dropped
 * when something new is drawn, so a test that draws again has to call Read before its next check.
 * The live object count taken before the device exists is compared again after its release.
 */
#include "tests/platform/gl/gl_test_support.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/d3d9/unknown.h"
#include "platform/gl/capture.h"
#include "platform/gl/offscreen.h"
#include "platform/png/png_file.h"

namespace gltest {

void GlDeviceTest::SetUp() {
    // Counted before the device is made, so that the device and whatever it creates must be gone
    // again by TearDown.
    liveBefore_ = platform::LiveObjectCount();
    device = platform::gl::CreateOffscreenDevice(800, 600);
    ASSERT_NE(device, nullptr) << "no offscreen OpenGL 3.3 device";
}

void GlDeviceTest::TearDown() {
    // GoogleTest runs TearDown even when an assertion in SetUp failed, so device may still be null
    // here.
    if (device) {
        // A count above zero means the test still holds something that keeps the device alive.
        EXPECT_EQ(device->Release(), 0u);
    }
    EXPECT_EQ(platform::LiveObjectCount(), liveBefore_) << "platform objects left alive";
}

void GlDeviceTest::ClearTo(D3DCOLOR colour) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0),
              D3D_OK);
}

void GlDeviceTest::Read() {
    ASSERT_EQ(platform::gl::ReadBackBuffer(device, frame, width, height), D3D_OK);
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(width) * height * 4);
}

Rgb GlDeviceTest::Pixel(int x, int y) const {
    const std::uint8_t* p = frame.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult GlDeviceTest::RegionIs(const Rect& rect, Rgb expected, int tolerance,
                                                  const std::string& label) {
    // Reads only when no frame has been read yet; a later call checks the same copy again, which
    // lets several regions be checked for one read.
    if (frame.empty()) Read();
    for (int y = rect.y0; y < rect.y1; ++y) {
        for (int x = rect.x0; x < rect.x1; ++x) {
            const Rgb p = Pixel(x, y);
            if (std::abs(p.r - expected.r) <= tolerance &&
                std::abs(p.g - expected.g) <= tolerance && std::abs(p.b - expected.b) <= tolerance)
                continue;
            // The first wrong pixel ends the check. The expected picture is the actual frame with
            // rect painted over, so the two images differ only inside rect.
            std::vector<std::uint8_t> wanted = frame;
            for (int yy = rect.y0; yy < rect.y1; ++yy) {
                for (int xx = rect.x0; xx < rect.x1; ++xx) {
                    std::uint8_t* q =
                        wanted.data() + (static_cast<std::size_t>(yy) * width + xx) * 4;
                    q[0] = static_cast<std::uint8_t>(expected.r);
                    q[1] = static_cast<std::uint8_t>(expected.g);
                    q[2] = static_cast<std::uint8_t>(expected.b);
                }
            }
            // The label becomes a file name: "row 99 (XYZ)" turns into "row_99__XYZ_".
            std::string name = label;
            std::replace_if(
                name.begin(), name.end(),
                [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
            std::string ignored;  // the failure below is the news; a picture is a bonus
            platform::WritePngFile(name + "-actual.png", width, height, frame.data(),
                                   platform::PngChannels::kRgb, ignored);
            platform::WritePngFile(name + "-expected.png", width, height, wanted.data(),
                                   platform::PngChannels::kRgb, ignored);
            return ::testing::AssertionFailure()
                   << label << ": pixel (" << x << ", " << y << ") is (" << p.r << ", " << p.g
                   << ", " << p.b << "), expected (" << expected.r << ", " << expected.g << ", "
                   << expected.b << ") +-" << tolerance << "; frames saved as " << name
                   << "-actual.png and " << name << "-expected.png";
        }
    }
    // Also reached when rect is empty, since no pixel is then compared.
    return ::testing::AssertionSuccess();
}

HRESULT DrawRhwQuad(IDirect3DDevice9* device, float x0, float y0, float x1, float y1, float z,
                    D3DCOLOR colour, float u0, float v0, float u1, float v1) {
    // Edges half a pixel before the first and after the last covered pixel centre.
    const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
    // Strip order: top-left, top-right, bottom-left, bottom-right. For x0 = 100 and x1 = 110 the
    // edges lie at 99.5 and 109.5, which covers pixels 100 to 109. The rhw of 1 leaves texture
    // coordinates without perspective.
    const RhwVertex quad[4] = {{l, t, z, 1, colour, u0, v0},
                               {r, t, z, 1, colour, u1, v0},
                               {l, b, z, 1, colour, u0, v1},
                               {r, b, z, 1, colour, u1, v1}};
    device->SetFVF(kRhwFvf);
    return device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwVertex));
}

// Clamps first, then rounds to nearest with halves away from zero: 0.5 gives 127.5 and so 128,
// 0.25 gives 63.75 and so 64, and 1.5 gives 255.
int Byte(float v) {
    v = std::min(std::max(v, 0.0f), 1.0f);
    return static_cast<int>(std::lround(v * 255.0f));
}

}  // namespace gltest
