// The GL device's window system in the browser: the page's canvas and its WebGL 2 context.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_device.h"
#include "platform/log/log.h"

namespace platform::gl {

namespace {

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE pageContext = 0;

NativeContext AsNative(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle) {
    return reinterpret_cast<NativeContext>(static_cast<std::intptr_t>(handle));
}

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE AsHandle(NativeContext context) {
    return static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<std::intptr_t>(context));
}

// The page's context, made on first use. The page's loader (web/loader.js) asks for it first,
// with these attributes, so that the browser sets it up while the game's files arrive.
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE PageContext(std::string* error) {
    if (pageContext > 0) return pageContext;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;  // the desktop's window has no alpha either
    attributes.depth = true;
    attributes.stencil = true;
    attributes.antialias = false;
    attributes.premultipliedAlpha = false;
    attributes.preserveDrawingBuffer = false;
    attributes.enableExtensionsByDefault = false;
    pageContext = emscripten_webgl_create_context(PageCanvas()->selector, &attributes);
    if (pageContext <= 0) {
        *error = "the browser gives the page no WebGL 2 context";
        pageContext = 0;
    }
    return pageContext;
}

}  // namespace

Canvas* PageCanvas() {
    static Canvas canvas{"#canvas"};
    return &canvas;
}

bool PageContextLost() {
    return pageContext > 0 && emscripten_is_webgl_context_lost(pageContext);
}

bool ProbeDriver(DriverInfo* driver) {
    std::string error;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = PageContext(&error);
    if (!context) {
        log::Error("Direct3DCreate9: " + error);
        return false;
    }
    emscripten_webgl_make_context_current(context);
    *driver = QueryDriver();
    return true;
}

namespace context {

NativeContext Create(NativeWindow* window, std::string* error) {
    if (window != PageCanvas()) {
        *error = "the browser draws only on the page's canvas";
        return nullptr;
    }
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = PageContext(error);
    if (!context) return nullptr;
    emscripten_webgl_make_context_current(context);
    return AsNative(context);
}

void Destroy(NativeWindow*, NativeContext) {
    // Kept for the next device: a canvas gives only one context.
    emscripten_webgl_make_context_current(0);
}

void MakeCurrent(NativeWindow*, NativeContext context) {
    emscripten_webgl_make_context_current(AsHandle(context));
}

NativeContext Current() {
    return AsNative(emscripten_webgl_get_current_context());
}

void DestroyWindow(NativeWindow*) {}

void DrawableSize(NativeWindow* window, int* width, int* height) {
    if (emscripten_get_canvas_element_size(window->selector, width, height) !=
        EMSCRIPTEN_RESULT_SUCCESS)
        *width = *height = 0;
}

void SetSwapInterval(int) {}

void Swap(NativeWindow*) {
    // The browser shows the canvas when the animation frame's callback returns.
}

bool VideoStarted() {
    return true;
}

UINT DisplayModeCount() {
    return 1;
}

bool DisplayModeAt(UINT index, D3DDISPLAYMODE* mode) {
    return index == 0 && DesktopMode(mode);
}

bool DesktopMode(D3DDISPLAYMODE* mode) {
    const int width = EM_ASM_INT({ return screen.width | 0; }, 0);
    const int height = EM_ASM_INT({ return screen.height | 0; }, 0);
    if (width <= 0 || height <= 0) return false;
    *mode = {static_cast<UINT>(width), static_cast<UINT>(height), 60, D3DFMT_X8R8G8B8};
    return true;
}

void PreferSoftware() {}

}  // namespace context

}  // namespace platform::gl
