// veerbird-texinfo FILE [--png OUT] [--beyond-limits]: loads a texture as the game loads Skies.dds,
// on a device that draws nothing, and prints what was created; --png saves the file's top level as
// decoded; --beyond-limits lifts the game's limit on the sides to the loader's own, and says on
// stderr when the game would refuse the file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/tool_device.h"
#include "platform/d3dx9/texture/texture_loader.h"
#include "platform/io/game_media.h"
#include "platform/io/wide_text.h"
#include "platform/png/png_file.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: veerbird-texinfo FILE [--png OUT] [--beyond-limits]\n");
    return 2;
}

// The limit the game's own texture has: the same verdict as the game's.
platform::SideLimit GameLimit() {
    for (const platform::io::GameMediaFile& media : platform::io::kGameMedia)
        if (media.kind == platform::io::MediaKind::Texture)
            return platform::TextureLimitFor(media.name);
    return {};
}

// The JSON line; a report that did not reach its reader is a failure, even when only the flush
// notices.
int Report(IDirect3DTexture9* texture, const platform::TextureLoad& load) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    std::printf(
        "{\"format\":\"%s\",\"width\":%u,\"height\":%u,\"levels\":%lu,\"imageWidth\":%u,"
        "\"imageHeight\":%u}\n",
        platform::FormatName(desc.Format), desc.Width, desc.Height,
        static_cast<unsigned long>(texture->GetLevelCount()), load.imageWidth, load.imageHeight);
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
    bool beyondLimits = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0) {
            if (++i >= argc || pngPath) return Usage();
            pngPath = argv[i];
        } else if (std::strcmp(argv[i], "--beyond-limits") == 0) {
            beyondLimits = true;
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
    platform::TextureLoad load;
    if (!beyondLimits) load.limit = GameLimit();
    // The picture is written from the loader's own decoding, before the texture is made.
    bool pngWritten = false;
    std::string pngError;
    if (pngPath)
        load.topLevel = [&](const platform::RgbaImage& image) {
            pngWritten =
                platform::WritePngFile(pngPath, image.width, image.height, image.pixels.data(),
                                       platform::PngChannels::kRgba, pngError);
        };
    IDirect3DTexture9* texture = nullptr;
    int status = 1;
    if (SUCCEEDED(platform::CreateTextureFromFile(device, file, &texture, &load))) {
        // The verdict the game would give, as veerbird-meshinfo gives it.
        const platform::SideLimit game = GameLimit();
        if (beyondLimits && (load.imageWidth > game.pixels || load.imageHeight > game.pixels))
            std::fprintf(stderr,
                         "%s: %ux%u, over %u per side, %s; the game would refuse it (loaded for "
                         "--beyond-limits)\n",
                         platform::io::ExcerptPath(file).c_str(), load.imageWidth, load.imageHeight,
                         game.pixels, game.owner.c_str());
        if (pngPath && !pngWritten)
            std::fprintf(stderr, "veerbird-texinfo: cannot write %s: %s\n",
                         platform::io::ExcerptPath(pngPath).c_str(), pngError.c_str());
        else
            status = Report(texture, load);
        texture->Release();
    }
    device->Release();
    return status;
}
