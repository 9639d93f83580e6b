// The three files the game loads, as bytes, and writing them to a folder.
#pragma once

#include <string>
#include <vector>

namespace media {

struct MediaFile {
    std::string name;
    std::string bytes;
};

// "Bird.X", "Ammo.X" and "Skies.dds", the same bytes on every run.
std::vector<MediaFile> MakeMediaFiles();

// Writes each file into `folder`, creating the folder if needed. On failure returns false with
// a one-line reason in `error`.
bool WriteFiles(const std::string& folder, const std::vector<MediaFile>& files, std::string& error);

}  // namespace media
