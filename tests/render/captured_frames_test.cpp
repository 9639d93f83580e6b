// Frames the real program captured elsewhere (the Windows build under Wine on its Direct3D 9,
// the browser build in Chromium on WebGL 2) against the same reference pictures, by the same rule
// as the in-process test. Not part of CTest: tools/ci/windows.sh and tools/ci/web.sh run it on
// the folder their run captured into, named by VEERBIRD_CAPTURED_FRAMES; without that it skips.
// VEERBIRD_CAPTURED_BY=wine takes Wine's allowance for the play frame (below). Each frame's
// <name>-actual.png, -expected.png and -diff.png go to the working folder, for the record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/png/png_file.h"
#include "tests/render/frame_compare.h"

namespace {

const std::string kReferenceDir = std::string(VEERBIRD_SOURCE_DIR) + "/tests/render/reference";

// Wine's Direct3D 9 lights some vertices whose N.L is exactly 0 (the ammo's normals with x = 0,
// under the light along +x): its float rounding leaves a tiny positive N.L where ours leaves 0
// or less, and with the ammo's Power of 0 the specular term is a step, so such a vertex takes
// the full 0.6 x Specular. By the lighting rule (specular only where N.L > 0) ours is right.
// The play frame, full of ammo, gets this many more pixels for it; the title and result
// frames are held to the usual rule.
constexpr framecompare::Allowance kWineAmmoAllowance = {1200, 40};

bool CapturedByWine() {
    const char* by = std::getenv("VEERBIRD_CAPTURED_BY");
    return by != nullptr && std::string(by) == "wine";
}

void WritePictures(const char* name, const framecompare::Image& expected,
                   const framecompare::Image& actual) {
    const std::pair<const char*, framecompare::Image> pictures[] = {
        {"actual", actual}, {"expected", expected}, {"diff", DiffImage(expected, actual)}};
    for (const auto& [kind, image] : pictures) {
        std::string error;
        if (!platform::WritePngFile(std::string(name) + "-" + kind + ".png", image.width,
                                    image.height, image.rgba.data(), platform::PngChannels::kRgb,
                                    error))
            std::printf("%s: the %s picture is not written: %s\n", name, kind, error.c_str());
    }
}

class CapturedFramesTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CapturedFramesTest, MatchesTheReference) {
    const char* folder = std::getenv("VEERBIRD_CAPTURED_FRAMES");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "VEERBIRD_CAPTURED_FRAMES is not set";
    const char* name = GetParam();
    const std::string path = std::string(folder) + "/" + name + ".png";
    framecompare::Image actual;
    ASSERT_TRUE(framecompare::ReadPng(path, actual)) << "cannot read " << path;
    framecompare::Image expected;
    ASSERT_TRUE(framecompare::ReadPng(kReferenceDir + "/" + name + ".png", expected));
    if (expected.width == actual.width && expected.height == actual.height) {
        const framecompare::Difference d = framecompare::Measure(expected, actual);
        std::printf(
            "%s: largest channel difference %d; %ld pixels beyond the tolerance, at most "
            "%ld in one tile (at %u, %u)\n",
            name, d.largestChannel, d.differing, d.worstTile, d.worstTileX, d.worstTileY);
        WritePictures(name, expected, actual);
    }
    const bool wineAmmo = CapturedByWine() && std::string(name) == "play";
    EXPECT_TRUE(framecompare::MatchesReference(
        kReferenceDir, name, actual,
        wineAmmo ? kWineAmmoAllowance : framecompare::kRasteriserAllowance));
}

INSTANTIATE_TEST_SUITE_P(Frames, CapturedFramesTest, ::testing::Values("title", "play", "result"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
