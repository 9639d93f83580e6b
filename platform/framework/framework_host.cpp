// The host's side: what main and the tests hand the framework before wWinMain runs.
#include "platform/framework/framework_host.h"

#include "platform/framework/framework_state.h"
#include "platform/io/wide_text.h"

namespace platform::framework {

void SetCommandLine(const std::vector<std::string>& args) {
    Instance().setup.commandLine = args;
}

void SetCommandLine(const wchar_t* commandLine) {
    Instance().setup.commandLine = SplitCommandLine(commandLine ? commandLine : L"");
}

std::wstring JoinCommandLine(const std::vector<std::string>& args) {
    std::wstring line;
    for (const std::string& arg : args) {
        if (!line.empty()) line += L' ';
        const bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        if (quote) line += L'"';
        line += platform::io::WideFromUtf8(arg);
        if (quote) line += L'"';
    }
    return line;
}

void SetDirect3DFactory(Direct3DFactory factory, void* context) {
    Instance().setup.factory = factory;
    Instance().setup.factoryContext = context;
}

long FrameMoveCount() {
    return Instance().loop.frameMoves;
}

bool PresentsPaced() {
    return Instance().loop.pacer.Pacing();
}

}  // namespace platform::framework
