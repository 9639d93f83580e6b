// A JPEG is known by its start marker, also where the build decodes none (the browser's).
#include <algorithm>

#include "platform/d3dx9/texture/common_image_decoders.h"

namespace platform {
namespace {

// Bytes of a file one at a time, read a block at a time.
class Scanner {
  public:
    explicit Scanner(ByteSource& file) : file_(file) {}
    // The byte at i, or -1 past the end or when it cannot be read.
    int At(std::uint64_t i) {
        if (i >= file_.Size()) return -1;
        if (i < base_ || i >= base_ + have_) {
            base_ = i;
            have_ =
                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block_, file_.Size() - i));
            std::string error;
            if (!file_.Read(base_, have_, block_, &error)) {
                have_ = 0;
                return -1;
            }
        }
        return block_[i - base_];
    }

  private:
    ByteSource& file_;
    std::uint64_t base_ = 0;
    std::size_t have_ = 0;
    std::uint8_t block_[4096];
};

}  // namespace

std::int64_t JpegStart(ByteSource& file) {
    Scanner bytes(file);
    std::uint64_t at = 0;
    while (bytes.At(at) == 0xFF && bytes.At(at + 1) == 0xFF) ++at;
    return bytes.At(at) == 0xFF && bytes.At(at + 1) == 0xD8 ? static_cast<std::int64_t>(at) : -1;
}

}  // namespace platform
