// The frame comparison's rule: scattered edge pixels and small channel errors pass, a clump or
// too many pixels fail, and a failure leaves pictures that show where.
#include "tests/render/frame_compare.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/gl/capture.h"
#include "platform/png/png_file.h"

namespace {

using framecompare::Image;

// At this size the default allowance of 240 is 0.05% of the frame, and there are 50 tiles across;
// the cases below rely on both.
constexpr UINT kWidth = 800;
constexpr UINT kHeight = 600;

// A gradient, so that comparing the wrong pixels with each other shows.
Image Reference() {
    Image image;
    image.width = kWidth;
    image.height = kHeight;
    image.rgba.resize(kWidth * kHeight * 4);
    for (UINT y = 0; y < kHeight; ++y) {
        for (UINT x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &image.rgba[(y * kWidth + x) * 4];
            // The casts wrap at 256, so x = 300 is stored as 44.
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x + y);
            p[3] = 255;
        }
    }
    return image;
}

// Points into the image's own bytes, so writes change the image, and the pointer is good only
// until rgba is resized. The coordinates are not checked.
std::uint8_t* At(Image& image, UINT x, UINT y) {
    return &image.rgba[(y * image.width + x) * 4];
}

// Moves one channel away from the reference by more than any tolerance.
void Spoil(Image& image, UINT x, UINT y, int channel = 0) {
    std::uint8_t& v = At(image, x, y)[channel];
    // The direction depends on the value so that the byte never wraps: 127 becomes 227 and 128
    // becomes 28, always exactly 100 away. Spoiling the same channel twice can undo it (32, 132,
    // 32), so callers pick distinct pixels.
    v = static_cast<std::uint8_t>(v < 128 ? v + 100 : v - 100);
}

// One spoiled pixel in each of the first count 16-pixel tiles.
void SpoilScattered(Image& image, int count) {
    // 50 tiles fill a row, so k = 240 lands at (645, 71), the first tile column beyond 39 in the
    // fifth row. The offsets 5 and 7 keep each pixel inside its tile.
    for (int k = 0; k < count; ++k) Spoil(image, k % 50 * 16 + 5, k / 50 * 16 + 7);
}

// count spoiled pixels in the tile at (32, 48).
void SpoilClump(Image& image, int count, int channel = 0) {
    // Rows of four keep a small clump within one tile: the ninth pixel is at (32, 50).
    for (int k = 0; k < count; ++k) Spoil(image, 32 + k % 4, 48 + k / 4, channel);
}

void AddToChannels(Image& image, int delta) {
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            const int v = image.rgba[i + c];
            // Subtracts where adding would pass 255, so each channel is off by exactly delta: with
            // 8, 250 becomes 242 instead of wrapping to 2.
            image.rgba[i + c] = static_cast<std::uint8_t>(v + delta <= 255 ? v + delta : v - delta);
        }
    }
}

// MatchesReference writes its pictures to the working directory, so each test runs inside a fresh
// temporary folder that also holds the reference, frame.png.
class FrameCompareTest : public ::testing::Test {
  protected:
    // The reference and the pictures of a failure live in a folder of their own.
    void SetUp() override {
        // Must come before the chdir, as TearDown returns to this folder.
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        // mkdtemp replaces the X's in place, so dir_ is a writable array and names the real folder
        // only from here on.
        ASSERT_NE(mkdtemp(dir_), nullptr);
        ASSERT_EQ(chdir(dir_), 0);
        const Image reference = Reference();
        std::string error;
        ASSERT_TRUE(platform::WritePngFile(std::string(dir_) + "/frame.png", kWidth, kHeight,
                                           reference.rgba.data(), platform::PngChannels::kRgb,
                                           error))
            << error;
    }

    void TearDown() override {
        // rmdir removes only an empty folder, so a test that leaves another file must add it here.
        // Removing one that was not written fails harmlessly.
        for (const char* file :
             {"frame.png", "frame-actual.png", "frame-expected.png", "frame-diff.png"}) {
            std::remove((std::string(dir_) + "/" + file).c_str());
        }
        EXPECT_EQ(chdir(cwd_), 0);
        rmdir(dir_);
    }

    // True only if the file also decodes as a PNG, so a broken picture counts as absent.
    bool Exists(const char* file) const {
        Image image;
        return framecompare::ReadPng(std::string(dir_) + "/" + file, image);
    }

    char dir_[32] = "/tmp/veerbird-compare-XXXXXX";

  private:
    char cwd_[4096] = {};
};

