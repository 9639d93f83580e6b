// The desktop back-end: an SDL window and its events, SDL's keyboard and message boxes, the
// Direct3D 9 device on OpenGL, and SDL's clock.
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <thread>

#include "platform/framework/backend.h"
#include "platform/framework/frame_pacer.h"
#include "platform/framework/icon.h"
#include "platform/framework/sdl_input.h"
#include "platform/gl/capture.h"

namespace platform::framework {

namespace {

bool IsOffscreenDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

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
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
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
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        if (started_) SDL_Quit();
        started_ = false;
        centred_ = true;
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
        centred_ = x == SDL_WINDOWPOS_CENTERED && y == SDL_WINDOWPOS_CENTERED;
        // Hidden until the device exists, so the first thing shown is a frame; the device's
        // settings size it.
        window_ = SDL_CreateWindow(request.title.c_str(), x, y, 640, 480,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) {
            *error = std::string("Could not create the window: ") + SDL_GetError();
            return false;
        }
        if (request.programIcon) SetProgramIcon(window_);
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
        if (mode.windowed) {
            SDL_SetWindowFullscreen(window_, 0);
            SDL_SetWindowSize(window_, mode.width, mode.height);
            if (centred_)
                SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            SDL_SetWindowGrab(window_, SDL_FALSE);
            SDL_ShowCursor(SDL_ENABLE);
        } else {
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            SDL_SetWindowGrab(window_, mode.clipCursorFullScreen ? SDL_TRUE : SDL_FALSE);
            SDL_ShowCursor(mode.showCursorFullScreen ? SDL_ENABLE : SDL_DISABLE);
        }
    }

    bool DesktopSize(int* width, int* height) override {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(DisplayIndex(), &mode) != 0 || mode.w <= 0) return false;
        *width = mode.w;
        *height = mode.h;
        return true;
    }

    bool PollMessage(WindowMessage* message) override {
        SDL_Event event;
        while (pending_.empty() && SDL_PollEvent(&event)) {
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

    bool KeyHeld(int virtualKey) override { return KeyboardHeld(virtualKey); }

    IDirect3D9* CreateDirect3D() override { return Direct3DCreate9(D3D_SDK_VERSION); }

    std::string NoDirect3DText() override {
        return "Could not initialize Direct3D 9: no OpenGL 3.3 driver was found.";
    }

    std::string ReferenceDeviceNote() override {
        return "No hardware OpenGL driver: drawing with the reference (software) rasterizer.";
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
    int DisplayIndex() const {
        const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
        return display < 0 ? 0 : display;
    }

    bool started_ = false;
    SDL_Window* window_ = nullptr;
    bool centred_ = true;
    // The messages of an event not yet handed out: one event can make several.
    std::deque<WindowMessage> pending_;
};

}  // namespace

Backend& PlatformBackend() {
    static SdlBackend backend;
    return backend;
}

}  // namespace platform::framework
