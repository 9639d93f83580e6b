// Shared pieces of the GL device tests: an offscreen device per test, vertex helpers, and
// picture checks that save the frames and name the first wrong pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace gltest {

struct Rgb {
    int r, g, b;
};

struct Rect {
    int x0, y0, x1, y1;  // half-open
};

// An offscreen 800 x 600 device; the test fails if anything it made is left alive.
class GlDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Clears the back buffer to colour and depth 1.
    void ClearTo(D3DCOLOR colour);
    // Reads the frame; fails the test when it cannot.
    void Read();
    Rgb Pixel(int x, int y) const;
    // Every pixel of rect within tolerance of expected; on failure the frame and the expected
    // frame are saved as <label>-actual.png / <label>-expected.png.
    ::testing::AssertionResult RegionIs(const Rect& rect, Rgb expected, int tolerance,
                                        const std::string& label);

    IDirect3DDevice9* device = nullptr;
    std::vector<std::uint8_t> frame;
    UINT width = 0, height = 0;

  private:
    long liveBefore_ = 0;
};

struct RhwVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kRhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A pre-transformed quad covering pixels [x0, x1) x [y0, y1) under Direct3D's pixel centres,
// drawn as a two-triangle strip from user memory.
HRESULT DrawRhwQuad(IDirect3DDevice9* device, float x0, float y0, float x1, float y1, float z,
                    D3DCOLOR colour, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);

// Converts 0..1 to a byte the way the tests expect the pipeline to.
int Byte(float v);

}  // namespace gltest
