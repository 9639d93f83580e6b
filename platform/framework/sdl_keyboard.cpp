#include "platform/framework/sdl_input.h"

#include <SDL.h>

#include "platform/framework/win32_messages.h"

namespace platform::framework {

bool KeyboardHeld(int virtualKey) {
    int count = 0;
    const Uint8* held = SDL_GetKeyboardState(&count);
    auto down = [&](SDL_Scancode code) { return code < count && held[code] != 0; };
    switch (virtualKey) {
        case VK_RETURN:
            return down(SDL_SCANCODE_RETURN) || down(SDL_SCANCODE_KP_ENTER);
        case VK_ESCAPE:
            return down(SDL_SCANCODE_ESCAPE);
        case VK_LEFT:
            return down(SDL_SCANCODE_LEFT);
        case VK_RIGHT:
            return down(SDL_SCANCODE_RIGHT);
        case VK_UP:
            return down(SDL_SCANCODE_UP);
        case VK_DOWN:
            return down(SDL_SCANCODE_DOWN);
        case VK_SPACE:
            return down(SDL_SCANCODE_SPACE);
        case VK_SHIFT:
            return down(SDL_SCANCODE_LSHIFT) || down(SDL_SCANCODE_RSHIFT);
        case VK_CONTROL:
            return down(SDL_SCANCODE_LCTRL) || down(SDL_SCANCODE_RCTRL);
        case VK_MENU:
            return down(SDL_SCANCODE_LALT) || down(SDL_SCANCODE_RALT);
        default:
            return false;
    }
}

}  // namespace platform::framework
