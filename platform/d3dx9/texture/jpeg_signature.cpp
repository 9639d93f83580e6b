// A JPEG is known by its start marker, also where the build decodes none (the browser's).
#include "platform/d3dx9/texture/common_image_decoders.h"
#include "platform/d3dx9/texture/image_decode.h"

namespace platform {

std::size_t JpegSoiOffset(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (at + 1 < size && data[at + 1] == 0xFF) ++at;
    return at;
}

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
    const std::size_t soi = JpegSoiOffset(data, size);
    return soi + 1 < size && data[soi] == 0xFF && data[soi + 1] == 0xD8;
}

}  // namespace platform
