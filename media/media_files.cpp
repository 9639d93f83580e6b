#include "media/media_files.h"

#include <filesystem>

#include "media/mesh_model.h"
#include "media/sky.h"
#include "media/x_file.h"
#include "platform/io/output_file.h"
#include "platform/io/wide_text.h"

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
        error = "cannot create " + platform::io::ExcerptPath(folder) + ": " + code.message();
        return false;
    }
    for (const MediaFile& file : files) {
        const std::string path = (std::filesystem::path(folder) / file.name).string();
        platform::io::OutputFile out;
        std::string why;
        if (!out.Open(path, why) || !out.Write(file.bytes.data(), file.bytes.size(), why) ||
            !out.Close(why)) {
            error = "cannot write " + platform::io::ExcerptPath(path) + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace media
