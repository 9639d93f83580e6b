// SDL input as Win32 sees it: events as the window messages a Win32 program receives, with
// Win32-style parameters, and the keyboard's state by virtual key.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/framework/backend.h"

namespace platform::framework {

// The virtual-key code of an SDL key, or 0 when it has none.
int VirtualKeyFromSdl(const SDL_Keysym& key);

// The messages one event becomes, in the order Windows sends them; none for events a Win32
// window would not hear about. windowWidth/Height are the client size after the event.
std::vector<WindowMessage> TranslateEvent(const SDL_Event& event, int windowWidth,
                                          int windowHeight);

// Whether the key of virtualKey is held now, from SDL's keyboard state.
bool KeyboardHeld(int virtualKey);

}  // namespace platform::framework
