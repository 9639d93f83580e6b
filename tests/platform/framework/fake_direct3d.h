// A Direct3D object for framework tests: adapters and device types as configured, devices that
// record calls and draw nothing.
#pragma once

#include <set>
#include <vector>

#include "platform/d3d9/recording_device.h"

namespace testing_support {

// Present's answer when the driver is gone for good.
constexpr HRESULT kDeviceRemoved = MakeHResult(0x88760870u);

// How the devices made lose themselves, as a real device does when another program takes the
// display or the driver restarts. Presents are counted over all devices made, from 0.
struct DeviceFaults {
    std::set<int> lostAtPresents;  // these presents find the device lost
    int removedAtPresent = -1;     // this one finds it removed
    // After a loss, TestCooperativeLevel says lost this many times, then "not reset" until a
    // Reset succeeds.
    int stillLostPolls = 0;
    // Counted here.
    int presents = 0;
    int resets = 0;
};

struct FakeDirect3DConfig {
    UINT adapters = 1;
    bool hal = true;
    bool ref = true;
    // Back-buffer formats whose textures blend after the pixel shader.
    std::set<D3DFORMAT> blendable = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
    HRESULT createResult = D3D_OK;
    // Where the types of the devices made are written (the framework owns the object itself).
    std::vector<D3DDEVTYPE>* createdTypes = nullptr;
    // Devices that can be lost (null: recording devices, never lost).
    DeviceFaults* faults = nullptr;
};

class FakeDirect3D final : public platform::RefCounted<platform::Direct3DInterface> {
  public:
    explicit FakeDirect3D(const FakeDirect3DConfig& config) : config_(config) {}

    UINT GetAdapterCount() override { return config_.adapters; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                                 D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                             D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

  private:
    bool Has(UINT adapter, D3DDEVTYPE type) const;

    FakeDirect3DConfig config_;
};

}  // namespace testing_support
