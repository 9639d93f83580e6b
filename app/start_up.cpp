#include "app/start_up.h"

#include "render/layout.h"

int RunGame(const FrameworkCallbacks& callbacks, void* context) {
    RegisterCallbacks(callbacks, context);
    DXUTInit(true, true, nullptr, false);
    DXUTSetHotkeyHandling(true, true, true);
    DXUTSetCursorSettings(true, true);
    DXUTCreateWindow(L"Veerbird", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
    DXUTCreateDevice(true, kBackBufferWidth, kBackBufferHeight);
    DXUTMainLoop(nullptr);
    return DXUTGetExitCode();
}
