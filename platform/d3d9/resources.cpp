#include "platform/d3d9/resources.h"

#include <algorithm>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/state_device.h"
#include "platform/log/log.h"

namespace platform {

ResourceState::ResourceState(StateDevice* device, D3DPOOL pool, DWORD usage, D3DRESOURCETYPE type)
    : device_(device), pool_(pool), usage_(usage), type_(type) {
    device_->AddRef();
    device_->ResourceCreated(this);
}

ResourceState::~ResourceState() {
    backend_.reset();
    device_->Release();
}

namespace {

// Shared Lock logic of the two buffer kinds: offset 0 and size 0 lock everything.
HRESULT LockRange(std::vector<std::uint8_t>& data, bool& locked, UINT offset, UINT size, void** out,
                  const char* who) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (locked) {
        log::Error(log::Format("%s::Lock: already locked", who));
        return D3DERR_INVALIDCALL;
    }
    UINT total = static_cast<UINT>(data.size());
    if (size == 0) size = total - std::min(offset, total);
    if (offset > total || size > total - offset) {
        log::Error(log::Format("%s::Lock: range %u+%u outside %u bytes", who, offset, size, total));
        return D3DERR_INVALIDCALL;
    }
    locked = true;
    *out = data.data() + offset;
    return D3D_OK;
}

HRESULT UnlockRange(bool& locked, ResourceState& state) {
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    state.Touch();
    return D3D_OK;
}

HRESULT ReturnDevice(StateDevice* device, IDirect3DDevice9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

}  // namespace

// ---- VertexBuffer ----

VertexBuffer::VertexBuffer(StateDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : state_(device, pool, usage, D3DRTYPE_VERTEXBUFFER), fvf_(fvf), data_(length) {}

VertexBuffer::~VertexBuffer() {
    state_.Device()->ResourceDestroyed(&state_, this);
}

HRESULT VertexBuffer::GetDevice(IDirect3DDevice9** device) {
    return ReturnDevice(state_.Device(), device);
}

HRESULT VertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD /*flags*/) {
    return LockRange(data_, locked_, offset, size, data, "IDirect3DVertexBuffer9");
}

HRESULT VertexBuffer::Unlock() {
    return UnlockRange(locked_, state_);
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, state_.Usage(), state_.Pool(), Size(), fvf_};
    return D3D_OK;
}

// ---- IndexBuffer ----

IndexBuffer::IndexBuffer(StateDevice* device, UINT length, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool)
    : state_(device, pool, usage, D3DRTYPE_INDEXBUFFER), format_(format), data_(length) {}

IndexBuffer::~IndexBuffer() {
    state_.Device()->ResourceDestroyed(&state_, this);
}

HRESULT IndexBuffer::GetDevice(IDirect3DDevice9** device) {
    return ReturnDevice(state_.Device(), device);
}

HRESULT IndexBuffer::Lock(UINT offset, UINT size, void** data, DWORD /*flags*/) {
    return LockRange(data_, locked_, offset, size, data, "IDirect3DIndexBuffer9");
}

HRESULT IndexBuffer::Unlock() {
    return UnlockRange(locked_, state_);
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_INDEXBUFFER, state_.Usage(), state_.Pool(), Size()};
    return D3D_OK;
}

// ---- Texture ----

Texture::Texture(StateDevice* device, UINT width, UINT height, UINT levels, DWORD usage,
                 D3DFORMAT format, D3DPOOL pool)
    : state_(device, pool, usage, D3DRTYPE_TEXTURE), format_(format) {
    UINT w = width;
    UINT h = height;
    for (;;) {
        UINT pitch = RowPitch(format, w);
        levels_.push_back(
            {w, h, pitch, std::vector<std::uint8_t>(pitch * RowCount(format, h)), false});
        if (levels != 0 && levels_.size() == levels) break;
        if (w == 1 && h == 1) break;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
}

Texture::~Texture() {
    state_.Device()->ResourceDestroyed(&state_, this);
}

HRESULT Texture::GetDevice(IDirect3DDevice9** device) {
    return ReturnDevice(state_.Device(), device);
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= levels_.size()) return D3DERR_INVALIDCALL;
    const Level& l = levels_[level];
    *desc = {format_, D3DRTYPE_SURFACE, state_.Usage(), state_.Pool(), D3DMULTISAMPLE_NONE,
             0,       l.width,          l.height};
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD /*flags*/) {
    if (!locked || level >= levels_.size()) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    if (l.locked) {
        log::Error(log::Format("IDirect3DTexture9::LockRect: level %u already locked", level));
        return D3DERR_INVALIDCALL;
    }
    std::size_t offset = 0;
    if (rect) {
        const FormatInfo* info = FindFormat(format_);
        bool blocks = info && info->blockCompressed;
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right ||
            rect->top >= rect->bottom || static_cast<UINT>(rect->right) > l.width ||
            static_cast<UINT>(rect->bottom) > l.height ||
            (blocks && ((rect->left | rect->top) & 3) != 0)) {
            log::Error("IDirect3DTexture9::LockRect: bad rectangle");
            return D3DERR_INVALIDCALL;
        }
        UINT row = blocks ? static_cast<UINT>(rect->top) / 4 : static_cast<UINT>(rect->top);
        offset = static_cast<std::size_t>(row) * l.pitch +
                 RowPitch(format_, static_cast<UINT>(rect->left));
    }
    l.locked = true;
    locked->Pitch = static_cast<INT>(l.pitch);
    locked->pBits = l.bits.data() + offset;
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
    levels_[level].locked = false;
    state_.Touch();
    return D3D_OK;
}

Texture* AsTexture(IDirect3DBaseTexture9* texture) {
    return dynamic_cast<Texture*>(texture);
}
VertexBuffer* AsVertexBuffer(IDirect3DVertexBuffer9* buffer) {
    return dynamic_cast<VertexBuffer*>(buffer);
}
IndexBuffer* AsIndexBuffer(IDirect3DIndexBuffer9* buffer) {
    return dynamic_cast<IndexBuffer*>(buffer);
}

}  // namespace platform
