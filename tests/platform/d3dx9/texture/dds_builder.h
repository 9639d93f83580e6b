// Builds small DDS files in memory for the loader's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace testing_support {

constexpr DWORD kPfAlphaPixels = 0x1;
constexpr DWORD kPfAlpha = 0x2;
constexpr DWORD kPfFourCC = 0x4;
constexpr DWORD kPfRgb = 0x40;
constexpr DWORD kPfLuminance = 0x20000;

struct DdsPixelFormat {
    DWORD flags;
    DWORD fourCC;
    DWORD bitCount;
    DWORD masks[4];  // red, green, blue, alpha
};

inline DdsPixelFormat FourCC(D3DFORMAT format) {
    return {kPfFourCC, static_cast<DWORD>(format), 0, {0, 0, 0, 0}};
}

// Header offsets (from the start of the file) that tests poke at.
constexpr std::size_t kOffsetSize = 4;
constexpr std::size_t kOffsetFlags = 8;
constexpr std::size_t kOffsetHeight = 12;
constexpr std::size_t kOffsetWidth = 16;
constexpr std::size_t kOffsetDepth = 24;
constexpr std::size_t kOffsetMipCount = 28;
constexpr std::size_t kOffsetPfSize = 76;
constexpr std::size_t kOffsetPfFlags = 80;
constexpr std::size_t kOffsetFourCC = 84;
constexpr std::size_t kOffsetCaps2 = 112;

inline void PutDword(std::vector<std::uint8_t>& bytes, std::size_t offset, DWORD value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A DDS file of the given size and pixel format; levels > 1 sets the mip count. The data is
// appended as given (all levels, tightly packed).
inline std::vector<std::uint8_t> MakeDds(UINT width, UINT height, UINT levels,
                                         const DdsPixelFormat& pf,
                                         const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes(128, 0);
    bytes[0] = 'D';
    bytes[1] = 'D';
    bytes[2] = 'S';
    bytes[3] = ' ';
    PutDword(bytes, kOffsetSize, 124);
    PutDword(bytes, kOffsetFlags, 0x1007 | (levels > 1 ? 0x20000 : 0));
    PutDword(bytes, kOffsetHeight, height);
    PutDword(bytes, kOffsetWidth, width);
    PutDword(bytes, kOffsetMipCount, levels);
    PutDword(bytes, kOffsetPfSize, 32);
    PutDword(bytes, kOffsetPfFlags, pf.flags);
    PutDword(bytes, kOffsetFourCC, pf.fourCC);
    PutDword(bytes, 88, pf.bitCount);
    for (int i = 0; i < 4; ++i) PutDword(bytes, 92 + 4 * i, pf.masks[i]);
    PutDword(bytes, 108, 0x1000 | (levels > 1 ? 0x400008 : 0));
    // resize + copy rather than insert: g++ 12 at -O3 warns falsely about insert here.
    const std::size_t header = bytes.size();
    bytes.resize(header + data.size());
    if (!data.empty()) std::memcpy(bytes.data() + header, data.data(), data.size());
    return bytes;
}

}  // namespace testing_support
