// The process entry: hands the command line to the framework and to wWinMain, then shuts the
// framework down (device released, objects counted) before the process ends.
#include <string>
#include <vector>

#include "platform/framework/dxut.h"
#include "platform/framework/entry.h"
#include "platform/framework/framework_host.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    platform::framework::SetCommandLine(args);
    std::wstring commandLine = platform::framework::JoinCommandLine(args);
    const int code = wWinMain(nullptr, nullptr, &commandLine[0], SW_SHOWDEFAULT);
    DXUTShutdown();
    // Shut-down can still find objects left alive; that outranks a clean exit.
    return DXUTGetExitCode() == DXUT_EXIT_OBJECTS_ALIVE ? DXUT_EXIT_OBJECTS_ALIVE : code;
}
