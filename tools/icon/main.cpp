// veerbird-icon: the program's icon, drawn as the window's is, at the desktop's icon sizes, as
// the hicolor theme's folders hold them (app/icons/hicolor, installed as they are).
//
//   veerbird-icon write DIR   writes DIR/NxN/apps/veerbird.png for each size
//   veerbird-icon check DIR   exits 1 unless each of those files holds exactly the drawn icon
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/icon.h"
#include "platform/png/png_file.h"

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

std::string PathFor(const std::string& dir, int size) {
    const std::string side = std::to_string(size);
    return dir + "/" + side + "x" + side + "/apps/veerbird.png";
}

int Write(const std::string& dir) {
    for (int size : kSizes) {
        const std::string path = PathFor(dir, size);
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        std::string error;
        const std::vector<std::uint8_t> pixels = platform::framework::DrawBirdIcon(size);
        if (!platform::WritePngFile(path, static_cast<std::uint32_t>(size),
                                    static_cast<std::uint32_t>(size), pixels.data(),
                                    platform::PngChannels::kRgba, error)) {
            std::fprintf(stderr, "veerbird-icon: cannot write %s: %s\n", path.c_str(),
                         error.c_str());
            return 1;
        }
    }
    return 0;
}

int Check(const std::string& dir) {
    for (int size : kSizes) {
        const std::string path = PathFor(dir, size);
        std::uint32_t width = 0, height = 0;
        std::vector<std::uint8_t> pixels;
        std::string error;
        if (!platform::ReadPngFile(path, width, height, pixels, error)) {
            std::fprintf(stderr, "veerbird-icon: cannot read %s: %s\n", path.c_str(),
                         error.c_str());
            return 1;
        }
        const auto side = static_cast<std::uint32_t>(size);
        if (width != side || height != side) {
            std::fprintf(stderr, "veerbird-icon: %s is %ux%u, not %dx%d\n", path.c_str(), width,
                         height, size, size);
            return 1;
        }
        const std::vector<std::uint8_t> icon = platform::framework::DrawBirdIcon(size);
        for (std::size_t i = 0; i < icon.size(); ++i) {
            if (pixels[i] != icon[i]) {
                const std::size_t pixel = i / 4;
                std::fprintf(stderr,
                             "veerbird-icon: %s differs from the drawn icon at pixel (%zu, %zu); "
                             "draw them again with: veerbird-icon write %s\n",
                             path.c_str(), pixel % side, pixel / side, dir.c_str());
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) return Write(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "check") == 0) return Check(argv[2]);
    std::fprintf(stderr, "usage: veerbird-icon write|check DIR\n");
    return 1;
}
