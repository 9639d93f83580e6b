#include "platform/framework/journaling.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/framework/device_lifecycle.h"
#include "platform/framework/errors.h"
#include "platform/framework/framework_state.h"
#include "platform/framework/game_watch.h"
#include "platform/framework/window_messages.h"
#include "platform/io/file_system.h"
#include "platform/io/media_search.h"
#include "platform/io/wide_text.h"
#include "platform/log/log.h"
#include "platform/win32/host.h"

namespace platform::framework {

namespace {

GameWatch*& Watch() {
    static GameWatch* watch = nullptr;
    return watch;
}

JournalState& Journaling() {
    return Instance().setup.journal;
}

std::string ProgramName() {
#if defined(__EMSCRIPTEN__)
    const char* build = "web";
#elif defined(_WIN32)
    const char* build = "windows";
#else
    const char* build = "linux";
#endif
    return std::string("Veerbird ") + VEERBIRD_VERSION + " " + build;
}

bool Refuse(const std::string& text) {
    Fail(DXUT_EXIT_CALLED_INCORRECTLY, DXUTERR_INVALIDCALL, text);
    return false;
}

// An output the run writes, opened now so that a bad path ends the run before it starts.
bool OpenOutput(const char* option, const std::string& path, std::unique_ptr<io::OutputFile>& out) {
    out = std::make_unique<io::OutputFile>();
    std::string error;
    if (out->Open(path, error)) return true;
    out.reset();  // never opened: nothing to close or report at the run's end
    return Refuse(std::string("Bad option -") + option + ":" + io::ExcerptPath(path) + ": " +
                  error);
}

// Writes text to an output; the first failure is said once, the output dropped, and the run
// ends with exit code 12.
void WriteOutput(std::unique_ptr<io::OutputFile>& out, const char* what, const std::string& path,
                 const std::string& text) {
    std::string error;
    if (!out || out->Write(text.data(), text.size(), error)) return;
    log::Error(std::string(what) + " " + io::ExcerptPath(path) + " not written: " + error);
    Instance().loop.captureFailed = true;
    out.reset();
}

void CloseOutput(std::unique_ptr<io::OutputFile>& out, const char* what, const std::string& path) {
    std::string error;
    if (!out || out->Close(error)) return;
    log::Error(std::string(what) + " " + io::ExcerptPath(path) + " not written: " + error);
    Instance().loop.captureFailed = true;
    out.reset();
}

// The replay left the game's path: the run ends, saying where.
bool Parted() {
    const JournalState& j = Journaling();
    Fail(DXUT_EXIT_CALLED_INCORRECTLY, DXUTERR_INVALIDCALL,
         "The replay " + j.player->journal().name + " parts from this game at " +
             j.player->Divergence() + ".");
    return false;
}

std::string CopyName() {
    const std::time_t now = std::time(nullptr);
    char stamp[32] = "run";
    if (const std::tm* local = std::localtime(&now))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", local);
    return std::string("best-") + stamp + ".replay";
}

// Keeps the best game (and the last, where the platform keeps it) where the platform keeps the
// player's files; sayWhere answers the player's key.
void KeepGames(bool best, bool last, bool sayWhere) {
    const JournalState& j = Journaling();
    std::string text, where, error;
    struct Copy {
        bool wanted;
        io::JournalRecorder::Which which;
        const char* kind;
    };
    for (const Copy& copy : {Copy{best, io::JournalRecorder::Which::kBest, "best"},
                             Copy{last, io::JournalRecorder::Which::kLast, "last"}}) {
        if (!copy.wanted) continue;
        if (!j.recorder->GameJournal(copy.which, text)) {
            if (sayWhere) log::Warn("No game of this run has ended yet: there is none to keep.");
            continue;
        }
        if (!PlatformBackend().KeepReplay(copy.kind, j.copyName, text, &where, &error)) {
            log::WarnOnce("replay folder", std::string("The ") + copy.kind +
                                               " game of this run was not kept: " + error);
        } else if (!where.empty()) {
            const std::string said = std::string("The ") + copy.kind + " game of this run is in " +
                                     io::ExcerptPath(where, 200) + ".";
            if (sayWhere) {
                log::Warn(said);
            } else {
                log::Note(said);
            }
        }
    }
}

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// The folder for the player's replays, made if missing: empty with the reason in error.
std::string ReplayFolder(std::string& error) {
#ifdef _WIN32
    // The wide form, so that a user folder named in any script is found.
    const wchar_t* base = _wgetenv(L"LOCALAPPDATA");
    if (base == nullptr || *base == L'\0') {
        error = "LOCALAPPDATA is not set";
        return "";
    }
    const std::string folder = io::Utf8FromWide(base) + "\\Veerbird\\Replays";
#else
    // XDG_DATA_HOME counts only as an absolute path; otherwise its default under HOME.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        error = "neither XDG_DATA_HOME nor HOME names a folder";
        return "";
    }
    const std::string folder = base + "/veerbird/replays";
#endif
    for (std::size_t at = folder.find(kSeparator, 1); at != std::string::npos;
         at = folder.find(kSeparator, at + 1))
        io::MakeFolderPath(folder.substr(0, at));
    io::MakeFolderPath(folder);
    io::FileStatus info{};
    if (io::StatPath(folder, info) != 0 || !S_ISDIR(info.st_mode)) {
        error = io::ExcerptPath(folder) + " cannot be made: " + std::strerror(errno);
        return "";
    }
    return folder;
}

}  // namespace

