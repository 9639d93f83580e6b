// The Direct3D object: one adapter (the display), HAL when the GL driver is hardware, REF when
// it is Mesa's software rasterizer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/formats.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/texture_formats.h"
#include "platform/log/log.h"

namespace platform::gl {

namespace {

struct Probe {
    bool done = false;
    bool ok = false;
    DriverInfo driver;
};

// The driver is asked once per process.
const Probe& ProbeOnce() {
    static Probe probe;
    if (probe.done) return probe;
    probe.ok = ProbeDriver(&probe.driver);
    probe.done = true;
    return probe;
}

bool BackBufferFormat(D3DFORMAT f) {
    return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_R5G6B5;
}

bool DisplayFormat(D3DFORMAT f) {
    return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5;
}

bool DepthFormat(D3DFORMAT f) {
    return f == D3DFMT_D24S8 || f == D3DFMT_D24X8 || f == D3DFMT_D16 || f == D3DFMT_D32;
}

class Direct3D final : public RefCounted<IDirect3D9> {
  public:
    explicit Direct3D(const DriverInfo& driver) : driver_(driver) {}

    UINT GetAdapterCount() override { return 1; }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD /*flags*/,
                                 D3DADAPTER_IDENTIFIER9* id) override {
        if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
        std::memset(id, 0, sizeof *id);
        std::snprintf(id->Driver, sizeof id->Driver, "OpenGL 3.3 core (veerbird_gl)");
        std::snprintf(id->Description, sizeof id->Description, "%s", driver_.renderer.c_str());
        std::snprintf(id->DeviceName, sizeof id->DeviceName, "display0");
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        if (adapter != 0 || format != D3DFMT_X8R8G8B8) return 0;
        return context::DisplayModeCount();
    }

    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                             D3DDISPLAYMODE* out) override {
        if (!out || mode >= GetAdapterModeCount(adapter, format)) return D3DERR_INVALIDCALL;
        return context::DisplayModeAt(mode, out) ? D3D_OK : D3DERR_INVALIDCALL;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
        if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
        if (!context::DesktopMode(out)) *out = {800, 600, 60, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                            D3DFORMAT backBuffer, BOOL windowed) override {
        if (adapter != 0) return D3DERR_INVALIDCALL;
        if (!Available(type)) return D3DERR_NOTAVAILABLE;
        if (!DisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
        if (backBuffer == D3DFMT_UNKNOWN && windowed) return D3D_OK;
        return BackBufferFormat(backBuffer) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override {
        if (adapter != 0) return D3DERR_INVALIDCALL;
        if (!Available(type) || !DisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            return resourceType == D3DRTYPE_SURFACE && DepthFormat(format) ? D3D_OK
                                                                           : D3DERR_NOTAVAILABLE;
        if (resourceType != D3DRTYPE_TEXTURE) return D3DERR_NOTAVAILABLE;
        // Textures cannot be render targets here, nor make their own mip chains.
        if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP)) return D3DERR_NOTAVAILABLE;
        if ((usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) && !BackBufferFormat(format))
            return D3DERR_NOTAVAILABLE;
        return TextureFormatFor(format, driver_.s3tc).supported ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
        if (!Available(type)) return D3DERR_NOTAVAILABLE;
        std::memset(caps, 0, sizeof *caps);
        caps->DeviceType = type;
        caps->AdapterOrdinal = adapter;
        caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        const DWORD size =
            static_cast<DWORD>(driver_.maxTextureSize > 0 ? driver_.maxTextureSize : 2048);
        caps->MaxTextureWidth = caps->MaxTextureHeight = size < 16384 ? size : 16384;
        caps->MaxActiveLights = platform::kActiveLights;
        caps->MaxPrimitiveCount = 0xFFFFFF;
        caps->MaxVertexIndex = 0xFFFFFF;
        caps->MaxStreams = 1;
        caps->MaxSimultaneousTextures = 1;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD /*flags*/,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (adapter != 0 || !params) return D3DERR_INVALIDCALL;
        if (!Available(type)) {
            log::Error(
                log::Format("IDirect3D9::CreateDevice: device type %u is not available", type));
            return D3DERR_NOTAVAILABLE;
        }
        HWND handle = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
        auto* window = reinterpret_cast<NativeWindow*>(handle);
        if (!window) {
            log::Error("IDirect3D9::CreateDevice: no window");
            return D3DERR_INVALIDCALL;
        }
        D3DPRESENT_PARAMETERS p = *params;
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
            int w = 0, h = 0;
            context::DrawableSize(window, &w, &h);
            if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<UINT>(w > 0 ? w : 1);
            if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<UINT>(h > 0 ? h : 1);
        }
        if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
        if (!BackBufferFormat(p.BackBufferFormat)) {
            log::Error(log::Format("IDirect3D9::CreateDevice: back buffer format %s not supported",
                                   FormatName(p.BackBufferFormat)));
            return D3DERR_NOTAVAILABLE;
        }
        if (p.BackBufferCount == 0) p.BackBufferCount = 1;
        p.hDeviceWindow = handle;
        // Best effort: Mesa reads this when it picks a driver, which may already have happened.
        if (type == D3DDEVTYPE_REF && !driver_.software) context::PreferSoftware();
        GlDevice* created = GlDevice::Create(this, adapter, type, window, p, false);
        if (!created) return D3DERR_NOTAVAILABLE;
        *params = p;
        *device = created;
        return D3D_OK;
    }

  private:
    // HAL is a hardware driver. REF is Mesa's software rasterizer: there when the driver is
    // software; on hardware, Mesa usually has llvmpipe too, chosen before the first context.
    bool Available(D3DDEVTYPE type) const {
        if (type == D3DDEVTYPE_HAL) return !driver_.software;
        return type == D3DDEVTYPE_REF;
    }

    DriverInfo driver_;
};

}  // namespace

}  // namespace platform::gl

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) {
        platform::log::Error(platform::log::Format("Direct3DCreate9: SDK version %u, expected %u",
                                                   sdkVersion, D3D_SDK_VERSION));
        return nullptr;
    }
    if (!platform::gl::context::VideoStarted()) {
        platform::log::Error("Direct3DCreate9: the window system is not started");
        return nullptr;
    }
    const platform::gl::Probe& probe = platform::gl::ProbeOnce();
    if (!probe.ok) return nullptr;
    return new platform::gl::Direct3D(probe.driver);
}
