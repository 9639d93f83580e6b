// The page's entry: the command line from the page (Module.arguments), then wWinMain. The main
// loop runs on in the browser after main has returned; EndProgram closes the run.
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "platform/framework/dxut.h"
#include "platform/framework/entry.h"
#include "platform/framework/framework_host.h"
#include "platform/framework/web_page.h"

// The page's side, in web/index.html.
EM_JS(void, PageMessage, (const char* text), { Module.veerbirdMessage(UTF8ToString(text)); });
EM_JS(void, PageTitle, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(int, PageStepping, (), { return Module.veerbirdStepsByHand ? 1 : 0; });
EM_JS(void, PageEnded, (int code), { Module.veerbirdEnded(code); });
EM_JS(void, PageReplay, (const char* kind, const char* text), {
    if (Module.veerbirdReplay) Module.veerbirdReplay(UTF8ToString(kind), UTF8ToString(text));
});

namespace platform::framework {

void ShowPageMessage(const std::string& text) {
    PageMessage(text.c_str());
}

void SetPageTitle(const std::string& title) {
    PageTitle(title.c_str());
}

bool PageStepsByHand() {
    return PageStepping() != 0;
}

void KeepReplayInPage(const std::string& kind, const std::string& text) {
    PageReplay(kind.c_str(), text.c_str());
}

void EndProgram() {
    const int code = DXUTGetExitCode();
    DXUTShutdown();
    // Shut-down can still find objects left alive; that outranks a clean exit.
    const int final = DXUTGetExitCode() == DXUT_EXIT_OBJECTS_ALIVE ? DXUT_EXIT_OBJECTS_ALIVE : code;
    PageEnded(final);
}

}  // namespace platform::framework

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    platform::framework::SetCommandLine(args);
    std::wstring commandLine = platform::framework::JoinCommandLine(args);
    // Returns only when the run ended before its loop (a refused option, no WebGL 2).
    wWinMain(nullptr, nullptr, &commandLine[0], SW_SHOWDEFAULT);
    platform::framework::EndProgram();
    return 0;
}
