// Where the game's media are found: the game opens "Bird.X", "Ammo.X" and "Skies.dds" by bare
// name, and the platform, where D3DX opens a file, looks for them in the working folder first (as
// the game always has), then beside the program, then in the installed data folder. The browser
// has its files packed in the page, in the working folder alone.
#pragma once

#include <string>
#include <vector>

namespace platform::io {

// One folder of the search: its path as messages show it and what it is to the player.
struct MediaFolder {
    std::string path;
    // Where it is to the player: "in the working folder", "beside the program", "in the
    // installed data folder".
    std::string role;
};

// The folders searched, in order: those of this program, or the ones a test set.
const std::vector<MediaFolder>& MediaFolders();
// A test's own folders instead of the program's; an empty list brings the program's back. A
// folder whose role is "in the working folder" is searched by bare name, as the program's is.
void SetMediaFoldersForTesting(std::vector<MediaFolder> folders);

// The file to open for name. For one of the game's media (kGameMedia, by bare name): the first
// folder that holds something of that name, and false with why (the folders searched) in *error
// when none does; the name is then remembered as missing. Any other name is opened as it is.
bool LocateMedia(const std::string& name, std::string* path, std::string* error);

// The game's media, where LocateMedia finds them now, count as read (input_file.h), so that an
// output opened before the game loads them (-record, -trace) is refused as an input is, and
// never empties one.
void RememberGameMedia();

// The game's media found missing since the last call, in kGameMedia's order, each once.
std::vector<std::string> TakeMissingMedia();

// "in the working folder (/home/p), beside the program (/opt/veerbird) or in the installed data
// folder (/usr/share/veerbird)", for messages.
std::string DescribeMediaFolders();

}  // namespace platform::io
