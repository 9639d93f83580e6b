// The framework's one instance: window, device lifecycle, main loop, hot keys and exit code.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/framework/dxut.h"
#include "platform/framework/enumeration.h"
#include "platform/framework/frame_pacer.h"
#include "platform/framework/framework_host.h"
#include "platform/framework/icon.h"
#include "platform/framework/keys.h"
#include "platform/framework/messages.h"
#include "platform/framework/options.h"
#include "platform/gl/capture.h"
#include "platform/win32/host.h"
#include "platform/win32/wide_text.h"

namespace platform::framework {

namespace {

// Present's answer when the driver is gone for good.
constexpr HRESULT kDeviceRemoved = MakeHResult(0x88760870u);
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
// Passes while minimised still move the game, but need not spin the processor.
constexpr Uint32 kMinimisedSleepMs = 10;
constexpr Uint32 kLostDeviceSleepMs = 50;

template <typename Function>
struct Callback {
    Function function = nullptr;
    void* context = nullptr;
};

struct Callbacks {
    Callback<LPDXUTCALLBACKISD3D9DEVICEACCEPTABLE> deviceAcceptable;
    Callback<LPDXUTCALLBACKD3D9DEVICECREATED> deviceCreated;
    Callback<LPDXUTCALLBACKD3D9DEVICERESET> deviceReset;
    Callback<LPDXUTCALLBACKD3D9FRAMERENDER> frameRender;
    Callback<LPDXUTCALLBACKD3D9DEVICELOST> deviceLost;
    Callback<LPDXUTCALLBACKD3D9DEVICEDESTROYED> deviceDestroyed;
    Callback<LPDXUTCALLBACKMODIFYDEVICESETTINGS> deviceChanging;
    Callback<LPDXUTCALLBACKMSGPROC> msgProc;
    Callback<LPDXUTCALLBACKFRAMEMOVE> frameMove;
};

struct Framework {
    // Handed in before DXUTInit.
    Callbacks callbacks;
    std::vector<std::string> commandLine;
    Direct3DFactory factory = nullptr;
    void* factoryContext = nullptr;

    // Set-up.
    bool initialised = false;
    Options options;
    bool showMessageBoxes = true;
    bool handleAltEnter = true;
    bool handleEscape = true;
    bool handlePause = true;
    bool showCursorFullScreen = false;
    bool clipCursorFullScreen = false;
    std::string title = "Direct3D Window";
    bool titleKnown = false;
    std::string pendingError;
    std::unique_ptr<ScriptedKeys> scriptedKeys;
    long liveObjectsAtStart = 0;

    // Window and device.
    bool sdlStarted = false;
    SDL_Window* window = nullptr;
    bool centred = true;
    IDirect3D9* d3d = nullptr;
    std::vector<DeviceCandidate> candidates;
    IDirect3DDevice9* device = nullptr;
    DXUTDeviceSettings settings{};
    int windowedWidth = kDefaultWidth;
    int windowedHeight = kDefaultHeight;
    bool deviceObjectsCreated = false;
    bool deviceObjectsReset = false;
    bool deviceLost = false;
    bool deviceLeaked = false;
    bool ranOnReference = false;
    bool captureFailed = false;

    // Loop.
    int exitCode = DXUT_EXIT_OK;
    bool failed = false;
    bool quitting = false;
    bool closed = false;
    bool minimised = false;
    int timePauses = 0;
    int renderingPauses = 0;
    bool userTimePause = false;
    double time = 0.0;
    float elapsed = 0.0f;
    Uint64 lastCounter = 0;
    long frameMoves = 0;
    long currentFrame = 0;
    FramePacer pacer;

    // Statistics for DXUTGetFrameStats.
    Uint64 statsStart = 0;
    long statsFrames = 0;
    double fps = 0.0;
    std::wstring stats;
};

Framework& Instance() {
    static Framework framework;
    return framework;
}

HWND WindowHandle() {
    return reinterpret_cast<HWND>(Instance().window);
}

// ---- Errors ----

bool DisplayAvailable() {
    const Framework& f = Instance();
    if (f.options.headless) return false;
    const char* driver =
        SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) return driver != nullptr;
    return SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY");
}

// A message box with the window title as caption, or stderr where no box can or may be shown.
// Errors found before the window has a title wait for it.
void ReportPending() {
    Framework& f = Instance();
    if (f.pendingError.empty()) return;
    std::string text;
    text.swap(f.pendingError);
    const bool box = f.showMessageBoxes && !f.options.noErrorMessageBoxes &&
                     !f.options.automation && DisplayAvailable();
    if (box && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, f.title.c_str(), text.c_str(),
                                        f.window) == 0)
        return;
    std::fprintf(stderr, "%s\n", text.c_str());
}

