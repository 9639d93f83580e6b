#include "platform/framework/errors.h"

#include <cstdio>

#include "platform/framework/framework_state.h"
#include "platform/framework/options.h"
#include "platform/io/media_search.h"
#include "platform/io/wide_text.h"
#include "platform/log/log.h"

namespace platform::framework {

HRESULT Fail(int exitCode, HRESULT result, const std::string& text) {
    Framework& f = Instance();
    if (f.loop.exitCode == DXUT_EXIT_OK) f.loop.exitCode = exitCode;
    f.loop.failed = true;
    f.loop.quitting = true;
    f.reporting.pendingError = text;
    if (f.reporting.titleKnown) ReportPending();
    return result;
}

void ReportPending() {
    Framework& f = Instance();
    if (f.reporting.helpPending) {
        f.reporting.helpPending = false;
        PlatformBackend().ShowHelp(f.reporting.title, HelpText());
    }
    if (f.reporting.pendingError.empty()) return;
    std::string text;
    text.swap(f.reporting.pendingError);
    Report(text);
}

void Report(const std::string& text) {
    Framework& f = Instance();
    // A terminal that started the program hears of it too, box or not.
    log::Error(text);
    const Options& o = f.setup.options;
    if (f.setup.showMessageBoxes && !o.noErrorMessageBoxes && !o.automation && DisplaySeen())
        PlatformBackend().ShowErrorBox(f.reporting.title, text);
}

void ReportMissingMedia() {
    Framework& f = Instance();
    const std::vector<std::string> missing = io::TakeMissingMedia();
    if (missing.empty() || f.reporting.mediaReported) return;
    f.reporting.mediaReported = true;
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    std::string folders;
    for (const io::MediaFolder& folder : io::MediaFolders())
        folders += "  " + folder.role + ": " + io::ExcerptPath(folder.path, 4096) + "\n";
    Report("The game's media are missing: " + names + ".\nLooked for them\n" + folders +
           "The game runs without them: put them in one of these folders and start it again.");
}

}  // namespace platform::framework
