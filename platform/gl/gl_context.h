// The window system under the GL device: SDL's GL windows and contexts on the desktop, the
// page's canvas and its WebGL 2 context in the browser.
#pragma once

#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/gl/gl_api.h"

#if VEERBIRD_GL_ES
namespace platform::gl {
// The page's canvas, the browser back-end's window. Its one WebGL 2 context lives as long as the
// page: a device made again (Alt+Enter) takes it over.
struct Canvas {
    const char* selector;  // for Emscripten's html5 calls
};
Canvas* PageCanvas();
// Whether the browser took the page's context away (a driver reset, a busy GPU): it draws nothing
// from then on, and the page never asks for it back.
bool PageContextLost();
using NativeWindow = Canvas;
using NativeContext = void*;
}  // namespace platform::gl
#else
#include <SDL.h>
namespace platform::gl {
using NativeWindow = SDL_Window;
using NativeContext = SDL_GLContext;
}  // namespace platform::gl
#endif

namespace platform::gl::context {

// A context on window with the device's attributes, current; null with the reason in *error.
NativeContext Create(NativeWindow* window, std::string* error);
void Destroy(NativeWindow* window, NativeContext context);
void MakeCurrent(NativeWindow* window, NativeContext context);
NativeContext Current();
void DestroyWindow(NativeWindow* window);
// The window's drawing surface in pixels.
void DrawableSize(NativeWindow* window, int* width, int* height);
// 0: present at once; 1: at the display's rate. The browser paces frames itself.
void SetSwapInterval(int interval);
void Swap(NativeWindow* window);

// Whether the platform's window system runs (SDL video started; always in the browser).
bool VideoStarted();
// The display's modes and the desktop's own; false when they cannot be read.
UINT DisplayModeCount();
bool DisplayModeAt(UINT index, D3DDISPLAYMODE* mode);
bool DesktopMode(D3DDISPLAYMODE* mode);
// Asks for the software rasterizer for the contexts made from now on (Mesa reads it when it
// loads its driver); nothing in the browser.
void PreferSoftware();

}  // namespace platform::gl::context
