// The process entry: hands the command line to the framework and to wWinMain, then shuts the
// framework down (device released, objects counted) before the process ends.
#include <string>
#include <vector>

#include "platform/framework/dxut.h"
#include "platform/framework/entry.h"
#include "platform/framework/framework_host.h"

#ifdef _WIN32
#include "platform/framework/win32_console.h"
#include "platform/io/wide_text.h"

// mingw-w64's start-up calls wmain (with -municode) in a GUI program too, so the framework's
// start and shut-down wrap the program's wWinMain the same way on every platform.
int wmain(int argc, wchar_t** argv) {
    platform::framework::ConnectStandardStreams();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(platform::io::Utf8FromWide(argv[i]));
#else
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
    platform::framework::SetCommandLine(args);
    std::wstring commandLine = platform::framework::JoinCommandLine(args);
    const int code = wWinMain(nullptr, nullptr, &commandLine[0], SW_SHOWDEFAULT);
    DXUTShutdown();
    // Shut-down can still find objects left alive; that outranks a clean exit.
    return DXUTGetExitCode() == DXUT_EXIT_OBJECTS_ALIVE ? DXUT_EXIT_OBJECTS_ALIVE : code;
}
