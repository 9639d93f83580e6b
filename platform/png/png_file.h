// PNG files written by the platform and its tools: captures, previews, decoded textures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// How the 8-bit RGBA pixels given to WritePngFile are stored.
enum class PngChannels { kRgb, kRgba };

// Writes width x height RGBA pixels (rows top first, 4 bytes a pixel, tightly packed) as a PNG
// file, dropping alpha for kRgb, through io::OutputFile: a path it refuses is not written, every
// write and the close are checked, and the first failure stops the writing. False with a reason
// in error (naming no file); no partial regular file is left.
bool WritePngFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                  const std::uint8_t* rgba, PngChannels channels, std::string& error);

// Reads a PNG file of at most 8192 pixels a side as 8-bit RGBA, rows top first. False with a
// reason in error (naming no file) when it cannot be read or is not such a file.
bool ReadPngFile(const std::string& path, std::uint32_t& width, std::uint32_t& height,
                 std::vector<std::uint8_t>& rgba, std::string& error);

}  // namespace platform