HRESULT Fail(int exitCode, HRESULT result, const std::string& text) {
    Framework& f = Instance();
    if (f.exitCode == DXUT_EXIT_OK) f.exitCode = exitCode;
    f.failed = true;
    f.quitting = true;
    f.pendingError = text;
    if (f.titleKnown) ReportPending();
    return result;
}

// ---- Clock and keys ----

DWORD FixedTimeForFrame(long frame) {
    const double seconds = *Instance().options.constantFrameTime;
    return static_cast<DWORD>(std::llround((frame + 1) * seconds * 1000.0));
}

void AdvanceClock() {
    Framework& f = Instance();
    double step = 0.0;
    if (f.options.constantFrameTime) {
        step = *f.options.constantFrameTime;
    } else {
        const Uint64 now = SDL_GetPerformanceCounter();
        step = static_cast<double>(now - f.lastCounter) /
               static_cast<double>(SDL_GetPerformanceFrequency());
        f.lastCounter = now;
    }
    const bool paused = f.timePauses > 0 || f.userTimePause;
    f.elapsed = paused ? 0.0f : static_cast<float>(step);
    if (!paused) f.time += step;
}

bool HeldKey(int virtualKey, void* context) {
    const Framework& f = *static_cast<Framework*>(context);
    if (f.scriptedKeys) return f.scriptedKeys->Held(virtualKey, f.currentFrame);
    return KeyboardHeld(virtualKey);
}

// ---- Window ----

void SetProgramIcon(SDL_Window* window) {
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(BirdIconPixels()), kIconSize,
                                           kIconSize, 32, kIconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

void DesktopSize(int* width, int* height) {
    const Framework& f = Instance();
    SDL_DisplayMode mode{};
    const int display = f.window ? SDL_GetWindowDisplayIndex(f.window) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.w > 0) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *width = f.windowedWidth;
        *height = f.windowedHeight;
    }
}

