// ID3DXSprite: screen-space quads queued between Begin and End, drawn in batches from one
// dynamic vertex buffer, sorted by texture on request, with the device state put back at End.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3dx9/d3dx9.h"

namespace platform::d3dx {

// Pre-transformed vertex in back-buffer pixels: position, 1/w, colour, texture coordinate.
struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kSpriteFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Quads one lock of the vertex buffer holds; longer queues are drawn in several batches.
constexpr UINT kSpriteBatchQuads = 1024;

class Sprite final : public RefCounted<ID3DXSprite> {
  public:
    explicit Sprite(IDirect3DDevice9* device);
    ~Sprite() override;

    // Creates the device buffers; false (with a message) when the device refuses them.
    bool CreateBuffers();

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetTransform(D3DXMATRIX* transform) override;
    HRESULT SetTransform(const D3DXMATRIX* transform) override;
    HRESULT Begin(DWORD flags) override;
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* center,
                 const D3DXVECTOR3* position, D3DCOLOR color) override;
    HRESULT Flush() override;
    HRESULT End() override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;

    // The buffer the last batch was written to (null while the device is lost).
    IDirect3DVertexBuffer9* VertexBuffer() const { return vertices_; }

  private:
    struct Quad {
        IDirect3DTexture9* texture;  // referenced until drawn
        SpriteVertex corners[4];     // top left, top right, bottom left, bottom right
    };
    // Draw order: the key the queue is sorted by, then the order of Draw calls.
    struct OrderKey {
        std::uintptr_t primary;
        std::uint32_t sequence;
    };

    void SaveState();
    void SetOwnState();
    void RestoreState();
    void ReleaseBuffers();
    void ReleaseQueue();
    HRESULT DrawBatch(std::size_t first, std::size_t count);

    IDirect3DDevice9* device_;
    IDirect3DVertexBuffer9* vertices_ = nullptr;
    IDirect3DIndexBuffer9* indices_ = nullptr;
    D3DXMATRIX transform_;
    DWORD flags_ = 0;
    bool begun_ = false;
    std::vector<Quad> queue_;
    std::vector<OrderKey> order_;

    // What Begin found on the device, put back by End.
    static constexpr int kMaxSavedStates = 32;
    struct SavedState {
        DWORD renderStates[kMaxSavedStates];
        DWORD stageStates[kMaxSavedStates];
        DWORD samplerStates[kMaxSavedStates];
        IDirect3DBaseTexture9* texture;  // referenced while saved
        DWORD fvf;
        IDirect3DVertexBuffer9* stream;  // referenced while saved
        UINT streamOffset;
        UINT streamStride;
        IDirect3DIndexBuffer9* indices;  // referenced while saved
        bool valid;
    };
    SavedState saved_{};
};

}  // namespace platform::d3dx
