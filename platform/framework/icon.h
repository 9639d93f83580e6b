// The program's own icon: the bird seen from above, gliding over a disc of sky.
#pragma once

#include <cstdint>

namespace platform::framework {

constexpr int kIconSize = 64;

// kIconSize x kIconSize pixels, rows top to bottom, each pixel R, G, B, A bytes.
const std::uint8_t* BirdIconPixels();

}  // namespace platform::framework
