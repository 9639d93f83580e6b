#include "platform/d3dx9/text/sprite.h"

#include <algorithm>
#include <cstring>

#include "platform/log/log.h"

namespace platform::d3dx {

namespace {

constexpr UINT kVerticesPerQuad = 4;
constexpr UINT kIndicesPerQuad = 6;

struct RenderStateValue {
    D3DRENDERSTATETYPE state;
    DWORD blended;  // with D3DXSPRITE_ALPHABLEND
    DWORD opaque;   // without it
};

// Everything the sprite's quads depend on, so that whatever the caller left set cannot leak in.
const RenderStateValue kRenderStates[] = {
    {D3DRS_ALPHABLENDENABLE, TRUE, FALSE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA, D3DBLEND_INVSRCALPHA},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD, D3DBLENDOP_ADD},
    {D3DRS_SEPARATEALPHABLENDENABLE, FALSE, FALSE},
    {D3DRS_ALPHATESTENABLE, TRUE, FALSE},
    {D3DRS_ALPHAREF, 0, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATER, D3DCMP_GREATER},
    {D3DRS_LIGHTING, FALSE, FALSE},
    {D3DRS_CULLMODE, D3DCULL_NONE, D3DCULL_NONE},
    {D3DRS_ZENABLE, D3DZB_FALSE, D3DZB_FALSE},
    {D3DRS_ZWRITEENABLE, FALSE, FALSE},
    {D3DRS_FILLMODE, D3DFILL_SOLID, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD, D3DSHADE_GOURAUD},
    {D3DRS_FOGENABLE, FALSE, FALSE},
    {D3DRS_SPECULARENABLE, FALSE, FALSE},
    {D3DRS_STENCILENABLE, FALSE, FALSE},
    {D3DRS_CLIPPING, TRUE, TRUE},
    {D3DRS_CLIPPLANEENABLE, 0, 0},
    {D3DRS_VERTEXBLEND, 0, 0},
    {D3DRS_COLORWRITEENABLE, 0xF, 0xF},
    {D3DRS_SCISSORTESTENABLE, FALSE, FALSE},
    {D3DRS_SRGBWRITEENABLE, FALSE, FALSE},
};

struct StageStateValue {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};

// Stage 0 modulates texture by vertex colour, for colour and alpha; stage 1 ends the cascade.
const StageStateValue kStageStates[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_TEXCOORDINDEX, 0},         {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};

struct SamplerStateValue {
    D3DSAMPLERSTATETYPE type;
    DWORD value;
};

// Quads are drawn texel for pixel, so point sampling keeps glyph edges exactly as rasterised;
// clamping keeps the neighbours in an atlas out of a quad's border.
const SamplerStateValue kSamplerStates[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
    {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
    {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
    {D3DSAMP_MINFILTER, D3DTEXF_POINT},
    {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
    {D3DSAMP_MIPMAPLODBIAS, 0},
    {D3DSAMP_MAXMIPLEVEL, 0},
};

constexpr int kRenderStateCount = sizeof kRenderStates / sizeof kRenderStates[0];
constexpr int kStageStateCount = sizeof kStageStates / sizeof kStageStates[0];
constexpr int kSamplerStateCount = sizeof kSamplerStates / sizeof kSamplerStates[0];

constexpr DWORD kSupportedFlags =
    D3DXSPRITE_DONOTSAVESTATE | D3DXSPRITE_DONOTMODIFY_RENDERSTATE | D3DXSPRITE_ALPHABLEND |
    D3DXSPRITE_SORT_TEXTURE | D3DXSPRITE_SORT_DEPTH_FRONTTOBACK | D3DXSPRITE_SORT_DEPTH_BACKTOFRONT;

template <typename T>
void ReleaseAndClear(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

Sprite::Sprite(IDirect3DDevice9* device) : device_(device) {
    static_assert(kRenderStateCount <= kMaxSavedStates && kStageStateCount <= kMaxSavedStates &&
                      kSamplerStateCount <= kMaxSavedStates,
                  "saved-state arrays too small");
    device_->AddRef();
    D3DXMatrixIdentity(&transform_);
    // Enough for the longest screen text; a longer queue grows once and then keeps its storage.
    queue_.reserve(256);
    order_.reserve(256);
}

Sprite::~Sprite() {
    if (begun_) {
        ReleaseQueue();
        if (saved_.valid) RestoreState();
    }
    ReleaseBuffers();
    device_->Release();
}

bool Sprite::CreateBuffers() {
    if (vertices_ && indices_) return true;
    ReleaseBuffers();
    HRESULT hr = device_->CreateVertexBuffer(
        kSpriteBatchQuads * kVerticesPerQuad * sizeof(SpriteVertex),
        D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kSpriteFVF, D3DPOOL_DEFAULT, &vertices_, nullptr);
    if (SUCCEEDED(hr)) {
        hr = device_->CreateIndexBuffer(kSpriteBatchQuads * kIndicesPerQuad * sizeof(WORD),
                                        D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                        &indices_, nullptr);
    }
    void* data = nullptr;
    if (SUCCEEDED(hr)) hr = indices_->Lock(0, 0, &data, 0);
    if (FAILED(hr)) {
        log::Error(log::Format("ID3DXSprite: the device refused the sprite's buffers (0x%08x)",
                               static_cast<unsigned>(hr)));
        ReleaseBuffers();
        return false;
    }
    // Two triangles per quad over its corners: TL TR BL, TR BR BL.
    WORD* index = static_cast<WORD*>(data);
    for (UINT q = 0; q < kSpriteBatchQuads; ++q) {
        const WORD base = static_cast<WORD>(q * kVerticesPerQuad);
        const WORD quad[kIndicesPerQuad] = {base,
                                            static_cast<WORD>(base + 1),
                                            static_cast<WORD>(base + 2),
                                            static_cast<WORD>(base + 1),
                                            static_cast<WORD>(base + 3),
                                            static_cast<WORD>(base + 2)};
        std::memcpy(index + q * kIndicesPerQuad, quad, sizeof quad);
    }
    indices_->Unlock();
    return true;
}

void Sprite::ReleaseBuffers() {
    ReleaseAndClear(vertices_);
    ReleaseAndClear(indices_);
}

void Sprite::ReleaseQueue() {
    for (Quad& quad : queue_) quad.texture->Release();
    queue_.clear();
}

HRESULT Sprite::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT Sprite::GetTransform(D3DXMATRIX* transform) {
    if (!transform) return D3DERR_INVALIDCALL;
    *transform = transform_;
    return D3D_OK;
}

HRESULT Sprite::SetTransform(const D3DXMATRIX* transform) {
    if (!transform) return D3DERR_INVALIDCALL;
    transform_ = *transform;
    return D3D_OK;
}

HRESULT Sprite::Begin(DWORD flags) {
    if (begun_) {
        log::Error("ID3DXSprite::Begin: already between Begin and End");
        return D3DERR_INVALIDCALL;
    }
    if (flags & D3DXSPRITE_OBJECTSPACE) {
        log::Fixme("ID3DXSprite::Begin", "D3DXSPRITE_OBJECTSPACE is not supported");
        return D3DERR_INVALIDCALL;
    }
    if (flags & D3DXSPRITE_BILLBOARD) {
        log::Fixme("ID3DXSprite::Begin", "D3DXSPRITE_BILLBOARD is not supported");
        return D3DERR_INVALIDCALL;
    }
    if (flags & ~kSupportedFlags) {
        log::Error(log::Format("ID3DXSprite::Begin: unknown flags 0x%x",
                               static_cast<unsigned>(flags & ~kSupportedFlags)));
        return D3DERR_INVALIDCALL;
    }
    if (!vertices_) {
        log::Error("ID3DXSprite::Begin: the device is lost (OnResetDevice first)");
        return D3DERR_INVALIDCALL;
    }
    flags_ = flags;
    begun_ = true;
    saved_.valid = false;
    if (!(flags_ & D3DXSPRITE_DONOTSAVESTATE)) SaveState();
    SetOwnState();
    return D3D_OK;
}

void Sprite::SaveState() {
    const bool renderStates = !(flags_ & D3DXSPRITE_DONOTMODIFY_RENDERSTATE);
    for (int i = 0; renderStates && i < kRenderStateCount; ++i)
        device_->GetRenderState(kRenderStates[i].state, &saved_.renderStates[i]);
    for (int i = 0; renderStates && i < kStageStateCount; ++i)
        device_->GetTextureStageState(kStageStates[i].stage, kStageStates[i].type,
                                      &saved_.stageStates[i]);
    for (int i = 0; renderStates && i < kSamplerStateCount; ++i)
        device_->GetSamplerState(0, kSamplerStates[i].type, &saved_.samplerStates[i]);
    device_->GetTexture(0, &saved_.texture);
    device_->GetFVF(&saved_.fvf);
    device_->GetStreamSource(0, &saved_.stream, &saved_.streamOffset, &saved_.streamStride);
    device_->GetIndices(&saved_.indices);
    saved_.valid = true;
}

void Sprite::SetOwnState() {
    if (!(flags_ & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) {
        const bool blend = (flags_ & D3DXSPRITE_ALPHABLEND) != 0;
        for (const RenderStateValue& rs : kRenderStates)
            device_->SetRenderState(rs.state, blend ? rs.blended : rs.opaque);
        for (const StageStateValue& ts : kStageStates)
            device_->SetTextureStageState(ts.stage, ts.type, ts.value);
        for (const SamplerStateValue& ss : kSamplerStates)
            device_->SetSamplerState(0, ss.type, ss.value);
    }
    device_->SetFVF(kSpriteFVF);
    device_->SetStreamSource(0, vertices_, 0, sizeof(SpriteVertex));
    device_->SetIndices(indices_);
}

void Sprite::RestoreState() {
    if (!(flags_ & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) {
        for (int i = 0; i < kRenderStateCount; ++i)
            device_->SetRenderState(kRenderStates[i].state, saved_.renderStates[i]);
        for (int i = 0; i < kStageStateCount; ++i)
            device_->SetTextureStageState(kStageStates[i].stage, kStageStates[i].type,
                                          saved_.stageStates[i]);
        for (int i = 0; i < kSamplerStateCount; ++i)
            device_->SetSamplerState(0, kSamplerStates[i].type, saved_.samplerStates[i]);
    }
    device_->SetTexture(0, saved_.texture);
    device_->SetFVF(saved_.fvf);
    device_->SetStreamSource(0, saved_.stream, saved_.streamOffset, saved_.streamStride);
    device_->SetIndices(saved_.indices);
    ReleaseAndClear(saved_.texture);
    ReleaseAndClear(saved_.stream);
    ReleaseAndClear(saved_.indices);
    saved_.valid = false;
}

HRESULT Sprite::Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* center,
                     const D3DXVECTOR3* position, D3DCOLOR color) {
    if (!begun_) {
        log::Error("ID3DXSprite::Draw: outside Begin and End");
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC desc{};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc))) {
        log::Error("ID3DXSprite::Draw: no texture");
        return D3DERR_INVALIDCALL;
    }
    const RECT whole = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    const RECT& src = source ? *source : whole;
    if (src.right < src.left || src.bottom < src.top) {
        log::Error("ID3DXSprite::Draw: inverted source rectangle");
        return D3DERR_INVALIDCALL;
    }
    if (src.right == src.left || src.bottom == src.top) return D3D_OK;

    const float cx = center ? center->x : 0.0f;
    const float cy = center ? center->y : 0.0f;
    const float cz = center ? center->z : 0.0f;
    const float px = position ? position->x : 0.0f;
    const float py = position ? position->y : 0.0f;
    const float pz = position ? position->z : 0.0f;
    const float left = px - cx;
    const float top = py - cy;
    const float right = left + static_cast<float>(src.right - src.left);
    const float bottom = top + static_cast<float>(src.bottom - src.top);
    const float z = pz - cz;
    const float width = static_cast<float>(desc.Width);
    const float height = static_cast<float>(desc.Height);
    const float u0 = static_cast<float>(src.left) / width;
    const float u1 = static_cast<float>(src.right) / width;
    const float v0 = static_cast<float>(src.top) / height;
    const float v1 = static_cast<float>(src.bottom) / height;

    Quad quad;
    quad.texture = texture;
    const float xs[4] = {left, right, left, right};
    const float ys[4] = {top, top, bottom, bottom};
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {v0, v0, v1, v1};
    const D3DXMATRIX& m = transform_;
    for (int i = 0; i < 4; ++i) {
        // Direct3D 9 puts pixel centres on integer coordinates: a texel-exact quad starts half a
        // pixel up and to the left of its integer position.
        SpriteVertex& v = quad.corners[i];
        v.x = xs[i] * m._11 + ys[i] * m._21 + z * m._31 + m._41 - 0.5f;
        v.y = xs[i] * m._12 + ys[i] * m._22 + z * m._32 + m._42 - 0.5f;
        v.z = xs[i] * m._13 + ys[i] * m._23 + z * m._33 + m._43;
        v.rhw = 1.0f;
        v.color = color;
        v.u = us[i];
        v.v = vs[i];
    }
    texture->AddRef();
    queue_.push_back(quad);
    return D3D_OK;
}

HRESULT Sprite::Flush() {
    if (!begun_) {
        log::Error("ID3DXSprite::Flush: outside Begin and End");
        return D3DERR_INVALIDCALL;
    }
    if (queue_.empty()) return D3D_OK;
    if (!vertices_) {
        log::Error("ID3DXSprite::Flush: the device is lost; quads dropped");
        ReleaseQueue();
        return D3DERR_INVALIDCALL;
    }

    order_.clear();
    const bool byTexture = (flags_ & D3DXSPRITE_SORT_TEXTURE) != 0;
    const bool frontToBack = (flags_ & D3DXSPRITE_SORT_DEPTH_FRONTTOBACK) != 0;
    const bool backToFront = (flags_ & D3DXSPRITE_SORT_DEPTH_BACKTOFRONT) != 0;
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        std::uintptr_t key = 0;
        if (byTexture) {
            key = reinterpret_cast<std::uintptr_t>(queue_[i].texture);
        } else if (frontToBack || backToFront) {
            // Depths in [0, 1] order like their bit patterns; the sign flip puts far first.
            float depth = std::clamp(queue_[i].corners[0].z, 0.0f, 1.0f);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &depth, sizeof bits);
            key = backToFront ? ~bits : bits;
        }
        order_.push_back({key, static_cast<std::uint32_t>(i)});
    }
    // The sequence number makes the order total, so std::sort (which allocates nothing) is stable.
    if (byTexture || frontToBack || backToFront) {
        std::sort(order_.begin(), order_.end(), [](const OrderKey& a, const OrderKey& b) {
            return a.primary != b.primary ? a.primary < b.primary : a.sequence < b.sequence;
        });
    }

    // The caller may have changed the stream between Begin and Flush.
    device_->SetFVF(kSpriteFVF);
    device_->SetStreamSource(0, vertices_, 0, sizeof(SpriteVertex));
    device_->SetIndices(indices_);
    HRESULT result = D3D_OK;
    for (std::size_t first = 0; first < order_.size(); first += kSpriteBatchQuads) {
        const std::size_t count = std::min<std::size_t>(kSpriteBatchQuads, order_.size() - first);
        HRESULT hr = DrawBatch(first, count);
        if (FAILED(hr)) result = hr;
    }
    ReleaseQueue();
    return result;
}

HRESULT Sprite::DrawBatch(std::size_t first, std::size_t count) {
    void* data = nullptr;
    HRESULT hr =
        vertices_->Lock(0, static_cast<UINT>(count * kVerticesPerQuad * sizeof(SpriteVertex)),
                        &data, D3DLOCK_DISCARD);
    if (FAILED(hr)) return hr;
    SpriteVertex* out = static_cast<SpriteVertex*>(data);
    for (std::size_t i = 0; i < count; ++i) {
        const Quad& quad = queue_[order_[first + i].sequence];
        std::memcpy(out + i * kVerticesPerQuad, quad.corners, sizeof quad.corners);
    }
    vertices_->Unlock();

    // One draw per run of quads that share a texture.
    HRESULT result = D3D_OK;
    std::size_t runStart = 0;
    while (runStart < count) {
        IDirect3DTexture9* texture = queue_[order_[first + runStart].sequence].texture;
        std::size_t runEnd = runStart + 1;
        while (runEnd < count && queue_[order_[first + runEnd].sequence].texture == texture)
            ++runEnd;
        const UINT quads = static_cast<UINT>(runEnd - runStart);
        device_->SetTexture(0, texture);
        hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST,
                                           static_cast<INT>(runStart * kVerticesPerQuad), 0,
                                           quads * kVerticesPerQuad, 0, quads * 2);
        if (FAILED(hr)) result = hr;
        runStart = runEnd;
    }
    return result;
}

HRESULT Sprite::End() {
    if (!begun_) {
        log::Error("ID3DXSprite::End: without Begin");
        return D3DERR_INVALIDCALL;
    }
    HRESULT hr = Flush();
    if (saved_.valid) RestoreState();
    begun_ = false;
    return hr;
}

HRESULT Sprite::OnLostDevice() {
    if (begun_) {
        ReleaseQueue();
        if (saved_.valid) RestoreState();
        begun_ = false;
    }
    ReleaseBuffers();
    return D3D_OK;
}

HRESULT Sprite::OnResetDevice() {
    return CreateBuffers() ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace platform::d3dx

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    if (!sprite) return D3DERR_INVALIDCALL;
    *sprite = nullptr;
    if (!device) {
        platform::log::Error("D3DXCreateSprite: no device");
        return D3DERR_INVALIDCALL;
    }
    auto* created = new platform::d3dx::Sprite(device);
    if (!created->CreateBuffers()) {
        created->Release();
        return D3DERR_INVALIDCALL;
    }
    *sprite = created;
    return D3D_OK;
}
