// The exported calls that set the framework up, run it and shut it down.
#include <string>
#include <vector>

#include "platform/framework/captures.h"
#include "platform/framework/device_lifecycle.h"
#include "platform/framework/errors.h"
#include "platform/framework/framework_state.h"
#include "platform/framework/journaling.h"
#include "platform/io/wide_text.h"
#include "platform/log/log.h"
#include "platform/win32/host.h"

using namespace platform::framework;

namespace {

bool HeldKey(int virtualKey, void* context) {
    const Framework& f = *static_cast<Framework*>(context);
    if (f.setup.scriptedKeys) return f.setup.scriptedKeys->Held(virtualKey, f.loop.currentFrame);
    return PlatformBackend().KeyHeld(virtualKey);
}

bool LoopPass() {
    return RunFrameStep().running;
}

// After the last pass: known now, so the exit code the program reads after the loop includes
// them.
void LoopEnd() {
    if (!Instance().loop.failed) ReportUnreachedCaptures();
}

}  // namespace

bool platform::framework::InputHoldsKey(int virtualKey) {
    return HeldKey(virtualKey, &Instance());
}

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
    Setup& s = f.setup;
    if (s.initialised) return S_FALSE;
    s.initialised = true;
    f.loop.exitCode = DXUT_EXIT_OK;
    s.showMessageBoxes = showMsgBoxOnError;
    s.liveObjectsAtStart = platform::LiveObjectCount();

    std::vector<std::string> args;
    if (parseCommandLine) args = s.commandLine;
    if (extraCommandParams) {
        for (std::string& arg : SplitCommandLine(extraCommandParams)) args.push_back(arg);
    }
    const ParseResult parsed = ParseOptions(args, &s.options);
    for (const std::string& warning : parsed.warnings) platform::log::Warn(warning);
    if (parsed.error != OptionError::kNone)
        return Fail(parsed.error == OptionError::kUnsupportedApi ? DXUT_EXIT_NO_DIRECT3D
                                                                 : DXUT_EXIT_CALLED_INCORRECTLY,
                    DXUTERR_INVALIDCALL, parsed.message);
    if (s.options.help) {
        // The run ends here with code 0: every later call returns at once, as after a failure,
        // so no window or display is needed.
        f.loop.failed = true;
        f.loop.quitting = true;
        f.reporting.helpPending = true;
        if (f.reporting.titleKnown) ReportPending();
        return S_FALSE;
    }
    if (s.options.verbose) platform::log::SetVerbose(true);

    if (!s.options.keysFile.empty()) {
        std::string error;
        s.scriptedKeys = LoadScriptedKeys(s.options.keysFile, &error);
        if (!s.scriptedKeys) return Fail(DXUT_EXIT_CALLED_INCORRECTLY, DXUTERR_INVALIDCALL, error);
    }
    // Replayable runs: the game's clock starts at 0 and moves only from frame to frame.
    if (s.options.constantFrameTime) win32host::SetFixedTime(0);
    win32host::SetKeySource(&HeldKey, &f);
    if (!StartJournaling()) return DXUTERR_INVALIDCALL;

    std::string error;
    if (!PlatformBackend().Start(s.options.headless, &error))
        return Fail(DXUT_EXIT_NO_DIRECT3D, DXUTERR_NODIRECT3D, error);
    f.device.started = true;
    f.loop.lastTick = f.loop.statsStart = PlatformBackend().Seconds();
    return S_OK;
}

void DXUTSetHotkeyHandling(bool altEnterToggleFullScreen, bool escapeToQuit,
                           bool pauseToToggleTimePause) {
    Setup& s = Instance().setup;
    s.handleAltEnter = altEnterToggleFullScreen;
    s.handleEscape = escapeToQuit;
    s.handlePause = pauseToToggleTimePause;
}

void DXUTSetCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen) {
    Setup& s = Instance().setup;
    s.showCursorFullScreen = showCursorWhenFullScreen;
    s.clipCursorFullScreen = clipCursorWhenFullScreen;
}

HRESULT DXUTCreateWindow(const WCHAR* title, HINSTANCE /*hInstance*/, HICON hIcon, HMENU /*hMenu*/,
                         int x, int y) {
    Framework& f = Instance();
    if (title) f.reporting.title = platform::io::Utf8FromWide(title);
    f.reporting.titleKnown = true;
    ReportPending();
    if (f.loop.failed) return DXUTERR_INVALIDCALL;
    if (!f.setup.initialised) DXUTInit();
    if (f.loop.failed) return DXUTERR_INVALIDCALL;
    if (f.device.windowOpen) return S_FALSE;

    WindowRequest request;
    request.title = f.reporting.title;
    if (x != CW_USEDEFAULT) request.x = x;
    if (y != CW_USEDEFAULT) request.y = y;
    if (f.setup.options.startX) request.x = *f.setup.options.startX;
    if (f.setup.options.startY) request.y = *f.setup.options.startY;
    request.programIcon = hIcon == nullptr;
    std::string error;
    if (!PlatformBackend().OpenWindow(request, &error))
        return Fail(DXUT_EXIT_NO_DIRECT3D, DXUTERR_NODIRECT3D, error);
    f.device.windowOpen = true;
    return S_OK;
}

HRESULT DXUTCreateDevice(bool windowed, int suggestedWidth, int suggestedHeight) {
    Framework& f = Instance();
    ReportPending();
    if (f.loop.failed) return DXUTERR_INVALIDCALL;
    if (f.device.device) return S_FALSE;
    if (!f.device.windowOpen && FAILED(DXUTCreateWindow())) return DXUTERR_INVALIDCALL;
    return CreateFirstDevice(windowed, suggestedWidth, suggestedHeight);
}

HRESULT DXUTMainLoop(HACCEL /*accelerators*/) {
    Framework& f = Instance();
    ReportPending();
    if (f.loop.failed) return DXUTERR_INVALIDCALL;
    if (!f.device.device)
        return Fail(DXUT_EXIT_CALLED_INCORRECTLY, DXUTERR_INVALIDCALL,
                    "DXUTMainLoop needs a device: call DXUTCreateDevice first.");
    f.loop.lastTick = PlatformBackend().Seconds();
    if (PlatformBackend().RunOwnLoop(&LoopPass, &LoopEnd)) return S_OK;
    for (;;) {
        const FrameStep step = RunFrameStep();
        if (!step.running) break;
        if (step.restSeconds > 0.0) PlatformBackend().Rest(step.restSeconds);
    }
    LoopEnd();
    return f.loop.failed ? E_FAIL : S_OK;
}

void DXUTShutdown(int exitCode) {
    Framework& f = Instance();
    if (exitCode != 0) f.loop.exitCode = exitCode;
    ReportPending();
    if (!f.setup.initialised) return;
    if (!f.loop.failed) ReportUnreachedCaptures();
    FinishJournaling();
    ReleaseDevice();
    if (f.device.d3d) f.device.d3d->Release();
    f.device.d3d = nullptr;
    PlatformBackend().Stop();
    win32host::SetKeySource(nullptr, nullptr);
    if (f.setup.options.constantFrameTime) win32host::SetClockSource(nullptr, nullptr);

    const long alive = platform::LiveObjectCount() - f.setup.liveObjectsAtStart;
    if (f.device.leaked || alive > 0) {
        platform::log::Error(
            platform::log::Format("%ld Direct3D objects were still alive at shutdown.", alive));
        f.loop.exitCode = DXUT_EXIT_OBJECTS_ALIVE;
    }
    const int finalCode = DXUTGetExitCode();
    f = Framework{};
    f.loop.exitCode = finalCode;
}