bool Backend::KeepReplay(const std::string& kind, const std::string& fileName,
                         const std::string& text, std::string* where, std::string* error) {
    where->clear();
    // The desktop keeps the best game of each run; the last one is played again at will.
    if (kind != "best") return true;
    const std::string folder = ReplayFolder(*error);
    if (folder.empty()) return false;
    const std::string path = folder + kSeparator + fileName;
    io::OutputFile out;
    std::string why;
    if (!out.Open(path, why) || !out.Write(text.data(), text.size(), why) || !out.Close(why)) {
        *error = io::ExcerptPath(path) + ": " + why;
        return false;
    }
    *where = path;
    return true;
}

void SetGameWatch(GameWatch* watch) {
    Watch() = watch;
}

bool StartJournaling() {
    Framework& f = Instance();
    const Options& o = f.setup.options;
    JournalState& j = f.setup.journal;
    if (!o.traceFile.empty() && Watch() == nullptr)
        return Refuse("Bad option -trace: this program has no rules to trace.");
    // The outputs open before the device is made, and the game's media are read only then.
    if (!o.recordFile.empty() || !o.traceFile.empty()) io::RememberGameMedia();
    if (!o.replayFile.empty()) {
        io::Journal journal;
        std::string error;
        if (!io::LoadJournal(o.replayFile, journal, error)) return Refuse(error);
        j.player = std::make_unique<io::JournalPlayer>(std::move(journal));
        j.player->Attach();
        // Frames count as the journal's, so that -capture and -trace name the run's frames.
        f.loop.frameMoves = j.player->FirstFrame();
    } else {
        const bool wholeRun = !o.recordFile.empty();
        if (wholeRun && !OpenOutput("record", o.recordFile, j.record)) return false;
        j.recorder = std::make_unique<io::JournalRecorder>(
            wholeRun ? io::JournalRecorder::Keep::kWholeRun : io::JournalRecorder::Keep::kGames,
            ProgramName());
        j.recorder->Attach();
        j.keepsGames = !wholeRun && !o.headless && !o.automation;
        j.copyName = CopyName();
    }
    if (!o.traceFile.empty() && !OpenOutput("trace", o.traceFile, j.trace)) return false;
    return true;
}

