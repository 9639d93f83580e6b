// The desktop back-end: an SDL window and its events, SDL's keyboard and message boxes, the
// Direct3D 9 device on OpenGL, and SDL's clock.
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>

#include "platform/framework/backend.h"
#include "platform/framework/frame_pacer.h"
#include "platform/framework/icon.h"
#include "platform/framework/sdl_input.h"
#include "platform/framework/window_fit.h"
#include "platform/gl/capture.h"
#include "platform/gl/frame_repeat.h"
#include "platform/gl/window.h"
#include "platform/log/log.h"

namespace platform::framework {

namespace {

bool IsOffscreenDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// SDL's own log lines are for developers.
void NoteSdlLog(void*, int, SDL_LogPriority, const char* message) {
    platform::log::Note(std::string("SDL: ") + message);
}

// Holds what libraries write straight to stderr while SDL starts (libwayland's line about
// XDG_RUNTIME_DIR when there is no display, for one) and hands it over as notes.
class StderrHeld {
  public:
    StderrHeld() {
        std::fflush(stderr);
        held_ = std::tmpfile();
        saved_ = held_ ? dup(STDERR_FILENO) : -1;
        if (saved_ >= 0) dup2(fileno(held_), STDERR_FILENO);
    }
    ~StderrHeld() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            std::rewind(held_);
            char line[1024];
            while (std::fgets(line, sizeof line, held_)) {
                std::string text = line;
                if (!text.empty() && text.back() == '\n') text.pop_back();
                platform::log::Note(text);
            }
        }
        if (held_) std::fclose(held_);
    }
    StderrHeld(const StderrHeld&) = delete;
    StderrHeld& operator=(const StderrHeld&) = delete;

  private:
    std::FILE* held_ = nullptr;
    int saved_ = -1;
};

