// The exported calls that ask the framework or act on a running one.
#include <algorithm>
#include <cwchar>

#include "platform/framework/device_lifecycle.h"
#include "platform/framework/framework_state.h"

using namespace platform::framework;

int DXUTGetExitCode() {
    const Framework& f = Instance();
    if (f.loop.exitCode != DXUT_EXIT_OK) return f.loop.exitCode;
    if (f.loop.captureFailed) return DXUT_EXIT_CAPTURE_FAILED;
    return f.device.ranOnReference ? DXUT_EXIT_REFERENCE_DEVICE : DXUT_EXIT_OK;
}

IDirect3D9* DXUTGetD3D9Object() {
    return Instance().device.d3d;
}
IDirect3DDevice9* DXUTGetD3D9Device() {
    return Instance().device.device;
}
HWND DXUTGetHWND() {
    return PlatformBackend().Window();
}

HRESULT DXUTToggleFullScreen() {
    const Framework& f = Instance();
    if (!f.device.device || f.loop.quitting) return DXUTERR_INVALIDCALL;
    return ToggleDeviceMode();
}

bool DXUTIsWindowed() {
    const Framework& f = Instance();
    return !f.device.device || f.device.settings.d3d9.pp.Windowed;
}

DXUTDeviceSettings DXUTGetDeviceSettings() {
    return Instance().device.settings;
}
double DXUTGetTime() {
    return Instance().loop.time;
}
float DXUTGetElapsedTime() {
    return Instance().loop.elapsed;
}

void DXUTPause(bool pauseTime, bool pauseRendering) {
    LoopState& loop = Instance().loop;
    loop.timePauses = std::max(0, loop.timePauses + (pauseTime ? 1 : -1));
    loop.renderingPauses = std::max(0, loop.renderingPauses + (pauseRendering ? 1 : -1));
    if (!pauseTime && loop.timePauses == 0) loop.lastTick = PlatformBackend().Seconds();
}

bool DXUTIsTimePaused() {
    const LoopState& loop = Instance().loop;
    return loop.timePauses > 0 || loop.userTimePause;
}

bool DXUTIsRenderingPaused() {
    return Instance().loop.renderingPauses > 0;
}

const WCHAR* DXUTGetFrameStats(bool showFPS) {
    Framework& f = Instance();
    std::wstring& stats = f.loop.stats;
    stats.clear();
    if (f.setup.options.noStats) return stats.c_str();
    wchar_t line[128];
    const DXUTD3D9DeviceSettings& s = f.device.settings.d3d9;
    const wchar_t* type = s.DeviceType == D3DDEVTYPE_REF ? L"REF" : L"HAL";
    if (showFPS)
        std::swprintf(line, 128, L"%.2f fps (%ux%u), %ls", f.loop.fps, s.pp.BackBufferWidth,
                      s.pp.BackBufferHeight, type);
    else
        std::swprintf(line, 128, L"(%ux%u), %ls", s.pp.BackBufferWidth, s.pp.BackBufferHeight,
                      type);
    stats = line;
    return stats.c_str();
}

bool DXUTGetAutomation() {
    return Instance().setup.options.automation;
}
