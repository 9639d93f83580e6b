#include "platform/io/media_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

#include "platform/io/file_system.h"
#include "platform/io/game_media.h"
#include "platform/io/input_file.h"
#include "platform/io/wide_text.h"

namespace platform::io {

namespace {

constexpr const char* kWorkingFolder = "in the working folder";

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/' || folder.back() == kSeparator) return folder + name;
    return folder + kSeparator + name;
}

std::string WorkingFolder() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? std::string(path) : std::string(".");
}

#ifdef VEERBIRD_DATA_FROM_PROGRAM
// folder/relative with "." and ".." taken out, as the player would write it.
std::string Resolve(const std::string& folder, const std::string& relative) {
    std::vector<std::string> parts;
    auto add = [&](const std::string& path) {
        std::size_t start = 0;
        while (start <= path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            const std::string part = path.substr(start, end - start);
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            start = end + 1;
        }
    };
    add(folder);
    add(relative);
    std::string path;
    for (const std::string& part : parts) path += "/" + part;
    return path.empty() ? "/" : path;
}
#endif

std::vector<MediaFolder> ProgramFolders() {
    std::vector<MediaFolder> folders = {{WorkingFolder(), kWorkingFolder}};
    const std::string program = ProgramFolder();
    if (program.empty()) return folders;
    folders.push_back({program, "beside the program"});
#ifdef VEERBIRD_DATA_FROM_PROGRAM
    const std::string data = Resolve(program, VEERBIRD_DATA_FROM_PROGRAM);
    if (data != program) folders.push_back({data, "in the installed data folder"});
#endif
    return folders;
}

struct Search {
    std::vector<MediaFolder> testFolders;
    std::vector<MediaFolder> programFolders;
    bool programFoldersKnown = false;
    bool missing[std::size(kGameMedia)] = {};
};

Search& TheSearch() {
    static Search search;
    return search;
}

bool Exists(const std::string& path) {
    FileStatus info{};
    return StatPath(path, info) == 0;
}

}  // namespace

const std::vector<MediaFolder>& MediaFolders() {
    Search& s = TheSearch();
    if (!s.testFolders.empty()) return s.testFolders;
    // The working folder as it is at the first search: the game loads its media at start.
    if (!s.programFoldersKnown) {
        s.programFolders = ProgramFolders();
        s.programFoldersKnown = true;
    }
    return s.programFolders;
}

void SetMediaFoldersForTesting(std::vector<MediaFolder> folders) {
    TheSearch().testFolders = std::move(folders);
}

namespace {

// The first folder's file of that name, as the game would open it; false when none has one.
bool Find(const std::string& name, std::string& path) {
    for (const MediaFolder& folder : MediaFolders()) {
        // The working folder by bare name, exactly as the game asks.
        const std::string candidate =
            folder.role == kWorkingFolder ? name : Join(folder.path, name);
        if (Exists(candidate)) {
            path = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace

bool LocateMedia(const std::string& name, std::string* path, std::string* error) {
    *path = name;
    const GameMediaFile* media = FindGameMedia(name.c_str());
    if (!media) return true;
    if (Find(name, *path)) return true;
    TheSearch().missing[media - kGameMedia] = true;
    *error = "not found " + DescribeMediaFolders();
    return false;
}

void RememberGameMedia() {
    for (const GameMediaFile& media : kGameMedia) {
        std::string path, error;
        InputFile file;
        // Opening is remembering; one that cannot be opened is the loader's to report.
        if (Find(media.name, path)) file.Open(path, UINT64_MAX, error);
    }
}

std::vector<std::string> TakeMissingMedia() {
    std::vector<std::string> names;
    Search& s = TheSearch();
    for (std::size_t i = 0; i < std::size(kGameMedia); ++i) {
        if (s.missing[i]) names.push_back(kGameMedia[i].name);
        s.missing[i] = false;
    }
    return names;
}

std::string DescribeMediaFolders() {
    const std::vector<MediaFolder>& folders = MediaFolders();
    std::string text;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (i > 0) text += i + 1 == folders.size() ? " or " : ", ";
        text += folders[i].role + " (" + ExcerptPath(folders[i].path, 4096) + ")";
    }
    return text;
}

}  // namespace platform::io
