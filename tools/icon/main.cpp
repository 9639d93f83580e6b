// veerbird-icon: the program's embedded icon as the PNG of the desktop entry.
//
//   veerbird-icon write FILE   writes the icon (64 x 64 RGBA) to FILE
//   veerbird-icon check FILE   exits 1 unless FILE holds exactly the embedded icon
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/framework/icon.h"

namespace {

using platform::framework::kIconSize;

constexpr int kIconBytes = kIconSize * kIconSize * 4;

png_image IconImage() {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kIconSize;
    image.height = kIconSize;
    image.format = PNG_FORMAT_RGBA;
    return image;
}

int Write(const char* path) {
    png_image image = IconImage();
    if (!png_image_write_to_file(&image, path, 0, platform::framework::BirdIconPixels(), 0,
                                 nullptr)) {
        std::fprintf(stderr, "veerbird-icon: cannot write %s: %s\n", path, image.message);
        return 1;
    }
    return 0;
}

int Check(const char* path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "veerbird-icon: cannot read %s: %s\n", path, image.message);
        return 1;
    }
    if (image.width != static_cast<png_uint_32>(kIconSize) ||
        image.height != static_cast<png_uint_32>(kIconSize)) {
        std::fprintf(stderr, "veerbird-icon: %s is %ux%u, not %dx%d\n", path, image.width,
                     image.height, kIconSize, kIconSize);
        png_image_free(&image);
        return 1;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(kIconBytes);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "veerbird-icon: cannot decode %s: %s\n", path, image.message);
        return 1;
    }
    const std::uint8_t* icon = platform::framework::BirdIconPixels();
    for (int i = 0; i < kIconBytes; ++i) {
        if (pixels[i] != icon[i]) {
            const int pixel = i / 4;
            std::fprintf(stderr,
                         "veerbird-icon: %s differs from the embedded icon at pixel (%d, %d); "
                         "regenerate it with: veerbird-icon write %s\n",
                         path, pixel % kIconSize, pixel / kIconSize, path);
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) return Write(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "check") == 0) return Check(argv[2]);
    std::fprintf(stderr, "usage: veerbird-icon write|check FILE\n");
    return 1;
}
