#include "platform/d3d9/state_device.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/d3d9/formats.h"
#include "platform/log/log.h"

namespace platform {

namespace {

constexpr UINT kMaxTextureSize = 16384;
constexpr UINT kMaxBufferBytes = 256u << 20;

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// The light Direct3D puts at an index that is enabled before it was ever set.
D3DLIGHT9 DefaultLight() {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Direction = {0, 0, 1};
    return light;
}

bool ValidPool(D3DPOOL pool) {
    return pool <= D3DPOOL_SCRATCH;
}

// An object's address for the call log: %p is written differently by each C runtime.
std::uintptr_t Address(const void* object) {
    return reinterpret_cast<std::uintptr_t>(object);
}

}  // namespace

StateDevice::StateDevice(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type,
                         const D3DPRESENT_PARAMETERS& params)
    : d3d_(d3d), adapter_(adapter), type_(type), params_(params) {
    if (d3d_) d3d_->AddRef();
    ResetStateToDefaults();
}

StateDevice::~StateDevice() {
    if (d3d_) d3d_->Release();
}

void StateDevice::ResetStateToDefaults() {
    std::memset(&state_, 0, sizeof state_);
    DWORD* rs = state_.renderStates;
    rs[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;

    for (DWORD s = 0; s < kTextureStages; ++s) {
        DWORD* ss = state_.samplerStates[s];
        ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;

        DWORD* ts = state_.stageStates[s];
        ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = s;
        ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    }
    state_.world = state_.view = state_.projection = Identity();
    state_.viewport = {0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
    lights_.clear();
    dirty_ = kDirtyAll;
}

void StateDevice::Log(const char* format, ...) {
    if (!log_) return;
    char line[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log_->emplace_back(line);
}

HRESULT StateDevice::EnterScene() {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT StateDevice::LeaveScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT StateDevice::GetDirect3D(IDirect3D9** d3d) {
    if (!d3d) return D3DERR_INVALIDCALL;
    *d3d = d3d_;
    if (!d3d_) return D3DERR_NOTAVAILABLE;
    d3d_->AddRef();
    return D3D_OK;
}

HRESULT StateDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    if (d3d_) return d3d_->GetDeviceCaps(adapter_, type_, caps);
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = type_;
    caps->AdapterOrdinal = adapter_;
    caps->MaxTextureWidth = caps->MaxTextureHeight = kMaxTextureSize;
    caps->MaxActiveLights = kActiveLights;
    caps->MaxPrimitiveCount = 0xFFFFFF;
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = 1;
    caps->MaxSimultaneousTextures = kTextureStages;
    return D3D_OK;
}

HRESULT StateDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    Log("Reset");
    if (!params) return D3DERR_INVALIDCALL;
    if (defaultPoolResources_ > 0) {
        // The framework expects this and re-creates the device: no news for a player.
        log::Note("IDirect3DDevice9::Reset: " + std::to_string(defaultPoolResources_) +
                  " resource(s) of the default pool still exist");
        return D3DERR_INVALIDCALL;
    }
    D3DPRESENT_PARAMETERS next = *params;
    if (next.BackBufferWidth == 0) next.BackBufferWidth = params_.BackBufferWidth;
    if (next.BackBufferHeight == 0) next.BackBufferHeight = params_.BackBufferHeight;
    HRESULT hr = OnReset(next);
    if (FAILED(hr)) return hr;
    params_ = next;
    *params = next;
    inScene_ = false;
    // A reset device starts over with the default state, as Direct3D's does; bindings of
    // managed resources are dropped with it.
    ResetStateToDefaults();
    return D3D_OK;
}

void StateDevice::ResourceCreated(ResourceState* resource) {
    if (resource->Pool() == D3DPOOL_DEFAULT) ++defaultPoolResources_;
}

void StateDevice::ResourceDestroyed(ResourceState* resource, const void* object) {
    if (resource->Pool() == D3DPOOL_DEFAULT) --defaultPoolResources_;
    // The device keeps no reference to what is bound; a dying resource simply leaves its slots.
    for (Texture*& t : state_.textures) {
        if (t == object) {
            t = nullptr;
            dirty_ |= kDirtyTextures;
        }
    }
    if (state_.streamSource == object) {
        state_.streamSource = nullptr;
        dirty_ |= kDirtyStreams;
    }
    if (state_.indices == object) {
        state_.indices = nullptr;
        dirty_ |= kDirtyStreams;
    }
    OnResourceDestroyed(object);
}

HRESULT StateDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                   D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                                   HANDLE* /*shared*/) {
    Log("CreateTexture %u %u %u 0x%x %u %u", width, height, levels, static_cast<unsigned>(usage),
        format, pool);
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize ||
        !ValidPool(pool)) {
        log::Error(log::Format("IDirect3DDevice9::CreateTexture: invalid size %ux%u or pool %u",
                               width, height, pool));
        return D3DERR_INVALIDCALL;
    }
    if (!IsTextureFormat(format)) {
        const FormatInfo* row = FindFormat(format);
        log::Error(log::Format("IDirect3DDevice9::CreateTexture: format %s (%u) not supported%s%s",
                               FormatName(format), format, row ? ": " : "",
                               row ? row->noTexture : ""));
        return D3DERR_INVALIDCALL;
    }
    *texture = new Texture(this, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT StateDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                        IDirect3DVertexBuffer9** buffer, HANDLE* /*shared*/) {
    Log("CreateVertexBuffer %u 0x%x 0x%x %u", length, static_cast<unsigned>(usage),
        static_cast<unsigned>(fvf), pool);
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || length > kMaxBufferBytes || !ValidPool(pool)) {
        log::Error(log::Format("IDirect3DDevice9::CreateVertexBuffer: invalid length %u", length));
        return D3DERR_INVALIDCALL;
    }
    *buffer = new VertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT StateDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DIndexBuffer9** buffer, HANDLE* /*shared*/) {
    Log("CreateIndexBuffer %u 0x%x %u %u", length, static_cast<unsigned>(usage), format, pool);
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || length > kMaxBufferBytes || !ValidPool(pool) ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        log::Error(log::Format(
            "IDirect3DDevice9::CreateIndexBuffer: invalid length %u or format %u", length, format));
        return D3DERR_INVALIDCALL;
    }
    *buffer = new IndexBuffer(this, length, usage, format, pool);
    return D3D_OK;
}