void ApplyWindowState(const D3DPRESENT_PARAMETERS& pp) {
    Framework& f = Instance();
    if (!f.window) return;
    if (pp.Windowed) {
        SDL_SetWindowFullscreen(f.window, 0);
        SDL_SetWindowSize(f.window, static_cast<int>(pp.BackBufferWidth),
                          static_cast<int>(pp.BackBufferHeight));
        if (f.centred)
            SDL_SetWindowPosition(f.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        SDL_SetWindowGrab(f.window, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        SDL_SetWindowFullscreen(f.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_SetWindowGrab(f.window, f.clipCursorFullScreen ? SDL_TRUE : SDL_FALSE);
        SDL_ShowCursor(f.showCursorFullScreen ? SDL_ENABLE : SDL_DISABLE);
    }
}

// ---- Device ----

DXUTDeviceSettings SettingsFor(const DeviceCandidate& candidate) {
    const Framework& f = Instance();
    DXUTDeviceSettings s{};
    s.ver = DXUT_D3D9_DEVICE;
    s.d3d9.AdapterOrdinal = candidate.adapter;
    s.d3d9.DeviceType = candidate.deviceType;
    s.d3d9.AdapterFormat = candidate.adapterFormat;
    s.d3d9.BehaviorFlags = (candidate.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
                               ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                               : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    D3DPRESENT_PARAMETERS& pp = s.d3d9.pp;
    int width = f.windowedWidth;
    int height = f.windowedHeight;
    if (!candidate.windowed) DesktopSize(&width, &height);
    pp.BackBufferWidth = static_cast<UINT>(width);
    pp.BackBufferHeight = static_cast<UINT>(height);
    pp.BackBufferFormat = candidate.backBufferFormat;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = WindowHandle();
    pp.Windowed = candidate.windowed ? TRUE : FALSE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = f.options.forceVsync.value_or(true) ? D3DPRESENT_INTERVAL_DEFAULT
                                                                  : D3DPRESENT_INTERVAL_IMMEDIATE;
    return s;
}

D3DSURFACE_DESC BackBufferDescription(const D3DPRESENT_PARAMETERS& pp) {
    D3DSURFACE_DESC desc{};
    desc.Format = pp.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = pp.MultiSampleType;
    desc.Width = pp.BackBufferWidth;
    desc.Height = pp.BackBufferHeight;
    return desc;
}

int CallbackExitCode(HRESULT result, int otherwise) {
    return result == DXUTERR_MEDIANOTFOUND ? DXUT_EXIT_MEDIA_NOT_FOUND : otherwise;
}

double Seconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Vsync holds for a window on a display; headless and offscreen runs draw as fast as they can
// (scripted runs and tests stay quick) unless -forcevsync:1 asks otherwise.
void StartPacing() {
    Framework& f = Instance();
    const bool vsync = f.settings.d3d9.pp.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE &&
                       (DisplayAvailable() || f.options.forceVsync.value_or(false));
    // The device has just set the swap interval on its context; 0 there means it was refused.
    const bool refused = vsync && SDL_GL_GetCurrentContext() && SDL_GL_GetSwapInterval() == 0;
    SDL_DisplayMode mode{};
    const int display = f.window ? SDL_GetWindowDisplayIndex(f.window) : 0;
    const int hz =
        SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.refresh_rate : 0;
    f.pacer.Start(vsync, refused, RefreshPeriod(hz));
}

HRESULT AnnounceReset() {
    Framework& f = Instance();
    StartPacing();
    const Callbacks& cb = f.callbacks;
    if (cb.deviceReset.function) {
        D3DSURFACE_DESC desc = BackBufferDescription(f.settings.d3d9.pp);
        HRESULT hr = cb.deviceReset.function(f.device, &desc, cb.deviceReset.context);
        if (FAILED(hr))
            return Fail(CallbackExitCode(hr, DXUT_EXIT_RESETTING_DEVICE_OBJECTS),
                        DXUTERR_RESETTINGDEVICEOBJECTS,
                        "The program failed to prepare its objects for the Direct3D device.");
    }
    f.deviceObjectsReset = true;
    if (f.window) SDL_ShowWindow(f.window);
    return S_OK;
}

void AnnounceLost() {
    Framework& f = Instance();
    if (!f.deviceObjectsReset) return;
    f.deviceObjectsReset = false;
    const auto& lost = f.callbacks.deviceLost;
    if (lost.function) lost.function(lost.context);
}

void ReleaseDevice() {
    Framework& f = Instance();
    if (!f.device) return;
    AnnounceLost();
    if (f.deviceObjectsCreated) {
        f.deviceObjectsCreated = false;
        const auto& destroyed = f.callbacks.deviceDestroyed;
        if (destroyed.function) destroyed.function(destroyed.context);
    }
    const ULONG left = f.device->Release();
    f.device = nullptr;
    if (left != 0) {
        std::fprintf(stderr, "The Direct3D device still had %u references after its release.\n",
                     static_cast<unsigned>(left));
        f.deviceLeaked = true;
    }
}

// Creates the device of f.settings and announces it: created, then reset.
HRESULT CreateFromSettings(int failureExitCode) {
    Framework& f = Instance();
    DXUTD3D9DeviceSettings& s = f.settings.d3d9;
    s.pp.hDeviceWindow = WindowHandle();
    IDirect3DDevice9* device = nullptr;
    HRESULT hr = f.d3d->CreateDevice(s.AdapterOrdinal, s.DeviceType, WindowHandle(),
                                     s.BehaviorFlags, &s.pp, &device);
    if (FAILED(hr) || !device)
        return Fail(failureExitCode, DXUTERR_CREATINGDEVICE,
                    failureExitCode == DXUT_EXIT_RESETTING_DEVICE
                        ? "Failed resetting the Direct3D device."
                        : "Failed creating the Direct3D device.");
    f.device = device;
    f.deviceLost = false;
    if (s.DeviceType == D3DDEVTYPE_REF && !f.ranOnReference) {
        f.ranOnReference = true;
        if (!f.options.forceRef)
            std::fprintf(stderr,
                         "No hardware OpenGL driver: drawing with the reference "
                         "(software) rasterizer.\n");
    }
    const auto& created = f.callbacks.deviceCreated;
    if (created.function) {
        D3DSURFACE_DESC desc = BackBufferDescription(s.pp);
        hr = created.function(device, &desc, created.context);
        if (FAILED(hr))
            return Fail(CallbackExitCode(hr, DXUT_EXIT_CREATING_DEVICE_OBJECTS),
                        DXUTERR_CREATINGDEVICEOBJECTS,
                        "The program failed to create its objects for the Direct3D device.");
    }
    f.deviceObjectsCreated = true;
    return AnnounceReset();
}

bool SameDevice(const DXUTDeviceSettings& a, const DXUTDeviceSettings& b) {
    return a.d3d9.AdapterOrdinal == b.d3d9.AdapterOrdinal &&
           a.d3d9.DeviceType == b.d3d9.DeviceType && a.d3d9.BehaviorFlags == b.d3d9.BehaviorFlags;
}

// Resets the device to next when it can; otherwise (Reset refuses while default-pool
// resources exist) releases it and creates a new one.
HRESULT ResetOrRecreate(const DXUTDeviceSettings& next) {
    Framework& f = Instance();
    int failureExitCode = DXUT_EXIT_CREATING_DEVICE;
    if (f.device && SameDevice(f.settings, next)) {
        AnnounceLost();
        DXUTDeviceSettings attempt = next;
        attempt.d3d9.pp.hDeviceWindow = WindowHandle();
        if (SUCCEEDED(f.device->Reset(&attempt.d3d9.pp))) {
            f.settings = attempt;
            f.deviceLost = false;
            return AnnounceReset();
        }
        failureExitCode = DXUT_EXIT_RESETTING_DEVICE;
    }
    ReleaseDevice();
    f.settings = next;
    return CreateFromSettings(failureExitCode);
}

// A new device or a change of the current one, as the program's settings callback allows.
HRESULT ChangeDevice(DXUTDeviceSettings next) {
    Framework& f = Instance();
    const auto& changing = f.callbacks.deviceChanging;
    if (changing.function && !changing.function(&next, changing.context)) {
        if (f.device) return S_FALSE;  // the current device stays
        return Fail(DXUT_EXIT_NO_COMPATIBLE_DEVICE, DXUTERR_NOCOMPATIBLEDEVICES,
                    "The program refused the settings of every compatible Direct3D device.");
    }
    if (next.d3d9.pp.Windowed) {
        f.windowedWidth = static_cast<int>(next.d3d9.pp.BackBufferWidth);
        f.windowedHeight = static_cast<int>(next.d3d9.pp.BackBufferHeight);
    }
    ApplyWindowState(next.d3d9.pp);
    return ResetOrRecreate(next);
}

// A lost device comes back once the driver says it may be reset.
bool RecoverLostDevice() {
    Framework& f = Instance();
    const HRESULT state = f.device->TestCooperativeLevel();
    if (state == D3DERR_DEVICELOST) return false;
    if (state == D3DERR_DEVICENOTRESET) {
        ResetOrRecreate(f.settings);
        return !f.quitting && f.device;
    }
    f.deviceLost = false;
    return true;
}

// ---- Frames ----

bool RenderAndPresent() {
    Framework& f = Instance();
    const auto& render = f.callbacks.frameRender;
    if (render.function) render.function(f.device, f.time, f.elapsed, render.context);
    const double delay = f.pacer.DelayBeforePresent(Seconds());
    if (delay > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    const HRESULT hr = f.device->Present(nullptr, nullptr, nullptr, nullptr);
    f.pacer.Presented(Seconds());
    if (hr == D3DERR_DEVICELOST) {
        f.deviceLost = true;
        return false;
    }
    if (hr == kDeviceRemoved) {
        Fail(DXUT_EXIT_DEVICE_REMOVED, DXUTERR_DEVICEREMOVED,
             "The graphics device was removed or its driver was reset.");
        return false;
    }
    return SUCCEEDED(hr);
}

void CaptureFrame(long frame, bool drawn) {
    Framework& f = Instance();
    for (const CaptureRequest& request : f.options.captures) {
        if (request.frame != frame) continue;
        if (!drawn) {
            std::fprintf(stderr, "Frame %ld was not drawn; %s not written.\n", frame,
                         win32host::Excerpt(request.path).c_str());
            f.captureFailed = true;
        } else if (FAILED(platform::gl::WriteBackBufferPng(f.device, request.path.c_str()))) {
            f.captureFailed = true;  // the writer has said why
        }
    }
}

// Requests for frames the run ended before: the files the caller waits for will not come.
void ReportUnreachedCaptures() {
    Framework& f = Instance();
    for (const CaptureRequest& request : f.options.captures) {
        if (request.frame < f.frameMoves) continue;
        std::fprintf(stderr, "The run ended after %ld frames, before frame %ld; %s not written.\n",
                     f.frameMoves, request.frame, win32host::Excerpt(request.path).c_str());
        f.captureFailed = true;
    }
}

void CountFrameForStats() {
    Framework& f = Instance();
    ++f.statsFrames;
    const Uint64 now = SDL_GetPerformanceCounter();
    const double seconds = static_cast<double>(now - f.statsStart) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    if (seconds < 1.0) return;
    f.fps = f.statsFrames / seconds;
    f.statsFrames = 0;
    f.statsStart = now;
}

void SendWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
void CloseWindow();

void Frame() {
    Framework& f = Instance();
    if (f.deviceLost && !RecoverLostDevice()) {
        if (!f.quitting) SDL_Delay(kLostDeviceSleepMs);
        return;
    }
    AdvanceClock();
    const long frame = f.frameMoves;
    f.currentFrame = frame;
    if (f.options.constantFrameTime) win32host::SetFixedTime(FixedTimeForFrame(frame));
    if (f.minimised) SDL_Delay(kMinimisedSleepMs);
    const auto& move = f.callbacks.frameMove;
    if (move.function) move.function(f.time, f.elapsed, move.context);
    ++f.frameMoves;
    if (f.quitting) return;
    bool drawn = false;
    if (f.device && !f.deviceLost && !f.minimised && f.renderingPauses == 0) {
        drawn = RenderAndPresent();
        CountFrameForStats();
    }
    CaptureFrame(frame, drawn);
    // The run's own end: no program may keep it open.
    if (f.options.quitAfterFrame > 0 && f.frameMoves >= f.options.quitAfterFrame) CloseWindow();
}

// ---- Messages ----

void CloseWindow() {
    Framework& f = Instance();
    if (f.closed) return;
    f.closed = true;
    f.quitting = true;
    // The window stays until shut-down: the device draws on it until it is released.
    if (f.window) SDL_HideWindow(f.window);
    SendWindowMessage(WM_DESTROY, 0, 0);
}

void HandleOwnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    Framework& f = Instance();
    const bool repeated = (lParam & kKeyWasDownBit) != 0;
    switch (message) {
        case WM_SYSKEYDOWN:
            if (wParam == VK_RETURN && (lParam & kKeyAltBit) && f.handleAltEnter && !repeated)
                DXUTToggleFullScreen();
            break;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE && f.handleEscape) {
                SendWindowMessage(WM_CLOSE, 0, 0);
            } else if (wParam == VK_PAUSE && f.handlePause && !repeated) {
                f.userTimePause = !f.userTimePause;
            }
            break;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED && !f.minimised) {
                f.minimised = true;
                DXUTPause(true, true);
            } else if (wParam != SIZE_MINIMIZED && f.minimised) {
                f.minimised = false;
                DXUTPause(false, false);
            }
            break;
        case WM_PAINT:
            // While drawing is paused the window still shows the last state when uncovered.
            if (f.device && !f.deviceLost && !f.minimised && f.renderingPauses > 0)
                RenderAndPresent();
            break;
        case WM_CLOSE:
            CloseWindow();
            break;
        default:
            break;
    }
}

void SendWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const auto& proc = Instance().callbacks.msgProc;
    if (proc.function) {
        bool noFurtherProcessing = false;
        proc.function(WindowHandle(), message, wParam, lParam, &noFurtherProcessing, proc.context);
        if (noFurtherProcessing) return;
    }
    HandleOwnMessage(message, wParam, lParam);
}

void Dispatch(const SDL_Event& event) {
    Framework& f = Instance();
    int width = 0;
    int height = 0;
    if (f.window) SDL_GetWindowSize(f.window, &width, &height);
    for (const WindowMessage& m : TranslateEvent(event, width, height)) {
        if (f.quitting) break;
        SendWindowMessage(m.message, m.wParam, m.lParam);
    }
}

}  // namespace

