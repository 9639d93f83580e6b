// The ground texture: a sky seen from above, its mip chain, DXT1 compression and the DDS file.
//
// The halving and the DXT1 decode here are the generator's own, not the texture loader's: the
// media tests read what the loader made of Skies.dds with them, so a fault in the loader's
// decode cannot hide behind the same code on both sides, and the generator links no platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace media {

// 8-bit RGBA pixels, rows top to bottom.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    std::uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const std::uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
};

constexpr int SkySize = 512;
constexpr int SkyLevels = 10;  // 512 down to 1
constexpr int WhitePatch = 8;  // texels of pure white in the top-left corner of the top level

// Blue sky with soft clouds from tileable value noise, with the white patch stamped in.
Image MakeSky();

// The next level down: each texel the rounded mean of a 2 x 2 block.
Image HalveImage(const Image& image);

// The whole chain, top level first, each level made from the one above, the white patch
// stamped into every level where it still fills a whole 4 x 4 block.
std::vector<Image> MakeSkyLevels();

// DXT1 blocks of one level, rows of blocks top to bottom; levels under 4 x 4 fill one block
// by repeating their edge texels.
std::vector<std::uint8_t> CompressDxt1(const Image& image);

// Decodes DXT1 blocks back into an image (4-colour and 3-colour blocks alike).
Image DecodeDxt1(const std::uint8_t* blocks, int width, int height);

// The whole Skies.dds file: magic, header and every level's blocks.
std::string WriteSkyDds();

// Size of the DDS magic plus header, where the top level's blocks begin.
constexpr size_t DdsHeaderBytes = 4 + 124;

}  // namespace media
