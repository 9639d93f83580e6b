// The program's own icon: the bird seen from above, gliding over a disc of sky.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::framework {

// The window's icon.
constexpr int kIconSize = 64;

// kIconSize x kIconSize pixels, rows top to bottom, each pixel R, G, B, A bytes.
const std::uint8_t* BirdIconPixels();

// The same picture drawn at size x size pixels (the desktop's icon sizes), in the same layout.
std::vector<std::uint8_t> DrawBirdIcon(int size);

}  // namespace platform::framework