TEST_F(FrameCompareTest, ToleranceRule) {
    struct Case {
        const char* label;
        std::function<void(Image&)> change;
        bool matches;
        const char* message;  // part of the failure message
    };
    // Limits come in pairs, the last value that passes and the first that fails: 8 and 9 per
    // channel, 240 and 241 pixels, 8 and 9 in a tile. The scattered cases put one pixel in each
    // tile, so only the total can fail them; the clumps stay far below the total, so only the tile
    // limit can.
    const Case cases[] = {
        {"identical", [](Image&) {}, true, ""},
        {"every channel off by 8", [](Image& i) { AddToChannels(i, 8); }, true, ""},
        {"every channel off by 9", [](Image& i) { AddToChannels(i, 9); }, false,
         "480000 pixels off by more than 8"},
        {"alpha differs", [](Image& i) { At(i, 10, 10)[3] = 0; }, true, ""},
        {"240 scattered pixels", [](Image& i) { SpoilScattered(i, 240); }, true, ""},
        {"241 scattered pixels", [](Image& i) { SpoilScattered(i, 241); }, false,
         "241 pixels off by more than 8 (at most 240 may be), 1 of them"},
        {"8 in one tile", [](Image& i) { SpoilClump(i, 8); }, true, ""},
        {"9 in one tile", [](Image& i) { SpoilClump(i, 9); }, false,
         "9 of them in the 16-pixel tile at (32, 48) (at most 8)"},
        {"9 in one tile, green only", [](Image& i) { SpoilClump(i, 9, 1); }, false, "9 of them"},
        {"9 in one tile, blue only", [](Image& i) { SpoilClump(i, 9, 2); }, false, "9 of them"},
        {"bottom-right corner tile",
         [](Image& i) {
             // Columns 791 to 799 all lie in the last tile, which starts at 784; its row starts at
             // 592 and is cut short by the frame's edge.
             for (UINT k = 0; k < 9; ++k) Spoil(i, 799 - k, 599);
         },
         false, "tile at (784, 592)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Image actual = Reference();
        c.change(actual);
        const ::testing::AssertionResult result =
            framecompare::MatchesReference(dir_, "frame", actual);
        EXPECT_EQ(static_cast<bool>(result), c.matches) << result.message();
        // Matching cases give an empty string, which is found in any message, so this check bears
        // only on failures.
        EXPECT_NE(std::string(result.message()).find(c.message), std::string::npos)
            << result.message();
        EXPECT_EQ(Exists("frame-diff.png"), !c.matches) << "pictures written on success";
        // Cleared after each case, or a diff left by a failing one would make Exists true for the
        // next.
        std::remove("frame-actual.png");
        std::remove("frame-expected.png");
        std::remove("frame-diff.png");
    }
}

TEST_F(FrameCompareTest, FailureNamesTheFirstPixelAndLeavesPictures) {
    Image actual = Reference();
    // The first spoiled pixel is (32, 48), where the gradient holds (32, 48, 80); red goes from 32
    // to 132, as the message must say.
    SpoilClump(actual, 9);
    const ::testing::AssertionResult result = framecompare::MatchesReference(dir_, "frame", actual);
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message())
                  .find("the first at (32, 48) is (132, 48, 80), "
                        "reference (32, 48, 80)"),
              std::string::npos)
        << result.message();

    Image saved, expected, diff;
    ASSERT_TRUE(framecompare::ReadPng("frame-actual.png", saved));
    ASSERT_TRUE(framecompare::ReadPng("frame-expected.png", expected));
    ASSERT_TRUE(framecompare::ReadPng("frame-diff.png", diff));
    EXPECT_EQ(saved.rgba, actual.rgba);
    EXPECT_EQ(expected.rgba, Reference().rgba);
    // Differing pixels in full red, the rest the reference dimmed.
    EXPECT_EQ(std::vector<std::uint8_t>(At(diff, 32, 48), At(diff, 32, 48) + 3),
              (std::vector<std::uint8_t>{255, 0, 0}));
    // An untouched pixel: blue is 300 wrapped to 44, so the dimmed colour is (50, 25, 11).
    EXPECT_EQ(std::vector<std::uint8_t>(At(diff, 200, 100), At(diff, 200, 100) + 3),
              (std::vector<std::uint8_t>{200 / 4, 100 / 4, 300 % 256 / 4}));
}

TEST_F(FrameCompareTest, OtherSizeOrNoReferenceFails) {
    Image small;
    small.width = 400;
    small.height = 300;
    // The colour does not matter, as the size check returns before any pixel is compared.
    small.rgba.assign(400 * 300 * 4, 255);
    const ::testing::AssertionResult wrongSize =
        framecompare::MatchesReference(dir_, "frame", small);
    EXPECT_FALSE(wrongSize);
    EXPECT_NE(std::string(wrongSize.message()).find("400 x 300, reference 800 x 600"),
              std::string::npos)
        << wrongSize.message();
    // A size mismatch still saves the frame, but no diff, which needs equal sizes.
    EXPECT_TRUE(Exists("frame-actual.png"));

    // No absent.png was written, so this fails on reading the reference.
    const ::testing::AssertionResult missing =
        framecompare::MatchesReference(dir_, "absent", Reference());
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("cannot read"), std::string::npos)
        << missing.message();
}

}  // namespace
