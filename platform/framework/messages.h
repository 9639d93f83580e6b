// SDL events as the window messages a Win32 program receives, with Win32-style parameters.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/framework/win32_messages.h"

namespace platform::framework {

struct WindowMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The virtual-key code of an SDL key, or 0 when it has none.
int VirtualKeyFromSdl(const SDL_Keysym& key);

// The messages one event becomes, in the order Windows sends them; none for events a Win32
// window would not hear about. windowWidth/Height are the client size after the event.
std::vector<WindowMessage> TranslateEvent(const SDL_Event& event, int windowWidth,
                                          int windowHeight);

}  // namespace platform::framework
