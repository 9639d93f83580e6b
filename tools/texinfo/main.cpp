// veerbird-texinfo FILE [--png OUT]: loads a texture as the game does, on a device that draws
// nothing, and prints what was created; --png saves the file's top level as decoded.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/tool_device.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/texture/image_decode.h"
#include "platform/io/input_file.h"
#include "platform/io/wide_text.h"
#include "platform/png/png_file.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: veerbird-texinfo FILE [--png OUT]\n");
    return 2;
}

// Everything after loading: the image's own size, the PNG, the JSON line.
int Report(IDirect3DTexture9* texture, const std::string& file, const char* pngPath) {
    std::vector<std::uint8_t> bytes;
    platform::RgbaImage image;
    std::string error;
    if (!platform::io::ReadInputFile(file, platform::kTextureFileLimit, bytes, error) ||
        !platform::DecodeImage(bytes.data(), bytes.size(), &image, &error)) {
        std::fprintf(stderr, "veerbird-texinfo: %s: %s\n", platform::io::ExcerptPath(file).c_str(),
                     error.c_str());
        return 1;
    }
    if (pngPath && !platform::WritePngFile(pngPath, image.width, image.height, image.pixels.data(),
                                           platform::PngChannels::kRgba, error)) {
        std::fprintf(stderr, "veerbird-texinfo: cannot write %s: %s\n",
                     platform::io::ExcerptPath(pngPath).c_str(), error.c_str());
        return 1;
    }
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    std::printf(
        "{\"format\":\"%s\",\"width\":%u,\"height\":%u,\"levels\":%lu,\"imageWidth\":%u,"
        "\"imageHeight\":%u}\n",
        platform::FormatName(desc.Format), desc.Width, desc.Height,
        static_cast<unsigned long>(texture->GetLevelCount()), image.width, image.height);
    // A report that did not reach its reader is a failure, even when only the flush notices.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "veerbird-texinfo: cannot write the report: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    const char* pngPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0) {
            if (++i >= argc || pngPath) return Usage();
            pngPath = argv[i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return Usage();
        } else if (!file) {
            file = argv[i];
        } else {
            return Usage();
        }
    }
    if (!file) return Usage();
    if (pngPath && std::strcmp(pngPath, "-") == 0) {
        std::fprintf(stderr,
                     "veerbird-texinfo: --png -: standard output carries the report; "
                     "name a file or a pipe\n");
        return 2;
    }

    std::string deviceError;
    IDirect3DDevice9* device = platform::CreateToolDevice(&deviceError);
    if (!device) {
        std::fprintf(stderr, "veerbird-texinfo: %s\n", deviceError.c_str());
        return 1;
    }
    IDirect3DTexture9* texture = nullptr;
    int status = 1;
    if (SUCCEEDED(D3DXCreateTextureFromFileW(device, platform::io::WideFromUtf8(file).c_str(),
                                             &texture))) {
        try {
            status = Report(texture, file, pngPath);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "veerbird-texinfo: %s: not enough memory to decode it again\n",
                         platform::io::ExcerptPath(file).c_str());
        }
        texture->Release();
    }
    device->Release();
    return status;
}
