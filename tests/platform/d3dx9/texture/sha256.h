// SHA-256 of a byte string, as lowercase hex: enough to compare decoded images with published
// digests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

std::string Sha256Hex(const std::uint8_t* data, std::size_t size);

}  // namespace testing_support
