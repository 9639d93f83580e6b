// A Direct3D object for framework tests: adapters and device types as configured, devices that
// record calls and draw nothing.
#pragma once

#include <set>
#include <vector>

#include "platform/d3d9/recording_device.h"

namespace testing_support {

struct FakeDirect3DConfig {
    UINT adapters = 1;
    bool hal = true;
    bool ref = true;
    // Back-buffer formats whose textures blend after the pixel shader.
    std::set<D3DFORMAT> blendable = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
    HRESULT createResult = D3D_OK;
    // Where the types of the devices made are written (the framework owns the object itself).
    std::vector<D3DDEVTYPE>* createdTypes = nullptr;
};

class FakeDirect3D final : public platform::RefCounted<IDirect3D9> {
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
