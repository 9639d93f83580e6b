// The GL device's window system on the desktop: SDL's GL windows and contexts.
#include <SDL.h>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/window.h"
#include "platform/log/log.h"

namespace platform::gl {

void SetContextAttributes() {
    // Mesa's llvmpipe starts one rendering thread per core, and at 60 Hz they spend more time
    // waking and spinning than the frame's millisecond of rasterizing. Read when the driver
    // loads, so it must be set before the first window or context.
    if (!SDL_getenv("LP_NUM_THREADS")) SDL_setenv("LP_NUM_THREADS", "4", 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // The window's depth buffer as deep as the back buffer's, so that a window of the back
    // buffer's size can be drawn into directly; asked before the window is made.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

bool ProbeDriver(DriverInfo* driver) {
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SetContextAttributes();
    SDL_Window* window =
        SDL_CreateWindow("veerbird probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        log::Error(
            log::Format("Direct3DCreate9: no OpenGL window can be made: %s", SDL_GetError()));
        return false;
    }
    bool ok = false;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        log::Error(log::Format("Direct3DCreate9: no OpenGL 3.3 core context: %s", SDL_GetError()));
    } else {
        SDL_GL_MakeCurrent(window, context);
        *driver = QueryDriver();
        ok = true;
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
    return ok;
}

namespace context {

NativeContext Create(NativeWindow* window, std::string* error) {
    SetContextAttributes();
    SDL_GLContext created = SDL_GL_CreateContext(window);
    if (!created) {
        *error = SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(window, created);
    return created;
}

void Destroy(NativeWindow* window, NativeContext context) {
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
}

void MakeCurrent(NativeWindow* window, NativeContext context) {
    SDL_GL_MakeCurrent(window, context);
}

NativeContext Current() {
    return SDL_GL_GetCurrentContext();
}

void DestroyWindow(NativeWindow* window) {
    SDL_DestroyWindow(window);
}

void DrawableSize(NativeWindow* window, int* width, int* height) {
    SDL_GL_GetDrawableSize(window, width, height);
}

void SetSwapInterval(int interval) {
    SDL_GL_SetSwapInterval(interval);
}

void Swap(NativeWindow* window) {
    SDL_GL_SwapWindow(window);
}

bool VideoStarted() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

UINT DisplayModeCount() {
    const int modes = SDL_GetNumDisplayModes(0);
    return modes > 0 ? static_cast<UINT>(modes) : 0;
}

bool DisplayModeAt(UINT index, D3DDISPLAYMODE* mode) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(0, static_cast<int>(index), &m) != 0) return false;
    *mode = {static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(m.refresh_rate),
             D3DFMT_X8R8G8B8};
    return true;
}

bool DesktopMode(D3DDISPLAYMODE* mode) {
    SDL_DisplayMode m{};
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
    *mode = {static_cast<UINT>(m.w), static_cast<UINT>(m.h),
             static_cast<UINT>(m.refresh_rate > 0 ? m.refresh_rate : 60), D3DFMT_X8R8G8B8};
    return true;
}

void PreferSoftware() {
    SDL_setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

}  // namespace context

}  // namespace platform::gl
