#include "media/media_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "media/mesh_model.h"
#include "media/sky.h"
#include "media/x_file.h"

namespace media {

std::vector<MediaFile> MakeMediaFiles() {
    return {{"Bird.X", WriteXText(BuildBird())},
            {"Ammo.X", WriteXText(BuildAmmo())},
            {"Skies.dds", WriteSkyDds()}};
}

bool WriteFiles(const std::string& folder, const std::vector<MediaFile>& files,
                std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
        error = "cannot create " + folder + ": " + code.message();
        return false;
    }
    for (const MediaFile& file : files) {
        std::string path = (std::filesystem::path(folder) / file.name).string();
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        bool written =
            std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) == file.bytes.size();
        written = std::fclose(out) == 0 && written;
        if (!written) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace media
