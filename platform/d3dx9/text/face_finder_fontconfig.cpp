#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/d3dx9/text/face_finder.h"
#include "platform/io/input_file.h"
#include "platform/io/wide_text.h"
#include "platform/log/log.h"

namespace platform::d3dx {

namespace {

// The pattern of a request after fontconfig's substitutions, ready to match.
FcPattern* SubstitutedPattern(const char* family, int weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT,
                        weight < 100 ? FC_WEIGHT_REGULAR : FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// True when the matched face is the requested family or one that fontconfig binds to it
// strongly (a metric-compatible alias such as Liberation Sans for Arial), not a default.
bool IsRequestedFamily(FcPattern* request, FcPattern* match) {
    FcValue value;
    FcValueBinding binding;
    for (int i = 0;
         FcPatternGetWithBinding(request, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (binding == FcValueBindingWeak || value.type != FcTypeString) continue;
        FcChar8* name = nullptr;
        for (int j = 0; FcPatternGetString(match, FC_FAMILY, j, &name) == FcResultMatch; ++j) {
            if (FcStrCmpIgnoreCase(name, value.u.s) == 0) return true;
        }
    }
    return false;
}

std::string MatchedFamily(FcPattern* match) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) != FcResultMatch) return "?";
    return reinterpret_cast<const char*>(name);
}

// A configuration file is a few kilobytes; one far larger is not one.
constexpr std::uint64_t kConfigFileLimit = std::uint64_t{1} << 20;
// fontconfig reads its configuration and scans the font folders once per process: in
// milliseconds with its caches, a second or two without. Past this it is waiting for something
// that never ends, such as a named pipe called *.ttf in a font folder.
constexpr int kScanSeconds = 5;

// The file FONTCONFIG_FILE names, looked for where fontconfig looks: as it is when absolute,
// under the home folder for "~/", else in the FONTCONFIG_PATH folders and /etc/fonts. The first
// that exists, or the name itself.
std::string ConfigFileNamed(const std::string& name) {
    const char* home = std::getenv("HOME");
    if (name.compare(0, 2, "~/") == 0 && home) return home + name.substr(1);
    if (name.empty() || name[0] == '/') return name;
    std::vector<std::string> folders;
    if (const char* path = std::getenv("FONTCONFIG_PATH")) {
        std::stringstream list(path);
        for (std::string folder; std::getline(list, folder, ':');) {
            if (!folder.empty()) folders.push_back(folder);
        }
    }
    folders.push_back("/etc/fonts");
    for (const std::string& folder : folders) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), F_OK) == 0) return candidate;
    }
    return name;
}

// FcInit, run once per process on a thread of its own, so that a scan that never ends costs the
// game kScanSeconds once instead of everything. The thread is left behind if it hangs: it holds
// only fontconfig's own state, which nothing uses after that.
class FontconfigStart {
  public:
    // True once fontconfig has its configuration and fonts; false with the reason otherwise.
    bool Ready(std::string* why) {
        std::unique_lock<std::mutex> hold(shared_->lock);
        if (!started_) {
            started_ = true;
            if (!ConfigFileIsSane(&refused_)) return Fail(why, refused_);
            std::thread([shared = shared_] {
                const bool loaded = FcInit() != FcFalse;
                std::lock_guard<std::mutex> done(shared->lock);
                shared->finished = true;
                shared->loaded = loaded;
                shared->changed.notify_all();
            }).detach();
            // Only the first font waits; later ones take what the scan has reached by then.
            shared_->changed.wait_for(hold, std::chrono::seconds(kScanSeconds),
                                      [this] { return shared_->finished; });
        }
        if (!refused_.empty()) return Fail(why, refused_);
        if (!shared_->finished) {
            return Fail(why,
                        "fontconfig did not finish reading its configuration and font "
                        "folders in " +
                            std::to_string(kScanSeconds) + " s (a file there that never ends?)");
        }
        if (!shared_->loaded) return Fail(why, "fontconfig cannot load its configuration");
        return true;
    }

  private:
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        bool finished = false;
        bool loaded = false;
    };

    static bool Fail(std::string* why, const std::string& text) {
        *why = text;
        return false;
    }

    // fontconfig would read a pipe or a device named there until memory ran out.
    static bool ConfigFileIsSane(std::string* why) {
        const char* named = std::getenv("FONTCONFIG_FILE");
        if (!named || !*named) return true;
        const std::string file = ConfigFileNamed(named);
        std::string error;
        if (platform::io::CheckInputFile(file, kConfigFileLimit, error)) return true;
        *why = "FONTCONFIG_FILE " + platform::io::ExcerptPath(file) + " " + error;
        return false;
    }

    // Shared with the thread, which may outlive every font.
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    bool started_ = false;
    std::string refused_;
};

bool FontconfigReady(std::string* why) {
    static FontconfigStart start;
    return start.Ready(why);
}

