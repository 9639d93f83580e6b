// The browser build carries no JPEG decoder: the game's own textures are DDS, and the page's
// download stays small.
#include "platform/d3dx9/texture/common_image_decoders.h"

namespace platform {

bool DecodeJpeg(ByteSource& /*file*/, std::uint64_t /*start*/, const SideLimit& /*limit*/,
                RgbaImage* /*image*/, std::string* error) {
    *error = "a JPEG file, which the browser build does not decode (use DDS, PNG, BMP or TGA)";
    return false;
}

}  // namespace platform
