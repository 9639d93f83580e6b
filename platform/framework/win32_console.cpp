#include "platform/framework/win32_console.h"

#include <cstdio>

#include "platform/win32/types.h"

namespace platform::framework {

namespace {

StandardOutput target = StandardOutput::kNowhere;

bool Usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void ConnectStandardStreams() {
    const bool outHanded = Usable(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool errHanded = Usable(GetStdHandle(STD_ERROR_HANDLE));
    target = outHanded ? StandardOutput::kHandedOver : StandardOutput::kNowhere;
    if ((outHanded && errHanded) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!errHanded) (void)std::freopen("CONOUT$", "w", stderr);
    if (!outHanded && std::freopen("CONOUT$", "w", stdout)) target = StandardOutput::kParentConsole;
}

StandardOutput StandardOutputTarget() {
    return target;
}

}  // namespace platform::framework
