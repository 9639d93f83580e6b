// The entry point: the game's callbacks on the framework.
#include "app/callbacks.h"
#include "app/start_up.h"
#include "platform/framework/entry.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previousInstance*/, LPWSTR /*commandLine*/,
                    int /*showCommand*/) {
    return RunGame(kGameCallbacks, nullptr);
}
