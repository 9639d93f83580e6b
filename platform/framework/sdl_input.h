// SDL input as Win32 sees it: events as the window messages a Win32 program receives, with
// Win32-style parameters, and the keyboard's and gamepads' state by virtual key.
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

// True when window is on an X server with no window manager to make it full screen (a bare X
// session, a kiosk, Xvfb); false elsewhere, also off X11.
bool OnBareXServer(SDL_Window* window);

// The gamepads plugged in, through SDL's game controller interface (SDL_INIT_GAMECONTROLLER).
class SdlGamepads {
  public:
    // Opens a pad on SDL_CONTROLLERDEVICEADDED (also sent for those plugged in at start) and
    // closes it on SDL_CONTROLLERDEVICEREMOVED; other events change nothing.
    void HandleEvent(const SDL_Event& event);
    // Whether any open pad holds the key of virtualKey now.
    bool Held(int virtualKey) const;
    // Closes every pad; before SDL_Quit.
    void CloseAll();

  private:
    std::vector<SDL_GameController*> open_;
};

}  // namespace platform::framework