// ---- Host side ----

void SetCommandLine(const std::vector<std::string>& args) {
    Instance().commandLine = args;
}

void SetCommandLine(const wchar_t* commandLine) {
    Instance().commandLine = SplitCommandLine(commandLine ? commandLine : L"");
}

std::wstring JoinCommandLine(const std::vector<std::string>& args) {
    std::wstring line;
    for (const std::string& arg : args) {
        if (!line.empty()) line += L' ';
        const bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        if (quote) line += L'"';
        line += win32host::WideFromUtf8(arg);
        if (quote) line += L'"';
    }
    return line;
}

void SetDirect3DFactory(Direct3DFactory factory, void* context) {
    Instance().factory = factory;
    Instance().factoryContext = context;
}

long FrameMoveCount() {
    return Instance().frameMoves;
}

bool PresentsPaced() {
    return Instance().pacer.Pacing();
}

}  // namespace platform::framework

using namespace platform::framework;

// ---- Callbacks ----

void DXUTSetCallbackD3D9DeviceAcceptable(LPDXUTCALLBACKISD3D9DEVICEACCEPTABLE callback,
                                         void* userContext) {
    Instance().callbacks.deviceAcceptable = {callback, userContext};
}
void DXUTSetCallbackD3D9DeviceCreated(LPDXUTCALLBACKD3D9DEVICECREATED callback, void* userContext) {
    Instance().callbacks.deviceCreated = {callback, userContext};
}
void DXUTSetCallbackD3D9DeviceReset(LPDXUTCALLBACKD3D9DEVICERESET callback, void* userContext) {
    Instance().callbacks.deviceReset = {callback, userContext};
}
void DXUTSetCallbackD3D9FrameRender(LPDXUTCALLBACKD3D9FRAMERENDER callback, void* userContext) {
    Instance().callbacks.frameRender = {callback, userContext};
}
void DXUTSetCallbackD3D9DeviceLost(LPDXUTCALLBACKD3D9DEVICELOST callback, void* userContext) {
    Instance().callbacks.deviceLost = {callback, userContext};
}
void DXUTSetCallbackD3D9DeviceDestroyed(LPDXUTCALLBACKD3D9DEVICEDESTROYED callback,
                                        void* userContext) {
    Instance().callbacks.deviceDestroyed = {callback, userContext};
}
void DXUTSetCallbackDeviceChanging(LPDXUTCALLBACKMODIFYDEVICESETTINGS callback, void* userContext) {
    Instance().callbacks.deviceChanging = {callback, userContext};
}
void DXUTSetCallbackMsgProc(LPDXUTCALLBACKMSGPROC callback, void* userContext) {
    Instance().callbacks.msgProc = {callback, userContext};
}
void DXUTSetCallbackFrameMove(LPDXUTCALLBACKFRAMEMOVE callback, void* userContext) {
    Instance().callbacks.frameMove = {callback, userContext};
}