void SetProgramIcon(SDL_Window* window) {
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(BirdIconPixels()), kIconSize,
                                           kIconSize, 32, kIconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

class SdlBackend final : public Backend {
  public:
    bool Start(bool headless, std::string* error) override {
        if (headless) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_LogSetOutputFunction(&NoteSdlLog, nullptr);
        int video = 0;
        {
            StderrHeld held;
            video = SDL_Init(SDL_INIT_VIDEO);
            // Without pads the game still plays on the keyboard.
            if (video == 0 && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
                platform::log::Note(std::string("No gamepads: ") + SDL_GetError());
        }
        if (video != 0) {
            *error = std::string("Could not open the display (") + SDL_GetError() +
                     "); -headless runs without one.";
            return false;
        }
        started_ = true;
        // SDL falls back to drawing offscreen when there is no display server; a player would
        // see nothing, so that only happens on request (-headless or SDL_VIDEODRIVER).
        if (!headless && !SDL_getenv("SDL_VIDEODRIVER") &&
            IsOffscreenDriver(SDL_GetCurrentVideoDriver())) {
            *error =
                "Could not open the display: no display server was found; -headless runs "
                "without one.";
            return false;
        }
        return true;
    }

    void Stop() override {
        gamepads_.CloseAll();
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        if (started_) SDL_Quit();
        started_ = false;
        requestedX_.reset();
        requestedY_.reset();
        placedX_.reset();
        placedY_.reset();
        coveringDisplay_ = false;
        windowContentLost_ = false;
        presentedAgain_ = false;
        pending_.clear();
    }

    bool HasDisplay() override {
        const bool video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        const char* driver = video ? SDL_GetCurrentVideoDriver() : SDL_getenv("SDL_VIDEODRIVER");
        if (IsOffscreenDriver(driver)) return false;
        if (video) return driver != nullptr;
        return SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY");
    }

    bool ShowErrorBox(const std::string& caption, const std::string& text) override {
        return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(),
                                        window_) == 0;
    }

    bool OpenWindow(const WindowRequest& request, std::string* error) override {
        const int x = request.x.value_or(SDL_WINDOWPOS_CENTERED);
        const int y = request.y.value_or(SDL_WINDOWPOS_CENTERED);
        requestedX_ = request.x;
        requestedY_ = request.y;
        // Hidden until the device exists, so the first thing shown is a frame; the device's
        // settings size it.
        // The device's context needs the window made with its pixel format (depth, stencil).
        platform::gl::SetContextAttributes();
        window_ = SDL_CreateWindow(request.title.c_str(), x, y, 640, 480,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!window_) {
            *error = std::string("Could not create the window: ") + SDL_GetError();
            return false;
        }
        // Offscreen, no one sees an icon, and drawing it is a share of the start-up.
        if (request.programIcon && !IsOffscreenDriver(SDL_GetCurrentVideoDriver()))
            SetProgramIcon(window_);
        return true;
    }

    HWND Window() override { return reinterpret_cast<HWND>(window_); }

    void RevealWindow() override {
        if (window_) SDL_ShowWindow(window_);
    }

    void ConcealWindow() override {
        if (window_) SDL_HideWindow(window_);
    }

    void ApplyWindowMode(const WindowMode& mode) override {
        if (!window_) return;
        const bool windowedNow = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) !=
                                     SDL_WINDOW_FULLSCREEN_DESKTOP &&
                                 !coveringDisplay_;
        if (mode.windowed) {
            SDL_SetWindowFullscreen(window_, 0);
            if (coveringDisplay_) SDL_SetWindowBordered(window_, SDL_TRUE);
            coveringDisplay_ = false;
            PlaceWindow(mode.width, mode.height);
            SDL_SetWindowGrab(window_, SDL_FALSE);
            SDL_ShowCursor(SDL_ENABLE);
        } else {
            // Where the player had the window, for the way back.
            if (windowedNow && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN)) {
                int x = 0, y = 0;
                SDL_GetWindowPosition(window_, &x, &y);
                placedX_ = x;
                placedY_ = y;
            }
            SDL_Rect display{};
            if (OnBareXServer(window_) && SDL_GetDisplayBounds(DisplayIndex(), &display) == 0) {
                // Nobody would act on SDL's request for full screen: cover the display
                // ourselves, at its own resolution.
                coveringDisplay_ = true;
                SDL_SetWindowBordered(window_, SDL_FALSE);
                SDL_SetWindowPosition(window_, display.x, display.y);
                SDL_SetWindowSize(window_, display.w, display.h);
            } else {
                SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            }
            SDL_SetWindowGrab(window_, mode.clipCursorFullScreen ? SDL_TRUE : SDL_FALSE);
            SDL_ShowCursor(mode.showCursorFullScreen ? SDL_ENABLE : SDL_DISABLE);
        }
    }

    bool PollMessage(WindowMessage* message) override {
        SDL_Event event;
        while (pending_.empty() && SDL_PollEvent(&event)) {
            gamepads_.HandleEvent(event);
            if (event.type == SDL_WINDOWEVENT && ShowsAgain(event.window.event))
                windowContentLost_ = true;
            int width = 0;
            int height = 0;
            if (window_) SDL_GetWindowSize(window_, &width, &height);
            for (const WindowMessage& m : TranslateEvent(event, width, height))
                pending_.push_back(m);
        }
        if (pending_.empty()) return false;
        *message = pending_.front();
        pending_.pop_front();
        return true;
    }

    bool KeyHeld(int virtualKey) override {
        return KeyboardHeld(virtualKey) || gamepads_.Held(virtualKey);
    }

    IDirect3D9* CreateDirect3D() override { return Direct3DCreate9(D3D_SDK_VERSION); }

    std::string NoDirect3DText() override {
        return "Could not initialize Direct3D 9: no OpenGL 3.3 driver was found.";
    }

    std::string ReferenceDeviceNote() override {
        return "No hardware OpenGL driver: drawing with the reference (software) rasterizer.";
    }

    void DeviceReady(IDirect3DDevice9* device, bool framesRead) override {
        platform::gl::KeepBackBufferReadable(device, framesRead);
    }

    DisplayTiming Timing() override {
        DisplayTiming timing;
        // The device has just set the swap interval on its context; 0 there means it was
        // refused.
        timing.swapIntervalRefused = SDL_GL_GetCurrentContext() && SDL_GL_GetSwapInterval() == 0;
        SDL_DisplayMode mode{};
        const int hz =
            SDL_GetCurrentDisplayMode(DisplayIndex(), &mode) == 0 ? mode.refresh_rate : 0;
        timing.refreshPeriod = RefreshPeriod(hz);
        return timing;
    }

    HRESULT PresentFrame(IDirect3DDevice9* device) override {
        if (windowContentLost_) platform::gl::WindowContentLost(device);
        windowContentLost_ = false;
        const HRESULT hr = device->Present(nullptr, nullptr, nullptr, nullptr);
        presentedAgain_ = platform::gl::LastPresentRepeated(device);
        return hr;
    }

    bool PresentedAgain() override { return presentedAgain_; }

    HRESULT WriteCapture(IDirect3DDevice9* device, const std::string& path) override {
        return platform::gl::WriteBackBufferPng(device, path.c_str());
    }

    double Seconds() override {
        return static_cast<double>(SDL_GetPerformanceCounter()) /
               static_cast<double>(SDL_GetPerformanceFrequency());
    }

    void WaitBeforePresent(double seconds) override { Rest(seconds); }

    void Rest(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

  private:
    // The windowed size and place: where the player had it before full screen, else -startx and
    // -starty or centred, always wholly within the display's work area with its frame.
    void PlaceWindow(int width, int height) {
        const int index = DisplayIndex();
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(index, &usable) != 0 &&
            SDL_GetDisplayBounds(index, &usable) != 0)
            usable = {0, 0, width, height};
        FrameBorders frame;
        if (SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom,
                                     &frame.right) != 0)
            frame = {};
        // A window manager tells its frame once the window is shown; until then leave room for
        // a title bar and borders.
        const bool frameUnknown =
            frame.left == 0 && frame.top == 0 && frame.right == 0 && frame.bottom == 0;
        if (frameUnknown && !OnBareXServer(window_)) frame = kAssumedFrame;
        const WindowFit fit = FitWindow(width, height, placedX_ ? placedX_ : requestedX_,
                                        placedY_ ? placedY_ : requestedY_, frame,
                                        {usable.x, usable.y, usable.w, usable.h});
        if (fit.shrunk)
            platform::log::Warn(platform::log::Format(
                "The window asked for, %d x %d, is larger than the screen's %d x %d; it opens at "
                "%d x %d.",
                width, height, usable.w, usable.h, fit.width, fit.height));
        SDL_SetWindowSize(window_, fit.width, fit.height);
        SDL_SetWindowPosition(window_, fit.x, fit.y);
    }

    // Window events after which the window may not show its last frame any more (uncovered on
    // an X server without a compositor, shown again, resized), so the next one is drawn.
    static bool ShowsAgain(Uint8 windowEvent) {
        switch (windowEvent) {
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED:
                return true;
            default:
                return false;
        }
    }

    int DisplayIndex() const {
        const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
        return display < 0 ? 0 : display;
    }

    // A frame as large as the common window managers' (a title bar and thin borders).
    static constexpr FrameBorders kAssumedFrame{8, 40, 8, 8};

    bool started_ = false;
    SDL_Window* window_ = nullptr;
    // -startx/-starty; unset centres the window.
    std::optional<int> requestedX_;
    std::optional<int> requestedY_;
    // Where the window was before full screen, its client's top-left.
    std::optional<int> placedX_;
    std::optional<int> placedY_;
    bool coveringDisplay_ = false;    // full screen done by hand, without a window manager
    bool windowContentLost_ = false;  // since the last present
    bool presentedAgain_ = false;
    // The messages of an event not yet handed out: one event can make several.
    std::deque<WindowMessage> pending_;
    SdlGamepads gamepads_;
};

}  // namespace

Backend& PlatformBackend() {
    static SdlBackend backend;
    return backend;
}

}  // namespace platform::framework