// Where faces are looked for when fontconfig cannot be used: the folders fontconfig's own
// default configuration names, each with its subfolders, in a fixed order.
std::vector<std::string> FontFolders() {
    namespace fs = std::filesystem;
    constexpr std::size_t kMostFolders = 1000;
    std::vector<std::string> roots;
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) {
        roots.push_back(std::string(data) + "/fonts");
    } else if (home) {
        roots.push_back(std::string(home) + "/.local/share/fonts");
    }
    if (home) roots.push_back(std::string(home) + "/.fonts");
    roots.push_back("/usr/local/share/fonts");
    roots.push_back("/usr/share/fonts");
    std::vector<std::string> folders;
    for (const std::string& root : roots) {
        std::error_code failed;
        if (!fs::is_directory(root, failed)) continue;
        std::vector<std::string> found{root};
        for (fs::recursive_directory_iterator
                 it(root, fs::directory_options::skip_permission_denied, failed),
             end;
             !failed && it != end && found.size() < kMostFolders; it.increment(failed)) {
            std::error_code notFolder;
            if (it->is_directory(notFolder)) found.push_back(it->path().string());
        }
        std::sort(found.begin() + 1, found.end());
        folders.insert(folders.end(), found.begin(), found.end());
    }
    return folders;
}

class FontconfigFinder : public FaceFinder {
  public:
    explicit FontconfigFinder(const FontRequest& request) : request_(request) {}
    ~FontconfigFinder() override {
        if (pattern_) FcPatternDestroy(pattern_);
    }
    FontconfigFinder(const FontconfigFinder&) = delete;
    FontconfigFinder& operator=(const FontconfigFinder&) = delete;

    bool Main(FaceMatch* match, std::string* error) override {
        const bool named = !request_.family.empty();
        const char* family = named ? request_.family.c_str() : "sans-serif";
        pattern_ = SubstitutedPattern(family, request_.weight, request_.italic);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(nullptr, pattern_, &result);
        if (found && named && !IsRequestedFamily(pattern_, found)) {
            FcPatternDestroy(found);
            FcPatternDestroy(pattern_);
            pattern_ = SubstitutedPattern("sans-serif", request_.weight, request_.italic);
            found = FcFontMatch(nullptr, pattern_, &result);
            log::Warn(
                log::Format("D3DXCreateFontW: no face \"%s\"; using the default sans face \"%s\"",
                            platform::io::Excerpt(family).c_str(),
                            found ? platform::io::Excerpt(MatchedFamily(found)).c_str() : "?"));
        }
        if (!found) {
            *error = "fontconfig finds no font at all";
            return false;
        }
        const bool described = Describe(found, match);
        FcPatternDestroy(found);
        if (!described) *error = "fontconfig matched a face without a file";
        return described;
    }

    bool Fallback(char32_t c, FaceMatch* match) override {
        // Coverage outranks the family in fontconfig's sort, so this is the closest face to the
        // request among those that have the character.
        FcPattern* query = FcPatternDuplicate(pattern_);
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, c);
        FcPatternAddCharSet(query, FC_CHARSET, wanted);
        FcCharSetDestroy(wanted);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(nullptr, query, &result);
        FcPatternDestroy(query);
        FcCharSet* has = nullptr;
        const bool covered = found &&
                             FcPatternGetCharSet(found, FC_CHARSET, 0, &has) == FcResultMatch &&
                             FcCharSetHasChar(has, c) && Describe(found, match);
        if (found) FcPatternDestroy(found);
        return covered;
    }

  private:
    bool Describe(FcPattern* found, FaceMatch* match) const {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &file) != FcResultMatch) return false;
        match->file = reinterpret_cast<const char*>(file);
        match->index = 0;
        FcPatternGetInteger(found, FC_INDEX, 0, &match->index);
        match->family = MatchedFamily(found);
        FcBool embolden = FcFalse;
        match->embolden = FcPatternGetBool(found, FC_EMBOLDEN, 0, &embolden) == FcResultMatch &&
                          embolden != FcFalse;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        match->italicFace = slant != FC_SLANT_ROMAN;
        return true;
    }

    FontRequest request_;
    FcPattern* pattern_ = nullptr;  // the substituted request, reused for fallback matching
};

}  // namespace

std::unique_ptr<FaceFinder> FaceFinder::Create(const FontRequest& request, FT_Library library,
                                               std::string*) {
    std::string why;
    if (FontconfigReady(&why)) return std::make_unique<FontconfigFinder>(request);
    // Said once: every font of the process takes the same way.
    log::WarnOnce("fontconfig unusable",
                  "D3DXCreateFontW: " + why + "; looking for faces in the font folders without it");
    return MakeFolderFaceFinder(request, library, FontFolders());
}

}  // namespace platform::d3dx
