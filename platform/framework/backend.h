// The framework's seam to the platform: everything that differs between the desktop on SDL and
// OpenGL, Windows on the real Direct3D 9 and a browser on WebGL. The core (options, callbacks,
// device lifecycle, frame timing, hot keys, captures, exit codes) calls these and nothing else
// of the platform. All calls come from the main-loop thread. Names avoid Win32's macros
// (CreateWindow, Sleep) so a Win32 back-end can include windows.h.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/framework/win32_messages.h"

namespace platform::framework {

// One window message with Win32's parameters, as the message callback receives it.
struct WindowMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Where and how the window opens. An unset x or y centres it.
struct WindowRequest {
    std::string title;  // UTF-8
    std::optional<int> x;
    std::optional<int> y;
    bool programIcon = true;  // the bird icon; false when the program brought its own
};

// The window's state for a device's presentation parameters.
struct WindowMode {
    bool windowed = true;
    int width = 0;  // client size when windowed; full screen covers the display
    int height = 0;
    bool showCursorFullScreen = false;
    bool clipCursorFullScreen = false;
};

// The display's rate, for holding presents to it where the driver does not.
struct DisplayTiming {
    double refreshPeriod = 1.0 / 60.0;  // seconds per refresh
    bool swapIntervalRefused = false;   // the driver said it cannot wait for the display
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Connects to the display (or none, with headless). Once, from DXUTInit, before any other
    // call but HasDisplay. False with a one-line reason in *error; the run then ends with 2.
    virtual bool Start(bool headless, std::string* error) = 0;
    // Closes the window and the display connection; from DXUTShutdown, after the device and the
    // Direct3D object are released. Safe without Start.
    virtual void Stop() = 0;
    // True when a person can see the window and answer a box (false headless and offscreen).
    // Any time, also before Start.
    virtual bool HasDisplay() = 0;
    // A modal error box with the caption; false when none could be shown (the core then writes
    // the text to stderr). Any time; the window may not exist yet.
    virtual bool ShowErrorBox(const std::string& caption, const std::string& text) = 0;
    // -help's text where this platform's player reads it: stdout, or a box with the caption
    // where the program has no stdout (Windows, started from a shortcut). Any time, also before
    // Start.
    virtual void ShowHelp(const std::string& /*caption*/, const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }

    // Opens the window, hidden. Once, after Start. False with a reason in *error.
    virtual bool OpenWindow(const WindowRequest& request, std::string* error) = 0;
    // The window for presentation parameters and callbacks; null before OpenWindow.
    virtual HWND Window() = 0;
    // Shows the window once its first frame can be drawn; hides it when the run closes.
    virtual void RevealWindow() = 0;
    virtual void ConcealWindow() = 0;
    // Sizes the window (or goes full screen at the display's own resolution, with no mode
    // change) before a device is created or reset for mode. The back buffer keeps its size.
    virtual void ApplyWindowMode(const WindowMode& mode) = 0;
    // The next waiting window message, without waiting; false when none waits. Each platform
    // event becomes the messages Windows would send, in Windows' order.
    virtual bool PollMessage(WindowMessage* message) = 0;
    // Whether the key of virtualKey is held now (GetAsyncKeyState without a key script), on
    // the keyboard or on a gamepad standing in for it.
    virtual bool KeyHeld(int virtualKey) = 0;

    // A new Direct3D object with one reference for the caller, or null when the platform has
    // none. After Start.
    virtual IDirect3D9* CreateDirect3D() = 0;
    // The texts of the platform's Direct3D: why CreateDirect3D failed, and the note printed when
    // a run falls back to the reference (software) device.
    virtual std::string NoDirect3DText() = 0;
    virtual std::string ReferenceDeviceNote() = 0;
    // The display's timing for the window's current device; after each create and reset.
    virtual DisplayTiming Timing() = 0;
    // After each create and reset of device: framesRead says the run reads frames after Present
    // (captures), so the device must keep them readable rather than draw straight to the window.
    virtual void DeviceReady(IDirect3DDevice9* device, bool framesRead) = 0;
    // The presentation parameters a device is created or reset with, from the framework's own
    // (which it keeps): a platform whose full screen is not the device's may change them.
    virtual void AdjustPresentation(D3DPRESENT_PARAMETERS* /*params*/) {}
    // Shows the frame drawn: the whole back buffer, its shape kept within the window.
    virtual HRESULT PresentFrame(IDirect3DDevice9* device) {
        return device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // After PresentFrame: true when the device found the frame like the one before and left that
    // picture shown, so the present neither drew nor waited for the display.
    virtual bool PresentedAgain() { return false; }
    // Reads the device's back buffer and writes it to path as PNG, after the frame's Present.
    // On failure says why in one line on stderr and returns a failure code.
    virtual HRESULT WriteCapture(IDirect3DDevice9* device, const std::string& path) = 0;

    // Keeps a replay journal of the run's games (kind "best" or "last") where the platform keeps
    // the player's own files; fileName is the run's own. The desktop writes the best game to
    // the user's data folder (XDG_DATA_HOME or %LOCALAPPDATA%), a browser hands both to the
    // page. False with a reason in *error; *where says where it went (empty: not kept).
    virtual bool KeepReplay(const std::string& kind, const std::string& fileName,
                            const std::string& text, std::string* where, std::string* error);

    // Monotonic seconds from an arbitrary origin: the frame clock's source.
    virtual double Seconds() = 0;
    // Waits out the time before a present is due (seconds > 0), inside a frame step. A platform
    // whose display already paces frames (a browser's animation frame) returns at once.
    virtual void WaitBeforePresent(double seconds) = 0;
    // Sleeps between frame steps; only the desktop loop calls it, never a step.
    virtual void Rest(double seconds) = 0;

    // Where the platform owns the main loop (a browser's animation frames): has pass run once
    // per frame until it returns false, then finish, and returns true at once; the program's
    // entry then returns to the platform, which runs the frames. False where the core loops
    // itself.
    virtual bool RunOwnLoop(bool (*pass)(), void (*finish)()) {
        static_cast<void>(pass);
        static_cast<void>(finish);
        return false;
    }
};

// The back-end of this program: each back-end library defines it once, and a program (or a
// test of the core) links exactly one.
Backend& PlatformBackend();

}  // namespace platform::framework