// ---- Set-up ----

HRESULT DXUTInit(bool parseCommandLine, bool showMsgBoxOnError, const WCHAR* extraCommandParams,
                 bool /*threadSafe*/) {
    Framework& f = Instance();
    if (f.initialised) return S_FALSE;
    f.initialised = true;
    f.exitCode = DXUT_EXIT_OK;
    f.showMessageBoxes = showMsgBoxOnError;
    f.liveObjectsAtStart = platform::LiveObjectCount();

    std::vector<std::string> args;
    if (parseCommandLine) args = f.commandLine;
    if (extraCommandParams) {
        for (std::string& arg : SplitCommandLine(extraCommandParams)) args.push_back(arg);
    }
    const ParseResult parsed = ParseOptions(args, &f.options);
    for (const std::string& warning : parsed.warnings)
        std::fprintf(stderr, "%s\n", warning.c_str());
    if (parsed.error != OptionError::kNone)
        return Fail(parsed.error == OptionError::kUnsupportedApi ? DXUT_EXIT_NO_DIRECT3D
                                                                 : DXUT_EXIT_CALLED_INCORRECTLY,
                    DXUTERR_INVALIDCALL, parsed.message);

    if (!f.options.keysFile.empty()) {
        std::string error;
        f.scriptedKeys = LoadScriptedKeys(f.options.keysFile, &error);
        if (!f.scriptedKeys) return Fail(DXUT_EXIT_CALLED_INCORRECTLY, DXUTERR_INVALIDCALL, error);
    }
    // Replayable runs: the game's clock starts at 0 and moves only from frame to frame.
    if (f.options.constantFrameTime) win32host::SetFixedTime(0);
    win32host::SetKeySource(&HeldKey, &f);

    if (f.options.headless) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return Fail(DXUT_EXIT_NO_DIRECT3D, DXUTERR_NODIRECT3D,
                    std::string("Could not open the display (") + SDL_GetError() +
                        "); -headless runs without one.");
    f.sdlStarted = true;
    // SDL falls back to drawing offscreen when there is no display server; a player would see
    // nothing, so that only happens on request (-headless or SDL_VIDEODRIVER).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!f.options.headless && !SDL_getenv("SDL_VIDEODRIVER") && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return Fail(DXUT_EXIT_NO_DIRECT3D, DXUTERR_NODIRECT3D,
                    "Could not open the display: no display server was found; -headless runs "
                    "without one.");
    f.lastCounter = f.statsStart = SDL_GetPerformanceCounter();
    return S_OK;
}

