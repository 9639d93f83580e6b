// Whole frames against reference pictures, with the tolerance another rasteriser needs, for the
// in-process reference test and the real program's captures alike.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace framecompare {

struct Image {
    std::vector<std::uint8_t> rgba;  // top row first
    UINT width = 0;
    UINT height = 0;
};

// How far a frame of the same size is from its reference.
struct Difference {
    int largestChannel = 0;  // the largest difference of one channel anywhere
    long differing = 0;      // pixels with a channel beyond the tolerance
    long worstTile = 0;      // the most of those in one tile
    UINT worstTileX = 0;     // that tile's top-left corner
    UINT worstTileY = 0;
    std::size_t first = 0;  // byte offset of the first differing pixel
};
Difference Measure(const Image& expected, const Image& actual);

// Reads a PNG as RGBA8; false when the file is missing or not a PNG.
bool ReadPng(const std::string& path, Image& image);

// The expected frame dimmed, with every pixel beyond the tolerance in full red; same sizes.
Image DiffImage(const Image& expected, const Image& actual);

// How many pixels may differ by more than the channel tolerance, in the frame and in one tile.
struct Allowance {
    long mostDiffering;
    long mostInTile;
};
// The rule for another rasteriser: edges of triangles may fall differently.
extern const Allowance kRasteriserAllowance;

// Compares actual with <referenceDir>/<name>.png. On a mismatch the frame, the reference and a
// diff are written to the working directory as <name>-actual.png, <name>-expected.png and
// <name>-diff.png, and the message names the first differing pixel.
::testing::AssertionResult MatchesReference(const std::string& referenceDir, const char* name,
                                            const Image& actual,
                                            const Allowance& allowance = kRasteriserAllowance);

}  // namespace framecompare
