/*
 * Builds a Direct3D 9 device on a hidden SDL window. The order matters: video has to run before
 * the window is made, and the context attributes have to be set before it too. A failing step
 * undoes what came before it, except that SDL video stays up.
 */
#include "platform/gl/offscreen.h"

#include <SDL.h>

#include <cstdio>

#include "platform/gl/gl_device.h"
#include "platform/log/log.h"

namespace platform::gl {

IDirect3DDevice9* CreateOffscreenDevice(UINT width, UINT height, UINT windowWidth,
                                        UINT windowHeight) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // No display needed: Mesa renders through EGL behind SDL's offscreen driver.
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || !SDL_GetCurrentVideoDriver()) {
            log::Error(
                log::Format("CreateOffscreenDevice: SDL video does not start: %s", SDL_GetError()));
            return nullptr;
        }
    }
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return nullptr;
    // Hardware is asked for first; the reference type is the fallback when the check fails.
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    if (FAILED(d3d->CheckDeviceType(0, type, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE)))
        type = D3DDEVTYPE_REF;
    SetContextAttributes();
    // Each side falls back on its own: windowWidth 0 and windowHeight 300 with an 800x600 back
    // buffer give an 800x300 window.
    SDL_Window* window = SDL_CreateWindow(
        "veerbird offscreen", 0, 0, static_cast<int>(windowWidth ? windowWidth : width),
        static_cast<int>(windowHeight ? windowHeight : height),
        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window) {
        log::Error(log::Format("CreateOffscreenDevice: no window: %s", SDL_GetError()));
        d3d->Release();
        return nullptr;
    }
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = reinterpret_cast<HWND>(window);
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    GlDevice* device = GlDevice::Create(d3d, 0, type, window, params, true);
    d3d->Release();
    // With no device to own the window, it is still this function's to destroy.
    if (!device) SDL_DestroyWindow(window);
    // Tests and tools read the back buffer after Present.
    if (device) device->KeepBackBufferReadable(true);
    return device;
}

}  // namespace platform::gl