void DXUTSetHotkeyHandling(bool altEnterToggleFullScreen, bool escapeToQuit,
                           bool pauseToToggleTimePause) {
    Framework& f = Instance();
    f.handleAltEnter = altEnterToggleFullScreen;
    f.handleEscape = escapeToQuit;
    f.handlePause = pauseToToggleTimePause;
}

void DXUTSetCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen) {
    Framework& f = Instance();
    f.showCursorFullScreen = showCursorWhenFullScreen;
    f.clipCursorFullScreen = clipCursorWhenFullScreen;
}

HRESULT DXUTCreateWindow(const WCHAR* title, HINSTANCE /*hInstance*/, HICON hIcon, HMENU /*hMenu*/,
                         int x, int y) {
    Framework& f = Instance();
    if (title) f.title = win32host::Utf8FromWide(title);
    f.titleKnown = true;
    ReportPending();
    if (f.failed) return DXUTERR_INVALIDCALL;
    if (!f.initialised) DXUTInit();
    if (f.failed) return DXUTERR_INVALIDCALL;
    if (f.window) return S_FALSE;

    int px = x == CW_USEDEFAULT ? SDL_WINDOWPOS_CENTERED : x;
    int py = y == CW_USEDEFAULT ? SDL_WINDOWPOS_CENTERED : y;
    if (f.options.startX) px = *f.options.startX;
    if (f.options.startY) py = *f.options.startY;
    f.centred = px == SDL_WINDOWPOS_CENTERED && py == SDL_WINDOWPOS_CENTERED;
    // Hidden until the device exists, so the first thing shown is a frame.
    f.window = SDL_CreateWindow(f.title.c_str(), px, py, kDefaultWidth, kDefaultHeight,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!f.window)
        return Fail(DXUT_EXIT_NO_DIRECT3D, DXUTERR_NODIRECT3D,
                    std::string("Could not create the window: ") + SDL_GetError());
    if (!hIcon) SetProgramIcon(f.window);
    return S_OK;
}

