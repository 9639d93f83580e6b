// The browser's captures of the reference script against the desktop's reference frames, by
// the desktop's rule (tests/render/frame_compare.h), with the largest channel difference and
// the busiest tile printed for the record. tools/ci/web.sh runs it on the browser's pictures:
//   veerbird-web-frames-check FRAMES_DIR
// Each frame's <name>-actual.png, -expected.png and -diff.png go to the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/png/png_file.h"
#include "tests/render/frame_compare.h"

namespace {

const char* framesDir = nullptr;

// The same tolerance and tile as the rule; only for the figures printed.
constexpr int kChannelTolerance = 8;
constexpr UINT kTileSide = 16;

void PrintFigures(const char* name, const framecompare::Image& actual,
                  const framecompare::Image& expected) {
    if (actual.width != expected.width || actual.height != expected.height) return;
    int largest = 0;
    long beyond = 0;
    const UINT across = (actual.width + kTileSide - 1) / kTileSide;
    std::vector<long> tiles(across * ((actual.height + kTileSide - 1) / kTileSide), 0);
    for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
        int pixel = 0;
        for (int c = 0; c < 3; ++c)
            pixel = std::max(pixel, std::abs(actual.rgba[i + c] - expected.rgba[i + c]));
        largest = std::max(largest, pixel);
        if (pixel <= kChannelTolerance) continue;
        ++beyond;
        const std::size_t x = i / 4 % actual.width, y = i / 4 / actual.width;
        ++tiles[y / kTileSide * across + x / kTileSide];
    }
    const auto worst = std::max_element(tiles.begin(), tiles.end());
    const std::size_t tile = static_cast<std::size_t>(worst - tiles.begin());
    std::printf(
        "%s: largest channel difference %d, %ld pixels beyond %d, worst tile (%zu, %zu) "
        "with %ld\n",
        name, largest, beyond, kChannelTolerance, tile % across * kTileSide,
        tile / across * kTileSide, *worst);
}

class WebFrames : public ::testing::TestWithParam<const char*> {};

TEST_P(WebFrames, MatchReference) {
    const char* name = GetParam();
    framecompare::Image actual, expected;
    const std::string path = std::string(framesDir) + "/" + name + ".png";
    ASSERT_TRUE(framecompare::ReadPng(path, actual)) << "cannot read " << path;
    const std::string reference = VEERBIRD_SOURCE_DIR "/tests/render/reference";
    if (framecompare::ReadPng(reference + "/" + name + ".png", expected) &&
        expected.width == actual.width && expected.height == actual.height) {
        PrintFigures(name, actual, expected);
        const std::pair<const char*, framecompare::Image> pictures[] = {
            {"actual", actual}, {"expected", expected}, {"diff", DiffImage(expected, actual)}};
        for (const auto& [kind, image] : pictures) {
            std::string error;
            platform::WritePngFile(std::string(name) + "-" + kind + ".png", image.width,
                                   image.height, image.rgba.data(), platform::PngChannels::kRgb,
                                   error);
        }
    }
    EXPECT_TRUE(framecompare::MatchesReference(reference, name, actual));
}

INSTANTIATE_TEST_SUITE_P(Captures, WebFrames, ::testing::Values("title", "play", "result"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: veerbird-web-frames-check FRAMES_DIR\n");
        return 1;
    }
    framesDir = argv[1];
    return RUN_ALL_TESTS();
}
