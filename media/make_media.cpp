// veerbird-make-media: writes the game's media files, or pictures of them to look at.
#include <cstdio>
#include <cstring>
#include <string>

#include "media/media_files.h"
#include "media/preview.h"
#include "platform/io/wide_text.h"

namespace {

const char Usage[] =
    "usage: veerbird-make-media [FOLDER]          write Bird.X, Ammo.X and Skies.dds "
    "(default: the current folder)\n"
    "       veerbird-make-media --preview FOLDER  write PNG pictures of them\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "veerbird-make-media: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = ".";
    bool preview = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--preview") == 0) {
        if (argc != 3) return Fail("--preview takes one folder");
        preview = true;
        first = 2;
    }
    if (argc > first + 1) return Fail("too many arguments (try --help)");
    if (argc == first + 1) {
        folder = argv[first];
        if (!preview && folder.size() > 1 && folder[0] == '-') {
            return Fail("unknown option " + platform::io::Excerpt(folder) + " (try --help)");
        }
    }

    std::string error;
    bool written = preview ? media::WritePreview(folder, error)
                           : media::WriteFiles(folder, media::MakeMediaFiles(), error);
    if (!written) return Fail(error);
    return 0;
}