D3DMATRIX* StateDevice::TransformSlot(D3DTRANSFORMSTATETYPE state, std::uint32_t* bit) {
    // The system declares D3DTS_WORLD outside the enumeration, so switch on the number.
    switch (static_cast<DWORD>(state)) {
        case D3DTS_WORLD:
            *bit = kDirtyWorld;
            return &state_.world;
        case D3DTS_VIEW:
            *bit = kDirtyView;
            return &state_.view;
        case D3DTS_PROJECTION:
            *bit = kDirtyProjection;
            return &state_.projection;
        default:
            return nullptr;
    }
}

// The slot of a light index, made on first use with Direct3D's default light; null past the
// indices we keep.
LightSlot* StateDevice::LightAt(DWORD index) {
    if (index >= 1024) return nullptr;
    if (index >= lights_.size()) lights_.resize(index + 1, {DefaultLight(), false});
    return &lights_[index];
}

HRESULT StateDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (Logging() && matrix) {
        const float* f = &matrix->_11;
        Log("SetTransform %u [%.9g %.9g %.9g %.9g | %.9g %.9g %.9g %.9g | %.9g %.9g %.9g %.9g | "
            "%.9g %.9g %.9g %.9g]",
            state, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12],
            f[13], f[14], f[15]);
    }
    std::uint32_t bit = 0;
    D3DMATRIX* slot = TransformSlot(state, &bit);
    if (!matrix) return D3DERR_INVALIDCALL;
    if (!slot) {
        // Texture transforms are accepted and ignored: no stage here uses them.
        return D3D_OK;
    }
    *slot = *matrix;
    dirty_ |= bit;
    return D3D_OK;
}

HRESULT StateDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    std::uint32_t bit = 0;
    D3DMATRIX* slot = TransformSlot(state, &bit);
    if (!matrix) return D3DERR_INVALIDCALL;
    *matrix = slot ? *slot : Identity();
    return D3D_OK;
}

