#include "tests/platform/framework/fake_direct3d.h"

#include <cstring>

namespace testing_support {

namespace {

// Draws nothing; Present and TestCooperativeLevel follow the faults.
class LosableDevice final : public platform::StateDevice {
  public:
    LosableDevice(const D3DPRESENT_PARAMETERS& params, DeviceFaults& faults)
        : StateDevice(nullptr, D3DADAPTER_DEFAULT, D3DDEVTYPE_NULLREF, params), faults_(faults) {}

    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
        const int present = faults_.presents++;
        if (present == faults_.removedAtPresent) return kDeviceRemoved;
        if (faults_.lostAtPresents.count(present) != 0) {
            lost_ = true;
            pollsLeft_ = faults_.stillLostPolls;
        }
        return lost_ ? D3DERR_DEVICELOST : D3D_OK;
    }
    HRESULT TestCooperativeLevel() override {
        if (!lost_) return D3D_OK;
        if (pollsLeft_ > 0) {
            --pollsLeft_;
            return D3DERR_DEVICELOST;
        }
        return D3DERR_DEVICENOTRESET;
    }
    HRESULT BeginScene() override { return EnterScene(); }
    HRESULT EndScene() override { return LeaveScene(); }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3D_OK; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3D_OK; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) override {
        return D3D_OK;
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return D3D_OK; }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT,
                                   const void*, UINT) override {
        return D3D_OK;
    }

  protected:
    // A lost device takes a Reset only once the driver says it may be reset.
    HRESULT OnReset(const D3DPRESENT_PARAMETERS&) override {
        if (lost_ && pollsLeft_ > 0) return D3DERR_DEVICELOST;
        lost_ = false;
        ++faults_.resets;
        return D3D_OK;
    }

  private:
    DeviceFaults& faults_;
    bool lost_ = false;
    int pollsLeft_ = 0;
};

}  // namespace

bool FakeDirect3D::Has(UINT adapter, D3DDEVTYPE type) const {
    if (adapter >= config_.adapters) return false;
    return (type == D3DDEVTYPE_HAL && config_.hal) || (type == D3DDEVTYPE_REF && config_.ref);
}

HRESULT FakeDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) {
    if (adapter >= config_.adapters || !id) return D3DERR_INVALIDCALL;
    std::memset(id, 0, sizeof *id);
    std::strcpy(id->Description, "fake adapter");
    return D3D_OK;
}

UINT FakeDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    return adapter < config_.adapters && format == D3DFMT_X8R8G8B8 ? 1 : 0;
}

HRESULT FakeDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                                       D3DDISPLAYMODE* displayMode) {
    if (mode != 0 || GetAdapterModeCount(adapter, format) == 0) return D3DERR_INVALIDCALL;
    return GetAdapterDisplayMode(adapter, displayMode);
}

HRESULT FakeDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter >= config_.adapters || !mode) return D3DERR_INVALIDCALL;
    *mode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    return D3D_OK;
}

HRESULT FakeDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      D3DFORMAT backBufferFormat, BOOL) {
    if (!Has(adapter, type) || adapterFormat != D3DFMT_X8R8G8B8) return D3DERR_NOTAVAILABLE;
    const bool renderable = backBufferFormat == D3DFMT_A8R8G8B8 ||
                            backBufferFormat == D3DFMT_X8R8G8B8 ||
                            backBufferFormat == D3DFMT_R5G6B5;
    return renderable ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage,
                                        D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    if (!Has(adapter, type) || resourceType != D3DRTYPE_TEXTURE) return D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) && !config_.blendable.count(checkFormat))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT FakeDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (!Has(adapter, type) || !caps) return D3DERR_NOTAVAILABLE;
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = type;
    caps->AdapterOrdinal = adapter;
    caps->DevCaps = type == D3DDEVTYPE_HAL ? D3DDEVCAPS_HWTRANSFORMANDLIGHT : 0;
    caps->MaxActiveLights = 8;
    return D3D_OK;
}

HRESULT FakeDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD,
                                   D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
    if (!device || !params || !Has(adapter, type)) return D3DERR_INVALIDCALL;
    if (FAILED(config_.createResult)) return config_.createResult;
    if (config_.faults)
        *device = new LosableDevice(*params, *config_.faults);
    else
        *device = new platform::RecordingDevice(*params);
    if (config_.createdTypes) config_.createdTypes->push_back(type);
    return D3D_OK;
}

}  // namespace testing_support
