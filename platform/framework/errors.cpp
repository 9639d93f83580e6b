#include "platform/framework/errors.h"

#include <cstdio>

#include "platform/framework/framework_state.h"
#include "platform/framework/options.h"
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
    const Options& o = f.setup.options;
    const bool box =
        f.setup.showMessageBoxes && !o.noErrorMessageBoxes && !o.automation && DisplaySeen();
    if (box && PlatformBackend().ShowErrorBox(f.reporting.title, text)) return;
    log::Error(text);
}

}  // namespace platform::framework