HRESULT StateDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    Log("SetViewport %u %u %u %u %.9g %.9g", static_cast<unsigned>(viewport->X),
        static_cast<unsigned>(viewport->Y), static_cast<unsigned>(viewport->Width),
        static_cast<unsigned>(viewport->Height), viewport->MinZ, viewport->MaxZ);
    if (viewport->X + viewport->Width > params_.BackBufferWidth ||
        viewport->Y + viewport->Height > params_.BackBufferHeight)
        return D3DERR_INVALIDCALL;
    state_.viewport = *viewport;
    dirty_ |= kDirtyViewport;
    return D3D_OK;
}

HRESULT StateDevice::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return D3D_OK;
}

HRESULT StateDevice::SetMaterial(const D3DMATERIAL9* m) {
    if (!m) return D3DERR_INVALIDCALL;
    Log("SetMaterial d(%.9g %.9g %.9g %.9g) a(%.9g %.9g %.9g %.9g) s(%.9g %.9g %.9g %.9g) "
        "e(%.9g %.9g %.9g %.9g) p%.9g",
        m->Diffuse.r, m->Diffuse.g, m->Diffuse.b, m->Diffuse.a, m->Ambient.r, m->Ambient.g,
        m->Ambient.b, m->Ambient.a, m->Specular.r, m->Specular.g, m->Specular.b, m->Specular.a,
        m->Emissive.r, m->Emissive.g, m->Emissive.b, m->Emissive.a, m->Power);
    state_.material = *m;
    dirty_ |= kDirtyMaterial;
    return D3D_OK;
}

HRESULT StateDevice::GetMaterial(D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.material;
    return D3D_OK;
}

HRESULT StateDevice::SetLight(DWORD index, const D3DLIGHT9* l) {
    if (!l) return D3DERR_INVALIDCALL;
    Log("SetLight %u type%u d(%.9g %.9g %.9g %.9g) s(%.9g %.9g %.9g %.9g) a(%.9g %.9g %.9g %.9g) "
        "pos(%.9g %.9g %.9g) dir(%.9g %.9g %.9g) range%.9g falloff%.9g att(%.9g %.9g %.9g) "
        "theta%.9g phi%.9g",
        static_cast<unsigned>(index), l->Type, l->Diffuse.r, l->Diffuse.g, l->Diffuse.b,
        l->Diffuse.a, l->Specular.r, l->Specular.g, l->Specular.b, l->Specular.a, l->Ambient.r,
        l->Ambient.g, l->Ambient.b, l->Ambient.a, l->Position.x, l->Position.y, l->Position.z,
        l->Direction.x, l->Direction.y, l->Direction.z, l->Range, l->Falloff, l->Attenuation0,
        l->Attenuation1, l->Attenuation2, l->Theta, l->Phi);
    if (l->Type < D3DLIGHT_POINT || l->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    LightSlot* slot = LightAt(index);
    if (!slot) return D3DERR_INVALIDCALL;
    slot->light = *l;
    dirty_ |= kDirtyLights;
    return D3D_OK;
}

HRESULT StateDevice::GetLight(DWORD index, D3DLIGHT9* light) {
    if (!light || index >= lights_.size()) return D3DERR_INVALIDCALL;
    *light = lights_[index].light;
    return D3D_OK;
}

HRESULT StateDevice::LightEnable(DWORD index, BOOL enable) {
    Log("LightEnable %u %d", static_cast<unsigned>(index), enable);
    LightSlot* slot = LightAt(index);
    if (!slot) return D3DERR_INVALIDCALL;
    if (enable && !slot->enabled) {
        DWORD active = 0;
        for (const LightSlot& other : lights_) active += other.enabled ? 1 : 0;
        if (active >= kActiveLights) {
            log::Error(log::Format("IDirect3DDevice9::LightEnable: more than %u lights",
                                   static_cast<unsigned>(kActiveLights)));
            return D3DERR_INVALIDCALL;
        }
    }
    slot->enabled = enable != FALSE;
    dirty_ |= kDirtyLights;
    return D3D_OK;
}

HRESULT StateDevice::GetLightEnable(DWORD index, BOOL* enable) {
    if (!enable || index >= lights_.size()) return D3DERR_INVALIDCALL;
    *enable = lights_[index].enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT StateDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    Log("SetRenderState %u %u", state, static_cast<unsigned>(value));
    if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    Store(state_.renderStates[state], value, kDirtyRenderStates);
    return D3D_OK;
}

HRESULT StateDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    *value = state_.renderStates[state];
    return D3D_OK;
}