void JournalDeviceCreating() {
    JournalState& j = Journaling();
    if (j.recorder) j.recorder->Created();
    if (j.player) j.player->Begin(io::JournalPlayer::Phase::kCreated);
}

void JournalDeviceCreated() {
    if (Watch() != nullptr) Watch()->Created();
}

bool JournalBeforeMove() {
    JournalState& j = Journaling();
    if (!j.player) return true;
    for (;;) {
        const io::JournalPlayer::Phase next = j.player->Next();
        if (next == io::JournalPlayer::Phase::kCreated) {
            RecreateDevice();
            if (Instance().loop.quitting) return false;
        } else if (next == io::JournalPlayer::Phase::kRender) {
            // A repaint shows nothing new.
            j.player->SkipDrawing();
        } else {
            break;
        }
    }
    return j.player->Diverged() ? Parted() : true;
}

void JournalMove(long frame) {
    JournalState& j = Journaling();
    if (j.recorder) j.recorder->Move(frame);
    if (j.player) j.player->Begin(io::JournalPlayer::Phase::kMove);
}

void JournalMoved(long frame) {
    JournalState& j = Journaling();
    GameWatch* watch = Watch();
    if (watch == nullptr) return;
    const io::GameNews news = watch->Moved();
    if (j.recorder) {
        j.recorder->Moved(news);
        if (news.ended && j.keepsGames) KeepGames(j.recorder->LastIsBest(), true, false);
    }
    if (j.trace) {
        watch->TraceLine(frame, win32host::LastClockAnswer(), j.traceLine);
        WriteOutput(j.trace, "The trace", Instance().setup.options.traceFile, j.traceLine);
    }
}

bool JournalDrawsFrame() {
    JournalState& j = Journaling();
    return !j.player || j.player->Next() == io::JournalPlayer::Phase::kRender;
}

void JournalDrawing() {
    JournalState& j = Journaling();
    if (j.recorder) j.recorder->Render();
    if (j.player) j.player->Begin(io::JournalPlayer::Phase::kRender);
}

void JournalNotDrawn() {
    JournalState& j = Journaling();
    if (j.player) j.player->SkipDrawing();
}

void JournalFrameEnd() {
    Framework& f = Instance();
    JournalState& j = f.setup.journal;
    if (j.recorder) {
        j.recorder->EndFrame();
        // The file takes each frame as it ends (and writes in pieces of its own).
        std::string& unwritten = j.recorder->Unwritten();
        WriteOutput(j.record, "The replay journal", f.setup.options.recordFile, unwritten);
        unwritten.clear();
    }
    if (j.player) {
        j.player->EndFrame();
        if (j.player->Diverged()) {
            Parted();
        } else if (j.player->Next() == io::JournalPlayer::Phase::kJournalEnd) {
            log::Note("The replay ended with its last frame, " +
                      std::to_string(j.player->journal().lastFrame) + ".");
            CloseWindow();
        }
    }
}

bool Replaying() {
    return Journaling().player != nullptr;
}

void KeepBestGameNow() {
    const JournalState& j = Journaling();
    if (j.recorder && j.keepsGames) KeepGames(true, false, true);
}

void FinishJournaling() {
    Framework& f = Instance();
    JournalState& j = f.setup.journal;
    const Options& o = f.setup.options;
    if (j.recorder) {
        j.recorder->Detach();
        if (!o.recordFile.empty()) {
            WriteOutput(j.record, "The replay journal", o.recordFile,
                        j.recorder->Unwritten() + j.recorder->Ending());
            CloseOutput(j.record, "The replay journal", o.recordFile);
        } else {
            if (j.keepsGames) KeepGames(true, true, false);
            log::Note(
                log::Format("The replay journal kept %zu bytes of frames: the last game's "
                            "and the best's.",
                            j.recorder->KeptBytes()));
        }
    }
    CloseOutput(j.trace, "The trace", o.traceFile);
    if (j.player) j.player->Detach();
}

}  // namespace platform::framework