HRESULT DXUTCreateDevice(bool windowed, int suggestedWidth, int suggestedHeight) {
    Framework& f = Instance();
    ReportPending();
    if (f.failed) return DXUTERR_INVALIDCALL;
    if (f.device) return S_FALSE;
    if (!f.window && FAILED(DXUTCreateWindow())) return DXUTERR_INVALIDCALL;

    f.d3d = f.factory ? f.factory(f.factoryContext) : Direct3DCreate9(D3D_SDK_VERSION);
    if (!f.d3d)
        return Fail(DXUT_EXIT_NO_DIRECT3D, DXUTERR_NODIRECT3D,
                    "Could not initialize Direct3D 9: no OpenGL 3.3 driver was found.");
    const UINT adapters = f.d3d->GetAdapterCount();
    if (f.options.adapter && static_cast<UINT>(*f.options.adapter) >= adapters)
        return Fail(
            DXUT_EXIT_NO_COMPATIBLE_DEVICE, DXUTERR_NOCOMPATIBLEDEVICES,
            "Bad option -adapter:" + std::to_string(*f.options.adapter) +
                ": there is no such adapter (" + std::to_string(adapters) +
                (adapters == 1 ? " adapter, numbered from 0)." : " adapters, numbered from 0)."));

    CandidateFilter filter;
    if (f.options.adapter) filter.adapter = static_cast<UINT>(*f.options.adapter);
    filter.halOnly = f.options.forceHal;
    filter.refOnly = f.options.forceRef;
    const auto& acceptable = f.callbacks.deviceAcceptable;
    f.candidates = EnumerateCandidates(
        f.d3d, filter, [&](D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool w) {
            return !acceptable.function ||
                   acceptable.function(caps, adapterFormat, backBuffer, w, acceptable.context);
        });
    const DeviceCandidate* best =
        ChooseCandidate(f.candidates, f.options.windowed.value_or(windowed));
    if (!best)
        return Fail(DXUT_EXIT_NO_COMPATIBLE_DEVICE, DXUTERR_NOCOMPATIBLEDEVICES,
                    "Could not find any compatible Direct3D devices.");

    f.windowedWidth = f.options.width.value_or(suggestedWidth > 0 ? suggestedWidth : kDefaultWidth);
    f.windowedHeight =
        f.options.height.value_or(suggestedHeight > 0 ? suggestedHeight : kDefaultHeight);
    return ChangeDevice(SettingsFor(*best));
}

HRESULT DXUTMainLoop(HACCEL /*accelerators*/) {
    Framework& f = Instance();
    ReportPending();
    if (f.failed) return DXUTERR_INVALIDCALL;
    if (!f.device)
        return Fail(DXUT_EXIT_CALLED_INCORRECTLY, DXUTERR_INVALIDCALL,
                    "DXUTMainLoop needs a device: call DXUTCreateDevice first.");
    f.lastCounter = SDL_GetPerformanceCounter();
    while (!f.quitting) {
        SDL_Event event;
        if (SDL_PollEvent(&event)) {
            Dispatch(event);
        } else {
            Frame();
        }
    }
    // Before the program reads its exit code, which a capture not written changes.
    if (!f.failed) ReportUnreachedCaptures();
    return f.failed ? E_FAIL : S_OK;
}

