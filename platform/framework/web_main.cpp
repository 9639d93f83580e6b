// The page's entry: the command line from the page (Module.arguments), then wWinMain. The main
// loop runs on in the browser after the entry has returned; EndProgram closes the run, and the
// page's "play again" starts the next run in the same page.
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "platform/framework/dxut.h"
#include "platform/framework/entry.h"
#include "platform/framework/framework_host.h"
#include "platform/framework/web_input.h"
#include "platform/framework/web_page.h"
#include "platform/win32/host.h"
#include "platform/win32/win32.h"

// The page's side, in web/page.js.
EM_JS(void, PageError, (const char* text), { Module.veerbirdError(UTF8ToString(text)); });
EM_JS(void, PageTitle, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(int, PageStepping, (), { return Module.veerbirdStepsByHand ? 1 : 0; });
EM_JS(void, PageFrameShown, (), { Module.veerbirdFrameShown(); });
EM_JS(void, PageFullScreen, (int on), { Module.veerbirdFullScreen(on != 0); });
EM_JS(void, PageGamepad, (const char* name, int connected),
      { Module.veerbirdGamepad(UTF8ToString(name), connected != 0); });
EM_JS(void, PageEnded, (int code), { Module.veerbirdEnded(code); });
EM_JS(void, PageReplay, (const char* kind, const char* text), {
    if (Module.veerbirdReplay) Module.veerbirdReplay(UTF8ToString(kind), UTF8ToString(text));
});

namespace platform::framework {

void ShowPageError(const std::string& text) {
    PageError(text.c_str());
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

void TellPageFrameShown() {
    PageFrameShown();
}

void SetPageFullScreen(bool fullScreen) {
    PageFullScreen(fullScreen ? 1 : 0);
}

void TellPageGamepad(const std::string& name, bool connected) {
    PageGamepad(name.c_str(), connected ? 1 : 0);
}

void EndProgram() {
    const int code = DXUTGetExitCode();
    DXUTShutdown();
    // Shut-down can still find objects left alive; that outranks a clean exit.
    const int final = DXUTGetExitCode() == DXUT_EXIT_OBJECTS_ALIVE ? DXUT_EXIT_OBJECTS_ALIVE : code;
    PageEnded(final);
}

}  // namespace platform::framework

namespace {

// The page's arguments, kept for the runs after the first.
std::vector<std::string>& PageArguments() {
    static std::vector<std::string> args;
    return args;
}

void Run() {
    namespace framework = platform::framework;
    framework::SetCommandLine(PageArguments());
    std::wstring commandLine = framework::JoinCommandLine(PageArguments());
    wWinMain(nullptr, nullptr, &commandLine[0], SW_SHOWDEFAULT);
    // A run that ended before its loop (a refused option, no WebGL 2) is closed here.
    if (!framework::RunGoesOn()) framework::EndProgram();
}

}  // namespace

int main(int argc, char** argv) {
    PageArguments().assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    Run();
    return 0;
}

// The page's "play again": a run as a fresh page's, with the process's clock and rand as a
// fresh page has them. 0 while a run goes on.
extern "C" EMSCRIPTEN_KEEPALIVE int veerbird_play_again() {
    if (platform::framework::RunGoesOn()) return 0;
    win32host::RestartClock();
    win32host::ResetRand();
    Run();
    return 1;
}

// The page's test hook: the keys the player's input holds now, as TouchKeys bits. Not through
// GetAsyncKeyState, whose answers between frames would go into the run's replay journal (or,
// replaying, be taken from it).
extern "C" EMSCRIPTEN_KEEPALIVE int veerbird_held_keys() {
    namespace framework = platform::framework;
    struct Key {
        int vk;
        int bit;
    };
    static constexpr Key kKeys[] = {{VK_LEFT, framework::kTouchLeft},
                                    {VK_RIGHT, framework::kTouchRight},
                                    {VK_UP, framework::kTouchUp},
                                    {VK_DOWN, framework::kTouchDown},
                                    {VK_RETURN, framework::kTouchEnter}};
    int held = 0;
    for (const Key& key : kKeys)
        if (framework::InputHoldsKey(key.vk)) held |= key.bit;
    return held;
}
