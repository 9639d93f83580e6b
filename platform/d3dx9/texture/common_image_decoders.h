// The decoders DecodeCommonImage chooses from, one per library. Each reads the file from its
// ByteSource as the library asks for it, reads the image's size from its header and checks it
// with CheckDecodedSize before it reserves any pixel memory, and refuses truncated data rather
// than padding it. Out of memory is thrown as std::bad_alloc, once the library's own state is
// freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3dx9/texture/image_decode.h"

namespace platform {

// Refuses a side outside 1..limit, or more pixels than `size` bytes of the format can describe
// at `pixelsPerByte` (the format's best case): a few bytes must not be able to ask for a huge
// image.
bool CheckDecodedSize(const char* format, std::uint64_t width, std::uint64_t height,
                      std::uint64_t size, std::uint64_t pixelsPerByte, const SideLimit& limit,
                      std::string* error);

// "damaged FORMAT data (reason)", the reason quoted safely: libraries' reasons carry file content.
std::string Damaged(const char* format, const char* reason);

bool DecodePng(ByteSource& file, const SideLimit& limit, RgbaImage* image, std::string* error);
// Where a JPEG's SOI marker starts, after any 0xFF fill (libjpeg wants it at the first byte), or
// -1 when the file does not open as a JPEG.
std::int64_t JpegStart(ByteSource& file);
bool DecodeJpeg(ByteSource& file, std::uint64_t start, const SideLimit& limit, RgbaImage* image,
                std::string* error);
// BMP when the data starts with "BM", else TGA (which has no signature); false with *error empty
// when the data is not a TGA either.
bool DecodeBmpOrTga(ByteSource& file, const SideLimit& limit, RgbaImage* image, std::string* error);

// Sizes image for width x height RGBA pixels.
void ReservePixels(RgbaImage* image, UINT width, UINT height);

}  // namespace platform
