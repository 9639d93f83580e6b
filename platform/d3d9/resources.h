// CPU-side resources shared by every device: the data lives here, and a backend uploads it
// when the version it saw differs from the resource's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/system_interfaces.h"

namespace platform {

class StateDevice;

// What a backend hangs on a resource (a GL buffer or texture); destroyed with the resource.
struct BackendData {
    virtual ~BackendData() = default;
};

// The part every resource shares: its device, pool, usage, version and backend slot.
class ResourceState {
  public:
    ResourceState(StateDevice* device, D3DPOOL pool, DWORD usage, D3DRESOURCETYPE type);
    ResourceState(const ResourceState&) = delete;
    ResourceState& operator=(const ResourceState&) = delete;
    ~ResourceState();

    StateDevice* Device() const { return device_; }
    D3DPOOL Pool() const { return pool_; }
    DWORD Usage() const { return usage_; }
    D3DRESOURCETYPE Type() const { return type_; }
    // Bumped at every unlock; a backend re-uploads when it differs from what it saw.
    std::uint64_t Version() const { return version_; }
    void Touch() { ++version_; }
    BackendData* Backend() const { return backend_.get(); }
    void SetBackend(std::unique_ptr<BackendData> backend) { backend_ = std::move(backend); }

  private:
    StateDevice* device_;  // holds one reference for the resource's lifetime
    D3DPOOL pool_;
    DWORD usage_;
    D3DRESOURCETYPE type_;
    std::uint64_t version_ = 1;
    std::unique_ptr<BackendData> backend_;
};

class VertexBuffer final : public RefCounted<VertexBufferInterface> {
  public:
    VertexBuffer(StateDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~VertexBuffer() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    ResourceState& State() { return state_; }
    const std::uint8_t* Data() const { return data_.data(); }
    UINT Size() const { return static_cast<UINT>(data_.size()); }

  private:
    ResourceState state_;
    DWORD fvf_;
    std::vector<std::uint8_t> data_;
    bool locked_ = false;
};

class IndexBuffer final : public RefCounted<IndexBufferInterface> {
  public:
    IndexBuffer(StateDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~IndexBuffer() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    ResourceState& State() { return state_; }
    D3DFORMAT Format() const { return format_; }
    const std::uint8_t* Data() const { return data_.data(); }
    UINT Size() const { return static_cast<UINT>(data_.size()); }

  private:
    ResourceState state_;
    D3DFORMAT format_;
    std::vector<std::uint8_t> data_;
    bool locked_ = false;
};

class Texture final : public RefCounted<TextureInterface> {
  public:
    struct Level {
        UINT width;
        UINT height;
        UINT pitch;  // bytes per row of pixels, or of 4x4 blocks
        std::vector<std::uint8_t> bits;
        bool locked;
    };

    // levels 0 makes the full chain down to 1x1.
    Texture(StateDevice* device, UINT width, UINT height, UINT levels, DWORD usage,
            D3DFORMAT format, D3DPOOL pool);
    ~Texture() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    ResourceState& State() { return state_; }
    D3DFORMAT Format() const { return format_; }
    const std::vector<Level>& Levels() const { return levels_; }

  private:
    ResourceState state_;
    D3DFORMAT format_;
    std::vector<Level> levels_;
};

// The platform object behind an interface pointer made by a StateDevice, or null.
Texture* AsTexture(IDirect3DBaseTexture9* texture);
VertexBuffer* AsVertexBuffer(IDirect3DVertexBuffer9* buffer);
IndexBuffer* AsIndexBuffer(IDirect3DIndexBuffer9* buffer);

}  // namespace platform