void DXUTShutdown(int exitCode) {
    Framework& f = Instance();
    if (exitCode != 0) f.exitCode = exitCode;
    ReportPending();
    if (!f.initialised) return;
    ReleaseDevice();
    if (f.d3d) f.d3d->Release();
    f.d3d = nullptr;
    if (f.window) SDL_DestroyWindow(f.window);
    f.window = nullptr;
    if (f.sdlStarted) SDL_Quit();
    win32host::SetKeySource(nullptr, nullptr);
    if (f.options.constantFrameTime) win32host::SetClockSource(nullptr, nullptr);

    const long alive = platform::LiveObjectCount() - f.liveObjectsAtStart;
    if (f.deviceLeaked || alive > 0) {
        std::fprintf(stderr, "%ld Direct3D objects were still alive at shutdown.\n", alive);
        f.exitCode = DXUT_EXIT_OBJECTS_ALIVE;
    }
    const int finalCode = DXUTGetExitCode();
    f = Framework{};
    f.exitCode = finalCode;
}

// ---- Queries and actions ----

int DXUTGetExitCode() {
    const Framework& f = Instance();
    if (f.exitCode != DXUT_EXIT_OK) return f.exitCode;
    if (f.captureFailed) return DXUT_EXIT_CAPTURE_FAILED;
    return f.ranOnReference ? DXUT_EXIT_REFERENCE_DEVICE : DXUT_EXIT_OK;
}

IDirect3D9* DXUTGetD3D9Object() {
    return Instance().d3d;
}
IDirect3DDevice9* DXUTGetD3D9Device() {
    return Instance().device;
}
HWND DXUTGetHWND() {
    return WindowHandle();
}

HRESULT DXUTToggleFullScreen() {
    Framework& f = Instance();
    if (!f.device || f.quitting) return DXUTERR_INVALIDCALL;
    const bool toWindowed = !f.settings.d3d9.pp.Windowed;
    // The same device in the other mode if the program accepted it, else the best there is.
    const DeviceCandidate* target = nullptr;
    for (const DeviceCandidate& c : f.candidates) {
        if (c.windowed != toWindowed) continue;
        const bool same = c.adapter == f.settings.d3d9.AdapterOrdinal &&
                          c.deviceType == f.settings.d3d9.DeviceType &&
                          c.backBufferFormat == f.settings.d3d9.pp.BackBufferFormat;
        if (!target || same) target = &c;
        if (same) break;
    }
    if (!target) {
        std::fprintf(stderr, "No accepted device runs %s; staying as we are.\n",
                     toWindowed ? "in a window" : "in full screen");
        return S_FALSE;
    }
    DXUTPause(true, true);
    const HRESULT hr = ChangeDevice(SettingsFor(*target));
    DXUTPause(false, false);
    return hr;
}

bool DXUTIsWindowed() {
    const Framework& f = Instance();
    return !f.device || f.settings.d3d9.pp.Windowed;
}

DXUTDeviceSettings DXUTGetDeviceSettings() {
    return Instance().settings;
}
double DXUTGetTime() {
    return Instance().time;
}
float DXUTGetElapsedTime() {
    return Instance().elapsed;
}

void DXUTPause(bool pauseTime, bool pauseRendering) {
    Framework& f = Instance();
    f.timePauses = std::max(0, f.timePauses + (pauseTime ? 1 : -1));
    f.renderingPauses = std::max(0, f.renderingPauses + (pauseRendering ? 1 : -1));
    if (!pauseTime && f.timePauses == 0) f.lastCounter = SDL_GetPerformanceCounter();
}

bool DXUTIsTimePaused() {
    const Framework& f = Instance();
    return f.timePauses > 0 || f.userTimePause;
}

bool DXUTIsRenderingPaused() {
    return Instance().renderingPauses > 0;
}

const WCHAR* DXUTGetFrameStats(bool showFPS) {
    Framework& f = Instance();
    f.stats.clear();
    if (f.options.noStats) return f.stats.c_str();
    wchar_t line[128];
    const DXUTD3D9DeviceSettings& s = f.settings.d3d9;
    const wchar_t* type = s.DeviceType == D3DDEVTYPE_REF ? L"REF" : L"HAL";
    if (showFPS)
        std::swprintf(line, 128, L"%.2f fps (%ux%u), %ls", f.fps, s.pp.BackBufferWidth,
                      s.pp.BackBufferHeight, type);
    else
        std::swprintf(line, 128, L"(%ux%u), %ls", s.pp.BackBufferWidth, s.pp.BackBufferHeight,
                      type);
    f.stats = line;
    return f.stats.c_str();
}

bool DXUTGetAutomation() {
    return Instance().options.automation;
}
