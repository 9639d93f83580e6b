#include "platform/d3dx9/text/face_finder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include FT_TRUETYPE_TABLES_H

#include "platform/io/wide_text.h"
#include "platform/log/log.h"

namespace platform::d3dx {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The families a request may take, best first: the name itself, then faces that keep its
// metrics (the Liberation faces are drawn to the widths of the Windows ones).
std::vector<std::string> Candidates(const std::string& family) {
    static const char* const kAliases[][2] = {
        {"arial", "liberation sans"},
        {"helvetica", "liberation sans"},
        {"times new roman", "liberation serif"},
        {"courier new", "liberation mono"},
    };
    std::vector<std::string> names{Lower(family)};
    for (const auto& alias : kAliases) {
        if (names[0] == alias[0]) names.push_back(alias[1]);
    }
    return names;
}

const std::vector<std::string>& DefaultSans() {
    static const std::vector<std::string> names{"liberation sans", "arial", "dejavu sans",
                                                "noto sans"};
    return names;
}

bool IsFontFile(const std::filesystem::path& path) {
    const std::string extension = Lower(path.extension().string());
    return extension == ".ttf" || extension == ".otf" || extension == ".ttc" || extension == ".otc";
}

struct ScannedFace {
    std::string file;
    int index = 0;
    std::string family;  // lower case, for matching
    std::string name;    // as the face spells it, for messages
    int weight = 400;
    bool italic = false;
    FT_Face face = nullptr;  // kept open to answer which characters it has
};

class FolderFinder : public FaceFinder {
  public:
    FolderFinder(const FontRequest& request, FT_Library library, std::vector<std::string> folders)
        : request_(request), library_(library), folders_(std::move(folders)) {}
    ~FolderFinder() override {
        for (ScannedFace& face : faces_) FT_Done_Face(face.face);
    }
    FolderFinder(const FolderFinder&) = delete;
    FolderFinder& operator=(const FolderFinder&) = delete;

    bool Main(FaceMatch* match, std::string* error) override {
        const bool named = !request_.family.empty();
        const ScannedFace* found = named ? Best(Candidates(request_.family)) : nullptr;
        if (!found) {
            found = Best(DefaultSans());
            if (!found && !faces_.empty()) found = &faces_.front();
            if (found && named) {
                log::Warn(log::Format(
                    "D3DXCreateFontW: no face \"%s\"; using the default sans face \"%s\"",
                    platform::io::Excerpt(request_.family).c_str(),
                    platform::io::Excerpt(found->name).c_str()));
            }
        }
        if (!found) {
            *error = "no font file in " + FolderList();
            return false;
        }
        mainFamily_ = found->family;
        Describe(*found, match);
        return true;
    }

    bool Fallback(char32_t c, FaceMatch* match) override {
        for (std::size_t folder = 0;; ++folder) {
            if (folder >= folderStart_.size() && !ScanNext()) return false;
            const ScannedFace* best = nullptr;
            int bestScore = 0;
            for (std::size_t i = folderStart_[folder]; i < FolderEnd(folder); ++i) {
                const ScannedFace& face = faces_[i];
                if (FT_Get_Char_Index(face.face, c) == 0) continue;
                const int score = Score(face) + (face.family == mainFamily_ ? 0 : 100000);
                if (!best || score < bestScore) {
                    best = &face;
                    bestScore = score;
                }
            }
            if (best) {
                Describe(*best, match);
                return true;
            }
        }
    }

  private:
    // Lower is closer to the request's weight and slant.
    int Score(const ScannedFace& face) const {
        const int wanted = WantedWeight();
        return std::abs(face.weight - wanted) + (face.italic == request_.italic ? 0 : 1000);
    }
    int WantedWeight() const { return request_.weight < 100 ? 400 : request_.weight; }

    // The closest face of the first name found, folder by folder, scanning only as far as needed.
    const ScannedFace* Best(const std::vector<std::string>& names) {
        for (std::size_t folder = 0;; ++folder) {
            if (folder >= folderStart_.size() && !ScanNext()) return nullptr;
            for (const std::string& name : names) {
                const ScannedFace* best = nullptr;
                for (std::size_t i = folderStart_[folder]; i < FolderEnd(folder); ++i) {
                    const ScannedFace& face = faces_[i];
                    if (face.family == name && (!best || Score(face) < Score(*best))) best = &face;
                }
                if (best) return best;
            }
        }
    }

    std::size_t FolderEnd(std::size_t folder) const {
        return folder + 1 < folderStart_.size() ? folderStart_[folder + 1] : faces_.size();
    }

    // Reads the next folder's faces, sorted by file name so that every run picks the same one.
    bool ScanNext() {
        if (folderStart_.size() >= folders_.size()) return false;
        const std::string& folder = folders_[folderStart_.size()];
        folderStart_.push_back(faces_.size());
        std::vector<std::filesystem::path> files;
        std::error_code failed;
        for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end;
             it.increment(failed)) {
            std::error_code notFile;
            if (it->is_regular_file(notFile) && IsFontFile(it->path())) files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& path : files) AddFile(path.string());
        return true;
    }

    void AddFile(const std::string& file) {
        long count = 1;
        for (long index = 0; index < count; ++index) {
            FT_Face face = nullptr;
            if (FT_New_Face(library_, file.c_str(), index, &face) != 0) {
                log::Note("ID3DXFont: FreeType cannot open " + platform::io::ExcerptPath(file) +
                          "; skipped");
                return;
            }
            count = face->num_faces;
            if (!FT_IS_SCALABLE(face) || !face->family_name) {
                FT_Done_Face(face);
                continue;
            }
            ScannedFace scanned;
            scanned.file = file;
            scanned.index = static_cast<int>(index);
            scanned.name = face->family_name;
            scanned.family = Lower(scanned.name);
            scanned.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            if (os2 && os2->version != 0xFFFF && os2->usWeightClass != 0) {
                scanned.weight = os2->usWeightClass;
            } else if (face->style_flags & FT_STYLE_FLAG_BOLD) {
                scanned.weight = 700;
            }
            scanned.face = face;
            faces_.push_back(std::move(scanned));
        }
    }

    void Describe(const ScannedFace& face, FaceMatch* match) const {
        match->file = face.file;
        match->index = face.index;
        match->family = face.name;
        match->embolden = WantedWeight() >= 600 && face.weight < 500;
        match->italicFace = face.italic;
    }

    // The first few folders; a whole tree of them would make a message of pages.
    std::string FolderList() const {
        constexpr std::size_t kShown = 3;
        std::string list;
        for (std::size_t i = 0; i < folders_.size() && i < kShown; ++i)
            list += (list.empty() ? "" : ", ") + platform::io::ExcerptPath(folders_[i]);
        if (folders_.size() > kShown)
            list += " and " + std::to_string(folders_.size() - kShown) + " more";
        return list.empty() ? "(no folder)" : list;
    }

    FontRequest request_;
    FT_Library library_;
    std::vector<std::string> folders_;
    std::vector<std::size_t> folderStart_;  // the first face of each folder scanned so far
    std::vector<ScannedFace> faces_;
    std::string mainFamily_;
};

}  // namespace

std::unique_ptr<FaceFinder> MakeFolderFaceFinder(const FontRequest& request, FT_Library library,
                                                 std::vector<std::string> folders) {
    return std::make_unique<FolderFinder>(request, library, std::move(folders));
}

}  // namespace platform::d3dx
