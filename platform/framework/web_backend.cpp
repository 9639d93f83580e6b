// The browser back-end: the page's canvas and its keyboard events, the animation frame as the
// main loop, the Fullscreen API, the page's message element for error boxes, and the
// browser's monotonic clock.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <deque>
#include <string>

#include "platform/framework/backend.h"
#include "platform/framework/dxut.h"
#include "platform/framework/web_page.h"
#include "platform/gl/capture.h"
#include "platform/gl/gl_context.h"

namespace platform::framework {

namespace {

// The virtual key of a KeyboardEvent.code, or 0 for keys the framework does not hear.
int VirtualKeyFromCode(const char* code) {
    struct Key {
        const char* code;
        int vk;
    };
    static constexpr Key kKeys[] = {
        {"Enter", VK_RETURN},         {"NumpadEnter", VK_RETURN},
        {"Escape", VK_ESCAPE},        {"ArrowLeft", VK_LEFT},
        {"ArrowRight", VK_RIGHT},     {"ArrowUp", VK_UP},
        {"ArrowDown", VK_DOWN},       {"Space", VK_SPACE},
        {"Pause", VK_PAUSE},          {"ShiftLeft", VK_SHIFT},
        {"ShiftRight", VK_SHIFT},     {"ControlLeft", VK_CONTROL},
        {"ControlRight", VK_CONTROL}, {"AltLeft", VK_MENU},
        {"AltRight", VK_MENU},        {"F2", VK_F2},
    };
    for (const Key& k : kKeys)
        if (std::strcmp(code, k.code) == 0) return k.vk;
    return 0;
}

class WebBackend final : public Backend {
  public:
    bool Start(bool /*headless*/, std::string* /*error*/) override {
        if (started_) return true;
        started_ = true;
        startSeconds_ = emscripten_get_now() / 1000.0;
        // On the window, so that keys reach the game wherever the page's focus is; the game's
        // keys do not scroll the page nor reach the browser.
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &OnKey);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &OnKey);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &OnFocus);
        emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &OnFocus);
        emscripten_set_visibilitychange_callback(this, true, &OnVisibility);
        return true;
    }

    void Stop() override {
        std::memset(held_, 0, sizeof held_);
        pending_.clear();
    }

    bool HasDisplay() override { return true; }

    bool ShowErrorBox(const std::string& caption, const std::string& text) override {
        ShowPageMessage(caption + ": " + text);
        return true;
    }

    bool OpenWindow(const WindowRequest& request, std::string* /*error*/) override {
        SetPageTitle(request.title);
        return true;
    }

    HWND Window() override { return reinterpret_cast<HWND>(platform::gl::PageCanvas()); }

    void RevealWindow() override {}
    void ConcealWindow() override {}

    void ApplyWindowMode(const WindowMode& mode) override {
        // The canvas keeps the back buffer's size; the page scales it, aspect kept.
        emscripten_set_canvas_element_size(platform::gl::PageCanvas()->selector, 800, 600);
        if (!mode.windowed) {
            EmscriptenFullscreenStrategy strategy{};
            strategy.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_ASPECT;
            strategy.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_NONE;
            strategy.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
            // Browsers grant full screen only inside a key or click handler: the request waits
            // for the next one (the release of Alt+Enter).
            emscripten_request_fullscreen_strategy(platform::gl::PageCanvas()->selector, true,
                                                   &strategy);
        } else {
            EmscriptenFullscreenChangeEvent state{};
            if (emscripten_get_fullscreen_status(&state) == EMSCRIPTEN_RESULT_SUCCESS &&
                state.isFullscreen)
                emscripten_exit_fullscreen();
        }
    }

    bool PollMessage(WindowMessage* message) override {
        if (pending_.empty()) return false;
        *message = pending_.front();
        pending_.pop_front();
        return true;
    }

    bool KeyHeld(int virtualKey) override {
        return virtualKey >= 0 && virtualKey < 256 && held_[virtualKey];
    }

    IDirect3D9* CreateDirect3D() override { return Direct3DCreate9(D3D_SDK_VERSION); }

    std::string NoDirect3DText() override {
        return "Could not initialize Direct3D 9: this browser gives the page no WebGL 2.";
    }

    std::string ReferenceDeviceNote() override {
        return "The browser draws WebGL 2 in software: the game may run slowly.";
    }

    DisplayTiming Timing() override { return {}; }

    void DeviceReady(IDirect3DDevice9* device, bool framesRead) override {
        platform::gl::KeepBackBufferReadable(device, framesRead);
    }

    HRESULT WriteCapture(IDirect3DDevice9* device, const std::string& path) override {
        return platform::gl::WriteBackBufferPng(device, path.c_str());
    }

    // The page keeps both games for its "save replay" buttons.
    bool KeepReplay(const std::string& kind, const std::string& /*fileName*/,
                    const std::string& text, std::string* where, std::string* /*error*/) override {
        KeepReplayInPage(kind, text);
        *where = "the page's storage";
        return true;
    }

    double Seconds() override { return emscripten_get_now() / 1000.0 - startSeconds_; }

    // The animation frame paces presents.
    void WaitBeforePresent(double /*seconds*/) override {}
    void Rest(double /*seconds*/) override {}

    bool RunOwnLoop(bool (*pass)(), void (*finish)()) override {
        pass_ = pass;
        finish_ = finish;
        if (PageStepsByHand()) {
            // The page's test hook calls veerbird_step once per frame.
            emscripten_exit_with_live_runtime();
        } else {
            looping_ = true;
            emscripten_set_main_loop_arg(&OnAnimationFrame, this, 0, true);
        }
        return true;  // not reached: both unwind to the browser
    }

    // One frame; false once the run has ended.
    bool Step() {
        if (!pass_) return false;
        if (pass_()) return true;
        pass_ = nullptr;
        if (looping_) emscripten_cancel_main_loop();
        looping_ = false;
        if (finish_) finish_();
        EndProgram();
        return false;
    }

  private:
    static void OnAnimationFrame(void* self) { static_cast<WebBackend*>(self)->Step(); }

    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* self) {
        auto* backend = static_cast<WebBackend*>(self);
        const int vk = VirtualKeyFromCode(event->code);
        if (vk == 0) return false;  // the browser's own keys (F5, F12, Tab) stay the browser's
        const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
        backend->held_[vk] = down;
        const bool alt = event->altKey || vk == VK_MENU;
        LPARAM lParam = 1;
        if (vk >= VK_LEFT && vk <= VK_DOWN) lParam |= kKeyExtendedBit;
        if (alt && (down || vk != VK_MENU)) lParam |= kKeyAltBit;
        if (!down) lParam |= kKeyWasDownBit | kKeyReleasedBit;
        if (down && event->repeat) lParam |= kKeyWasDownBit;
        const UINT message =
            down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        backend->pending_.push_back({message, static_cast<WPARAM>(vk), lParam});
        if (down && !alt && vk == VK_RETURN) backend->pending_.push_back({WM_CHAR, '\r', lParam});
        if (down && !alt && vk == VK_ESCAPE) backend->pending_.push_back({WM_CHAR, 0x1B, lParam});
        return true;  // no scrolling, no browser shortcut
    }

    // A hidden tab gets no animation frames, but the desktop's game runs on while minimised:
    // the passes go on from a timer (which the browser may slow down), drawing nothing.
    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
        auto* backend = static_cast<WebBackend*>(self);
        if (event->hidden) {
            backend->pending_.push_back({WM_SIZE, SIZE_MINIMIZED, 0});
            if (backend->looping_) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 10);
        } else {
            backend->pending_.push_back({WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)});
            if (backend->looping_) emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
        }
        return false;
    }

    static EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* self) {
        auto* backend = static_cast<WebBackend*>(self);
        if (type == EMSCRIPTEN_EVENT_BLUR) {
            // Keys released while the page had no focus never reach it.
            std::memset(backend->held_, 0, sizeof backend->held_);
            backend->pending_.push_back({WM_KILLFOCUS, 0, 0});
            backend->pending_.push_back({WM_ACTIVATEAPP, FALSE, 0});
        } else {
            backend->pending_.push_back({WM_ACTIVATEAPP, TRUE, 0});
            backend->pending_.push_back({WM_SETFOCUS, 0, 0});
        }
        return false;
    }

    bool started_ = false;
    double startSeconds_ = 0.0;
    bool held_[256] = {};
    std::deque<WindowMessage> pending_;
    bool looping_ = false;  // the animation frame runs the loop (not the page's hook)
    bool (*pass_)() = nullptr;
    void (*finish_)() = nullptr;
};

WebBackend& Web() {
    static WebBackend backend;
    return backend;
}

}  // namespace

Backend& PlatformBackend() {
    return Web();
}

}  // namespace platform::framework

// The page's hook for stepping by hand: one frame per call; 0 once the run has ended.
extern "C" EMSCRIPTEN_KEEPALIVE int veerbird_step() {
    return platform::framework::Web().Step() ? 1 : 0;
}
