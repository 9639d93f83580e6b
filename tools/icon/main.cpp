// veerbird-icon: the program's embedded icon as the PNG of the desktop entry.
//
//   veerbird-icon write FILE   writes the icon (64 x 64 RGBA) to FILE
//   veerbird-icon check FILE   exits 1 unless FILE holds exactly the embedded icon
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/framework/icon.h"
#include "platform/png/png_file.h"

namespace {

using platform::framework::kIconSize;

constexpr int kIconBytes = kIconSize * kIconSize * 4;

int Write(const char* path) {
    std::string error;
    if (!platform::WritePngFile(path, kIconSize, kIconSize, platform::framework::BirdIconPixels(),
                                platform::PngChannels::kRgba, error)) {
        std::fprintf(stderr, "veerbird-icon: cannot write %s: %s\n", path, error.c_str());
        return 1;
    }
    return 0;
}

int Check(const char* path) {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::string error;
    if (!platform::ReadPngFile(path, width, height, pixels, error)) {
        std::fprintf(stderr, "veerbird-icon: cannot read %s: %s\n", path, error.c_str());
        return 1;
    }
    const auto side = static_cast<std::uint32_t>(kIconSize);
    if (width != side || height != side) {
        std::fprintf(stderr, "veerbird-icon: %s is %ux%u, not %dx%d\n", path, width, height,
                     kIconSize, kIconSize);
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
