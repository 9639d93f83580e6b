#include "platform/framework/device_lifecycle.h"

#include <cstdio>
#include <string>

#include "platform/framework/errors.h"
#include "platform/framework/framework_state.h"
#include "platform/log/log.h"

namespace platform::framework {

namespace {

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
    pp.BackBufferWidth = static_cast<UINT>(f.device.backBufferWidth);
    pp.BackBufferHeight = static_cast<UINT>(f.device.backBufferHeight);
    pp.BackBufferFormat = candidate.backBufferFormat;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = PlatformBackend().Window();
    pp.Windowed = candidate.windowed ? TRUE : FALSE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = f.setup.options.forceVsync.value_or(true)
                                  ? D3DPRESENT_INTERVAL_DEFAULT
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

// Vsync holds for a window on a display; headless and offscreen runs draw as fast as they can
// (scripted runs and tests stay quick) unless -forcevsync:1 asks otherwise.
void StartPacing() {
    Framework& f = Instance();
    const bool vsync =
        f.device.settings.d3d9.pp.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE &&
        (DisplaySeen() || f.setup.options.forceVsync.value_or(false));
    PlatformBackend().DeviceReady(f.device.device, !f.setup.options.captures.empty());
    const DisplayTiming timing = PlatformBackend().Timing();
    f.loop.pacer.Start(vsync, vsync && timing.swapIntervalRefused, timing.refreshPeriod);
}

HRESULT AnnounceReset() {
    Framework& f = Instance();
    StartPacing();
    const auto& reset = f.callbacks.deviceReset;
    if (reset.function) {
        D3DSURFACE_DESC desc = BackBufferDescription(f.device.settings.d3d9.pp);
        HRESULT hr = reset.function(f.device.device, &desc, reset.context);
        if (FAILED(hr))
            return Fail(CallbackExitCode(hr, DXUT_EXIT_RESETTING_DEVICE_OBJECTS),
                        DXUTERR_RESETTINGDEVICEOBJECTS,
                        "The program failed to prepare its objects for the Direct3D device.");
    }
    f.device.objectsReset = true;
    PlatformBackend().RevealWindow();
    // The program loaded its media with the device: over the window, say which were missing.
    ReportMissingMedia();
    return S_OK;
}

void AnnounceLost() {
    Framework& f = Instance();
    if (!f.device.objectsReset) return;
    f.device.objectsReset = false;
    const auto& lost = f.callbacks.deviceLost;
    if (lost.function) lost.function(lost.context);
}

// Creates the device of the current settings and announces it: created, then reset.
HRESULT CreateFromSettings(int failureExitCode) {
    Framework& f = Instance();
    DXUTD3D9DeviceSettings& s = f.device.settings.d3d9;
    const HWND window = PlatformBackend().Window();
    s.pp.hDeviceWindow = window;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS pp = s.pp;
    PlatformBackend().AdjustPresentation(&pp);
    HRESULT hr = f.device.d3d->CreateDevice(s.AdapterOrdinal, s.DeviceType, window, s.BehaviorFlags,
                                            &pp, &device);
    if (FAILED(hr) || !device)
        return Fail(failureExitCode, DXUTERR_CREATINGDEVICE,
                    failureExitCode == DXUT_EXIT_RESETTING_DEVICE
                        ? "Failed resetting the Direct3D device."
                        : "Failed creating the Direct3D device.");
    f.device.device = device;
    f.device.lost = false;
    if (s.DeviceType == D3DDEVTYPE_REF && !f.device.ranOnReference) {
        f.device.ranOnReference = true;
        if (!f.setup.options.forceRef) log::Warn(PlatformBackend().ReferenceDeviceNote());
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
    f.device.objectsCreated = true;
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
    if (f.device.device && SameDevice(f.device.settings, next)) {
        AnnounceLost();
        DXUTDeviceSettings attempt = next;
        attempt.d3d9.pp.hDeviceWindow = PlatformBackend().Window();
        D3DPRESENT_PARAMETERS pp = attempt.d3d9.pp;
        PlatformBackend().AdjustPresentation(&pp);
        if (SUCCEEDED(f.device.device->Reset(&pp))) {
            f.device.settings = attempt;
            f.device.lost = false;
            return AnnounceReset();
        }
        failureExitCode = DXUT_EXIT_RESETTING_DEVICE;
    }
    ReleaseDevice();
    f.device.settings = next;
    return CreateFromSettings(failureExitCode);
}

// A new device or a change of the current one, as the program's settings callback allows.
HRESULT ChangeDevice(DXUTDeviceSettings next) {
    Framework& f = Instance();
    const auto& changing = f.callbacks.deviceChanging;
    if (changing.function && !changing.function(&next, changing.context)) {
        if (f.device.device) return S_FALSE;  // the current device stays
        return Fail(DXUT_EXIT_NO_COMPATIBLE_DEVICE, DXUTERR_NOCOMPATIBLEDEVICES,
                    "The program refused the settings of every compatible Direct3D device.");
    }
    const D3DPRESENT_PARAMETERS& pp = next.d3d9.pp;
    // A size the program chose in its callback holds for later toggles too.
    f.device.backBufferWidth = static_cast<int>(pp.BackBufferWidth);
    f.device.backBufferHeight = static_cast<int>(pp.BackBufferHeight);
    WindowMode mode;
    mode.windowed = pp.Windowed != FALSE;
    mode.width = f.device.windowWidth;
    mode.height = f.device.windowHeight;
    mode.showCursorFullScreen = f.setup.showCursorFullScreen;
    mode.clipCursorFullScreen = f.setup.clipCursorFullScreen;
    PlatformBackend().ApplyWindowMode(mode);
    return ResetOrRecreate(next);
}

HRESULT NoSuchAdapter(UINT adapters) {
    const int asked = *Instance().setup.options.adapter;
    return Fail(
        DXUT_EXIT_NO_COMPATIBLE_DEVICE, DXUTERR_NOCOMPATIBLEDEVICES,
        "Bad option -adapter:" + std::to_string(asked) + ": there is no such adapter (" +
            std::to_string(adapters) +
            (adapters == 1 ? " adapter, numbered from 0)." : " adapters, numbered from 0)."));
}

}  // namespace

HRESULT CreateFirstDevice(bool windowed, int suggestedWidth, int suggestedHeight) {
    Framework& f = Instance();
    const Options& o = f.setup.options;
    f.device.d3d = f.setup.factory ? f.setup.factory(f.setup.factoryContext)
                                   : PlatformBackend().CreateDirect3D();
    if (!f.device.d3d)
        return Fail(DXUT_EXIT_NO_DIRECT3D, DXUTERR_NODIRECT3D, PlatformBackend().NoDirect3DText());
    const UINT adapters = f.device.d3d->GetAdapterCount();
    if (o.adapter && static_cast<UINT>(*o.adapter) >= adapters) return NoSuchAdapter(adapters);

    CandidateFilter filter;
    if (o.adapter) filter.adapter = static_cast<UINT>(*o.adapter);
    filter.halOnly = o.forceHal;
    filter.refOnly = o.forceRef;
    const auto& acceptable = f.callbacks.deviceAcceptable;
    f.device.candidates = EnumerateCandidates(
        f.device.d3d, filter,
        [&](D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool w) {
            return !acceptable.function ||
                   acceptable.function(caps, adapterFormat, backBuffer, w, acceptable.context);
        });
    const DeviceCandidate* best =
        ChooseCandidate(f.device.candidates, o.windowed.value_or(windowed));
    if (!best)
        return Fail(DXUT_EXIT_NO_COMPATIBLE_DEVICE, DXUTERR_NOCOMPATIBLEDEVICES,
                    "Could not find any compatible Direct3D devices.");

    f.device.backBufferWidth = suggestedWidth > 0 ? suggestedWidth : kDefaultWidth;
    f.device.backBufferHeight = suggestedHeight > 0 ? suggestedHeight : kDefaultHeight;
    f.device.windowWidth = o.width.value_or(f.device.backBufferWidth);
    f.device.windowHeight = o.height.value_or(f.device.backBufferHeight);
    return ChangeDevice(SettingsFor(*best));
}

HRESULT ToggleDeviceMode() {
    Framework& f = Instance();
    const DXUTD3D9DeviceSettings& now = f.device.settings.d3d9;
    const bool toWindowed = !now.pp.Windowed;
    // The same device in the other mode if the program accepted it, else the best there is.
    const DeviceCandidate* target = nullptr;
    for (const DeviceCandidate& c : f.device.candidates) {
        if (c.windowed != toWindowed) continue;
        const bool same = c.adapter == now.AdapterOrdinal && c.deviceType == now.DeviceType &&
                          c.backBufferFormat == now.pp.BackBufferFormat;
        if (!target || same) target = &c;
        if (same) break;
    }
    if (!target) {
        log::Warn(log::Format("No accepted device runs %s; staying as we are.",
                              toWindowed ? "in a window" : "in full screen"));
        return S_FALSE;
    }
    DXUTPause(true, true);
    const HRESULT hr = ChangeDevice(SettingsFor(*target));
    DXUTPause(false, false);
    return hr;
}

bool RecoverLostDevice() {
    Framework& f = Instance();
    const HRESULT state = f.device.device->TestCooperativeLevel();
    if (state == D3DERR_DEVICELOST) return false;
    if (state == D3DERR_DEVICENOTRESET) {
        ResetOrRecreate(f.device.settings);
        return !f.loop.quitting && f.device.device;
    }
    f.device.lost = false;
    return true;
}

void ReleaseDevice() {
    Framework& f = Instance();
    if (!f.device.device) return;
    AnnounceLost();
    if (f.device.objectsCreated) {
        f.device.objectsCreated = false;
        const auto& destroyed = f.callbacks.deviceDestroyed;
        if (destroyed.function) destroyed.function(destroyed.context);
    }
    const ULONG left = f.device.device->Release();
    f.device.device = nullptr;
    if (left != 0) {
        log::Error(log::Format("The Direct3D device still had %u references after its release.",
                               static_cast<unsigned>(left)));
        f.device.leaked = true;
    }
}

}  // namespace platform::framework