HRESULT StateDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (!texture || stage >= kTextureStages) return D3DERR_INVALIDCALL;
    *texture = state_.textures[stage];
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT StateDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (texture)
        Log("SetTexture %u 0x%" PRIxPTR, static_cast<unsigned>(stage), Address(texture));
    else
        Log("SetTexture %u null", static_cast<unsigned>(stage));
    if (stage >= kTextureStages) return D3DERR_INVALIDCALL;
    Texture* t = nullptr;
    if (texture) {
        t = AsTexture(texture);
        if (!t || t->State().Device() != this) return D3DERR_INVALIDCALL;
    }
    Store(state_.textures[stage], t, kDirtyTextures);
    return D3D_OK;
}

HRESULT StateDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                          DWORD* value) {
    if (!value || stage >= kTextureStages || type >= kStageStateCount) return D3DERR_INVALIDCALL;
    *value = state_.stageStates[stage][type];
    return D3D_OK;
}

HRESULT StateDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    Log("SetTextureStageState %u %u %u", static_cast<unsigned>(stage), type,
        static_cast<unsigned>(value));
    if (stage >= kTextureStages || type >= kStageStateCount) return D3DERR_INVALIDCALL;
    Store(state_.stageStates[stage][type], value, kDirtyStages);
    return D3D_OK;
}

HRESULT StateDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= kTextureStages || type >= kSamplerStateCount)
        return D3DERR_INVALIDCALL;
    *value = state_.samplerStates[sampler][type];
    return D3D_OK;
}

HRESULT StateDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    Log("SetSamplerState %u %u %u", static_cast<unsigned>(sampler), type,
        static_cast<unsigned>(value));
    if (sampler >= kTextureStages || type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
    Store(state_.samplerStates[sampler][type], value, kDirtySamplers);
    return D3D_OK;
}

HRESULT StateDevice::SetFVF(DWORD fvf) {
    Log("SetFVF 0x%x", static_cast<unsigned>(fvf));
    Store(state_.fvf, fvf, kDirtyStreams);
    return D3D_OK;
}

HRESULT StateDevice::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_.fvf;
    return D3D_OK;
}

HRESULT StateDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                     UINT stride) {
    if (buffer)
        Log("SetStreamSource %u 0x%" PRIxPTR " %u %u", stream, Address(buffer), offset, stride);
    else
        Log("SetStreamSource %u null %u %u", stream, offset, stride);
    if (stream != 0) return D3DERR_INVALIDCALL;
    VertexBuffer* vb = nullptr;
    if (buffer) {
        vb = AsVertexBuffer(buffer);
        if (!vb || vb->State().Device() != this) return D3DERR_INVALIDCALL;
    }
    state_.streamSource = vb;
    state_.streamOffset = offset;
    state_.streamStride = stride;
    dirty_ |= kDirtyStreams;
    return D3D_OK;
}

HRESULT StateDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                                     UINT* stride) {
    if (!buffer || !offset || !stride || stream != 0) return D3DERR_INVALIDCALL;
    *buffer = state_.streamSource;
    if (*buffer) (*buffer)->AddRef();
    *offset = state_.streamOffset;
    *stride = state_.streamStride;
    return D3D_OK;
}

HRESULT StateDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    if (buffer)
        Log("SetIndices 0x%" PRIxPTR, Address(buffer));
    else
        Log("SetIndices null");
    IndexBuffer* ib = nullptr;
    if (buffer) {
        ib = AsIndexBuffer(buffer);
        if (!ib || ib->State().Device() != this) return D3DERR_INVALIDCALL;
    }
    state_.indices = ib;
    dirty_ |= kDirtyStreams;
    return D3D_OK;
}

HRESULT StateDevice::GetIndices(IDirect3DIndexBuffer9** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = state_.indices;
    if (*buffer) (*buffer)->AddRef();
    return D3D_OK;
}

}  // namespace platform
