// The entry point: registers the callbacks, sets the framework up, opens the window and the
// device, and runs the main loop.
#include "app/callbacks.h"
#include "app/registration.h"
#include "platform/framework/entry.h"
#include "render/layout.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previousInstance*/, LPWSTR /*commandLine*/,
                    int /*showCommand*/) {
    RegisterCallbacks(kGameCallbacks, nullptr);

    // Failures here are reported by the framework and make the main loop return at once.
    DXUTInit(true, true, nullptr, false);
    DXUTSetHotkeyHandling(true, true, true);
    DXUTSetCursorSettings(true, true);
    DXUTCreateWindow(L"Veerbird", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
    DXUTCreateDevice(true, kBackBufferWidth, kBackBufferHeight);

    DXUTMainLoop(nullptr);
    return DXUTGetExitCode();
}
