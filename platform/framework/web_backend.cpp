// The browser back-end: the page's canvas, the keyboard's events, the page's touch controls and
// the Gamepad API's pads, the animation frame as the main loop, the page's full screen, the page
// for error boxes, and the browser's monotonic clock.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <deque>
#include <string>

#include "platform/framework/backend.h"
#include "platform/framework/dxut.h"
#include "platform/framework/web_input.h"
#include "platform/framework/web_page.h"
#include "platform/gl/capture.h"
#include "platform/gl/gl_context.h"

namespace platform::framework {

namespace {

// Present's answer when the driver is gone for good (D3DERR_DEVICEREMOVED).
constexpr HRESULT kDeviceRemoved = MakeHResult(0x88760870u);

class WebBackend final : public Backend {
  public:
    bool Start(bool /*headless*/, std::string* /*error*/) override {
        // A run after the page's "play again" starts as the page's first did.
        input_.ReleaseAll();
        pending_.clear();
        frameShown_ = false;
        fullScreenAsked_ = false;
        startSeconds_ = emscripten_get_now() / 1000.0;
        if (listening_) return true;
        listening_ = true;
        // On the window, so that keys reach the game wherever the page's focus is; the game's
        // keys do not scroll the page nor reach the browser.
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &OnKey);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &OnKey);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &OnFocus);
        emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &OnFocus);
        emscripten_set_visibilitychange_callback(this, true, &OnVisibility);
        emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true,
                                                 &OnFullScreenChange);
        return true;
    }

    void Stop() override {
        input_.ReleaseAll();
        pending_.clear();
    }

    bool HasDisplay() override { return true; }

    bool ShowErrorBox(const std::string& caption, const std::string& text) override {
        ShowPageError(caption + ": " + text);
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
        // The canvas keeps the back buffer's size in both modes; the page scales it, aspect
        // kept, in the page and in full screen alike.
        emscripten_set_canvas_element_size(platform::gl::PageCanvas()->selector, 800, 600);
        fullScreenAsked_ = !mode.windowed;
        SetPageFullScreen(fullScreenAsked_);
    }

    bool PollMessage(WindowMessage* message) override {
        if (pending_.empty()) return false;
        *message = pending_.front();
        pending_.pop_front();
        return true;
    }

    bool KeyHeld(int virtualKey) override { return input_.Held(virtualKey); }

    IDirect3D9* CreateDirect3D() override { return Direct3DCreate9(D3D_SDK_VERSION); }

    std::string NoDirect3DText() override {
        return "This browser gives the page no WebGL 2 context.";
    }

    std::string ReferenceDeviceNote() override {
        return "The browser draws WebGL 2 in software: the game may run slowly.";
    }

    DisplayTiming Timing() override { return {}; }

    void DeviceReady(IDirect3DDevice9* device, bool framesRead) override {
        platform::gl::KeepBackBufferReadable(device, framesRead);
    }

    HRESULT PresentFrame(IDirect3DDevice9* device) override {
        // A lost context shows nothing again: the run ends as on a removed device.
        if (platform::gl::PageContextLost()) return kDeviceRemoved;
        const HRESULT hr = device->Present(nullptr, nullptr, nullptr, nullptr);
        if (SUCCEEDED(hr) && !frameShown_) {
            frameShown_ = true;
            TellPageFrameShown();
        }
        return hr;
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
        // Without the page's test hook, the animation frame calls Step; either way the run goes
        // on from the browser's frames once the entry has returned.
        if (!PageStepsByHand()) {
            looping_ = true;
            emscripten_set_main_loop_arg(&OnAnimationFrame, this, 0, false);
        }
        return true;
    }

    bool Running() const { return pass_ != nullptr; }

    // One frame; false once the run has ended.
    bool Step() {
        if (!pass_) return false;
        input_.SamplePads();
        if (pass_()) return true;
        pass_ = nullptr;
        if (looping_) emscripten_cancel_main_loop();
        looping_ = false;
        if (finish_) finish_();
        EndProgram();
        return false;
    }

    void SetTouch(int keys) { input_.SetTouch(keys); }

    // The page's own full-screen button: what Alt+Enter does, so that the framework's mode and
    // the page's stay one.
    void ToggleFullScreen() {
        if (!Running()) return;
        pending_.push_back({WM_SYSKEYDOWN, VK_RETURN, 1 | kKeyAltBit});
        pending_.push_back(
            {WM_SYSKEYUP, VK_RETURN, 1 | kKeyAltBit | kKeyWasDownBit | kKeyReleasedBit});
    }

  private:
    static void OnAnimationFrame(void* self) { static_cast<WebBackend*>(self)->Step(); }

    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* self) {
        auto* backend = static_cast<WebBackend*>(self);
        // Between runs the keys are the page's (its "play again").
        if (!backend->Running()) return false;
        const int vk = VirtualKeyFromCode(event->code);
        if (vk == 0) return false;  // the browser's own keys (F5, F12, Tab) stay the browser's
        const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
        backend->input_.SetKey(vk, down);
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
        if (!backend->Running()) return false;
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
        if (!backend->Running()) return false;
        if (type == EMSCRIPTEN_EVENT_BLUR) {
            // Keys released while the page had no focus never reach it.
            backend->input_.ReleaseKeyboard();
            backend->pending_.push_back({WM_KILLFOCUS, 0, 0});
            backend->pending_.push_back({WM_ACTIVATEAPP, FALSE, 0});
        } else {
            backend->pending_.push_back({WM_ACTIVATEAPP, TRUE, 0});
            backend->pending_.push_back({WM_SETFOCUS, 0, 0});
        }
        return false;
    }

    // The browser left full screen by itself (Escape, a back gesture): the framework follows,
    // as after Alt+Enter.
    static EM_BOOL OnFullScreenChange(int, const EmscriptenFullscreenChangeEvent* event,
                                      void* self) {
        auto* backend = static_cast<WebBackend*>(self);
        if (!event->isFullscreen && backend->fullScreenAsked_) backend->ToggleFullScreen();
        return false;
    }

    WebInput input_;
    bool listening_ = false;
    double startSeconds_ = 0.0;
    std::deque<WindowMessage> pending_;
    bool frameShown_ = false;
    bool fullScreenAsked_ = false;  // the framework's last mode was full screen
    bool looping_ = false;          // the animation frame runs the loop (not the page's hook)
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

bool RunGoesOn() {
    return Web().Running();
}

}  // namespace platform::framework

// The page's hook for stepping by hand: one frame per call; 0 once the run has ended.
extern "C" EMSCRIPTEN_KEEPALIVE int veerbird_step() {
    return platform::framework::Web().Step() ? 1 : 0;
}

// The page's touch controls: the keys they hold now, as TouchKeys bits.
extern "C" EMSCRIPTEN_KEEPALIVE void veerbird_touch(int keys) {
    platform::framework::Web().SetTouch(keys);
}

// The page's full-screen button.
extern "C" EMSCRIPTEN_KEEPALIVE void veerbird_toggle_full_screen() {
    platform::framework::Web().ToggleFullScreen();
}
