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

// Reads a PNG as RGBA8; false when the file is missing or not a PNG.
bool ReadPng(const std::string& path, Image& image);

// The expected frame dimmed, with every pixel beyond the tolerance in full red; same sizes.
Image DiffImage(const Image& expected, const Image& actual);

// Compares actual with <referenceDir>/<name>.png. On a mismatch the frame, the reference and a
// diff are written to the working directory as <name>-actual.png, <name>-expected.png and
// <name>-diff.png, and the message names the first differing pixel.
::testing::AssertionResult MatchesReference(const std::string& referenceDir, const char* name,
                                            const Image& actual);

}  // namespace framecompare
