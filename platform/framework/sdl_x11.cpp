#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/framework/sdl_input.h"
#include "platform/framework/x11_window_manager.h"

namespace platform::framework {

bool OnBareXServer(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    return !WindowManagerAnnounced(info.info.x11.display);
}

}  // namespace platform::framework
