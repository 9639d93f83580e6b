/*
 * Judges a rendered frame against a stored picture. MatchesReference loads the reference and
 * refuses a frame of another size, then Measure counts the pixels that are too far off, both over
 * the whole frame and per tile. The match holds when both counts stay within the allowance;
 * otherwise the frame, the reference and a diff are saved. Near decides for both Measure and
 * DiffImage, so the red pixels in the diff are exactly the ones counted. Both index the two images
 * with the same offsets, which is why the size check must come first.
 */
#include "tests/render/frame_compare.h"

#include <algorithm>
#include <cstdlib>

#include "platform/png/png_file.h"

namespace framecompare {
namespace {

// A channel may be off by this much, and a few pixels (0.05% of the frame) by more: edges of
// triangles may fall differently on another rasteriser. Such pixels are scattered along edges,
// while a missing projectile, a wrong digit or a misplaced glyph is a clump of them, so no tile
// may hold more than a few.
constexpr int kChannelTolerance = 8;
// Tiles lie on a fixed grid from the top-left corner, so a clump across a border is counted in
// parts: 9 pixels split 5 and 4 stay within a limit of 8 per tile.
constexpr UINT kTileSide = 16;

// Alpha is left out. The bytes are promoted to int before the subtraction, so it cannot wrap, and
// a difference of exactly 8 still passes.
bool Near(const std::uint8_t* a, const std::uint8_t* b) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(a[c] - b[c]) > kChannelTolerance) return false;
    }
    return true;
}

std::string Rgb(const std::uint8_t* p) {
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
           ")";
}

}  // namespace

Image DiffImage(const Image& expected, const Image& actual) {
    Image diff = expected;
    for (std::size_t i = 0; i < diff.rgba.size(); i += 4) {
        const bool same = Near(&expected.rgba[i], &actual.rgba[i]);
        for (int c = 0; c < 3; ++c) {
            // A quarter of the reference is at most 63, so the full red stands out. Alpha keeps
            // the reference's value from the copy.
            const int value = same ? expected.rgba[i + c] / 4 : (c == 0 ? 255 : 0);
            diff.rgba[i + c] = static_cast<std::uint8_t>(value);
        }
    }
    return diff;
}

namespace {

// Pictures of a failure: a file that cannot be written leaves the failure itself to tell.
void Save(const std::string& path, const Image& image) {
    std::string ignored;
    platform::WritePngFile(path, image.width, image.height, image.rgba.data(),
                           platform::PngChannels::kRgb, ignored);
}

}  // namespace

// 480000 / 2000 gives 240 pixels. The number is fixed and does not scale with the size of the
// frame compared.
const Allowance kRasteriserAllowance = {800 * 600 / 2000, 8};

Difference Measure(const Image& expected, const Image& actual) {
    Difference d;
    // Rounded up so that a partial tile at the edge has a counter: 600 rows make 38 rows of tiles,
    // the last only 8 pixels high.
    const UINT tilesAcross = (actual.width + kTileSide - 1) / kTileSide;
    std::vector<long> inTile(tilesAcross * ((actual.height + kTileSide - 1) / kTileSide), 0);
    std::size_t worstTile = 0;
    for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
        // Taken before the tolerance test, so differences that pass are reported too.
        for (int c = 0; c < 3; ++c)
            d.largestChannel =
                std::max(d.largestChannel, std::abs(expected.rgba[i + c] - actual.rgba[i + c]));
        if (Near(&expected.rgba[i], &actual.rgba[i])) continue;
        // Stays 0 when nothing differs, so first means something only if differing is above 0.
        if (d.differing++ == 0) d.first = i;
        const std::size_t x = i / 4 % actual.width, y = i / 4 / actual.width;
        // The division truncates before the multiplication: pixel (799, 599) of an 800-wide frame
        // falls in tile 37 * 50 + 49 = 1899.
        const std::size_t tile = y / kTileSide * tilesAcross + x / kTileSide;
        if (++inTile[tile] > inTile[worstTile]) worstTile = tile;
    }
    if (!inTile.empty()) d.worstTile = inTile[worstTile];
    d.worstTileX = static_cast<UINT>(worstTile % tilesAcross * kTileSide);
    d.worstTileY = static_cast<UINT>(worstTile / tilesAcross * kTileSide);
    return d;
}

bool ReadPng(const std::string& path, Image& image) {
    std::string error;
    return platform::ReadPngFile(path, image.width, image.height, image.rgba, error);
}

::testing::AssertionResult MatchesReference(const std::string& referenceDir, const char* name,
                                            const Image& actual, const Allowance& allowance) {
    const std::string path = referenceDir + "/" + name + ".png";
    Image expected;
    if (!ReadPng(path, expected)) {
        return ::testing::AssertionFailure()
               << "cannot read " << path << " (VEERBIRD_UPDATE_REFERENCES=1 writes it)";
    }
    const std::string saved = std::string(name) + "-actual.png";
    if (expected.width != actual.width || expected.height != actual.height) {
        Save(saved, actual);
        return ::testing::AssertionFailure()
               << name << ": " << actual.width << " x " << actual.height << ", reference "
               << expected.width << " x " << expected.height << "; frame saved as " << saved;
    }
    const Difference d = Measure(expected, actual);
    const long differing = d.differing;
    const std::size_t first = d.first;
    const long worst = d.worstTile;
    if (differing <= allowance.mostDiffering && worst <= allowance.mostInTile) {
        return ::testing::AssertionSuccess();
    }

    const Image diff = DiffImage(expected, actual);
    Save(saved, actual);
    Save(std::string(name) + "-expected.png", expected);
    Save(std::string(name) + "-diff.png", diff);
    const std::size_t pixel = first / 4;
    return ::testing::AssertionFailure()
           << name << ": " << differing << " pixels off by more than " << kChannelTolerance
           << " (at most " << allowance.mostDiffering << " may be), " << worst << " of them in the "
           << kTileSide << "-pixel tile at (" << d.worstTileX << ", " << d.worstTileY
           << ") (at most " << allowance.mostInTile << "); the first at (" << pixel % actual.width
           << ", " << pixel / actual.width << ") is " << Rgb(&actual.rgba[first]) << ", reference "
           << Rgb(&expected.rgba[first]) << "; see " << name
           << "-{actual,expected,diff}.png in the test's folder";
}

}  // namespace framecompare
