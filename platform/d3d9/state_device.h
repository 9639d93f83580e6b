// The part of a Direct3D 9 device that every backend shares: all Set/Get state with the
// platform's defaults, CPU-side resource creation, the default-pool rule of Reset, and an
// optional log of every call. A backend derives from it and draws.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/resources.h"
#include "platform/d3d9/system_interfaces.h"
#include "platform/log/log.h"

namespace platform {

// Everything a draw depends on, as the caller last set it.
struct DeviceState {
    DWORD renderStates[kRenderStateCount];
    DWORD samplerStates[kTextureStages][kSamplerStateCount];
    DWORD stageStates[kTextureStages][kStageStateCount];
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DMATERIAL9 material;
    D3DVIEWPORT9 viewport;
    Texture* textures[kTextureStages];  // not referenced; cleared when a texture dies
    DWORD fvf;
    VertexBuffer* streamSource;  // stream 0 only
    UINT streamOffset;
    UINT streamStride;
    IndexBuffer* indices;
};

struct LightSlot {
    D3DLIGHT9 light;
    bool enabled;
};

// Bits of DeviceState that changed since the backend last called TakeDirty.
enum DirtyBits : std::uint32_t {
    kDirtyWorld = 1u << 0,
    kDirtyView = 1u << 1,
    kDirtyProjection = 1u << 2,
    kDirtyMaterial = 1u << 3,
    kDirtyLights = 1u << 4,
    kDirtyRenderStates = 1u << 5,
    kDirtySamplers = 1u << 6,
    kDirtyStages = 1u << 7,
    kDirtyTextures = 1u << 8,
    kDirtyViewport = 1u << 9,
    kDirtyStreams = 1u << 10,
    kDirtyAll = 0xFFFFFFFFu,
};

class StateDevice : public RefCounted<DeviceInterface> {
  public:
    // d3d may be null (a device made without a Direct3D object); otherwise it is referenced.
    StateDevice(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type,
                const D3DPRESENT_PARAMETERS& params);
    ~StateDevice() override;

    // ---- IDirect3DDevice9: state, resources and Reset are implemented here ----
    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    HRESULT GetDirect3D(IDirect3D9** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                            UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                            UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override;

    // ---- For backends and tests ----
    const DeviceState& State() const { return state_; }
    const std::vector<LightSlot>& Lights() const { return lights_; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return params_; }
    D3DDEVTYPE DeviceType() const { return type_; }
    UINT Adapter() const { return adapter_; }
    bool InScene() const { return inScene_; }
    // Live resources of D3DPOOL_DEFAULT; Reset is refused while any exist.
    int DefaultPoolResources() const { return defaultPoolResources_; }
    // Returns the dirty bits and clears them.
    std::uint32_t TakeDirty() {
        std::uint32_t bits = dirty_;
        dirty_ = 0;
        return bits;
    }

    // While log is set, every call appends one line ("SetRenderState 22 3") to it.
    void SetCallLog(std::vector<std::string>* log) { log_ = log; }
    bool Logging() const { return log_ != nullptr; }

    // Resource bookkeeping, called by the resources themselves.
    void ResourceCreated(ResourceState* resource);
    void ResourceDestroyed(ResourceState* resource, const void* object);

  protected:
    // Backends implement these; they are called after the base has checked and stored state.
    virtual HRESULT OnReset(const D3DPRESENT_PARAMETERS& params) = 0;
    // Lets the backend drop its own reference to a dying resource (after the base unbinds it).
    virtual void OnResourceDestroyed(const void* /*object*/) {}

    // Appends a formatted line to the call log; does nothing when no log is set.
    void Log(const char* format, ...) VEERBIRD_LOG_PRINTF(2, 3);
    // Scene bracket bookkeeping for backends: BeginScene/EndScene validity.
    HRESULT EnterScene();
    HRESULT LeaveScene();

  private:
    void ResetStateToDefaults();
    D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE state, std::uint32_t* bit);
    LightSlot* LightAt(DWORD index);
    // Stores a state value; only a change marks it dirty, so backends re-send only changes.
    template <typename T>
    void Store(T& slot, T value, std::uint32_t bit) {
        if (slot != value) {
            slot = value;
            dirty_ |= bit;
        }
    }

    IDirect3D9* d3d_;
    UINT adapter_;
    D3DDEVTYPE type_;
    D3DPRESENT_PARAMETERS params_;
    DeviceState state_;
    std::vector<LightSlot> lights_;
    std::uint32_t dirty_ = kDirtyAll;
    int defaultPoolResources_ = 0;
    bool inScene_ = false;
    std::vector<std::string>* log_ = nullptr;
};

}  // namespace platform
