#include "platform/d3dx9/mesh/mesh.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/log/log.h"

namespace platform {

namespace {

D3DPOOL PoolFor(DWORD options, DWORD managedBit, DWORD systemBit) {
    if (options & managedBit) return D3DPOOL_MANAGED;
    if (options & systemBit) return D3DPOOL_SYSTEMMEM;
    return D3DPOOL_DEFAULT;
}

DWORD UsageFor(DWORD options, DWORD writeOnlyBit, DWORD dynamicBit) {
    DWORD usage = 0;
    if (options & writeOnlyBit) usage |= D3DUSAGE_WRITEONLY;
    if (options & dynamicBit) usage |= D3DUSAGE_DYNAMIC;
    return usage;
}

}  // namespace

HRESULT Mesh::Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                     IDirect3DDevice9* device, Mesh** mesh) {
    if (mesh) *mesh = nullptr;
    const UINT stride = FvfVertexSize(fvf);
    const DWORD maxVertices = (options & D3DXMESH_32BIT) ? 0xFFFFFFFFu : 0xFFFFu;
    if (!device || !mesh || numFaces == 0 || numVertices == 0 || stride == 0 ||
        numVertices > maxVertices || numFaces > 0xFFFFFFFFu / 12 ||
        numVertices > 0xFFFFFFFFu / stride) {
        log::Error(
            log::Format("D3DXCreateMeshFVF: invalid call (%u faces, %u vertices, "
                        "options 0x%x, fvf 0x%x)",
                        static_cast<unsigned>(numFaces), static_cast<unsigned>(numVertices),
                        static_cast<unsigned>(options), static_cast<unsigned>(fvf)));
        return D3DERR_INVALIDCALL;
    }
    Mesh* made = nullptr;
    try {
        made = new Mesh(device, numFaces, numVertices, options, fvf, stride);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    HRESULT hr = E_OUTOFMEMORY;
    try {  // a device may throw when its buffer's memory cannot be had
        hr = made->CreateVertexBuffer(numVertices, &made->vertexBuffer_);
        if (SUCCEEDED(hr)) {
            const bool wide = (options & D3DXMESH_32BIT) != 0;
            hr = device->CreateIndexBuffer(
                numFaces * 3 * (wide ? 4 : 2),
                UsageFor(options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC),
                wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                PoolFor(options, D3DXMESH_IB_MANAGED, D3DXMESH_IB_SYSTEMMEM), &made->indexBuffer_,
                nullptr);
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    *mesh = made;
    return D3D_OK;
}

Mesh::Mesh(IDirect3DDevice9* device, DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
           UINT stride)
    : device_(device),
      numFaces_(numFaces),
      numVertices_(numVertices),
      options_(options),
      fvf_(fvf),
      stride_(stride),
      attributes_(numFaces, 0) {
    device_->AddRef();
}

Mesh::~Mesh() {
    if (indexBuffer_) indexBuffer_->Release();
    if (vertexBuffer_) vertexBuffer_->Release();
    device_->Release();
}

HRESULT Mesh::CreateVertexBuffer(DWORD numVertices, IDirect3DVertexBuffer9** buffer) {
    return device_->CreateVertexBuffer(
        numVertices * stride_, UsageFor(options_, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC), fvf_,
        PoolFor(options_, D3DXMESH_VB_MANAGED, D3DXMESH_VB_SYSTEMMEM), buffer, nullptr);
}

HRESULT Mesh::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT Mesh::GetVertexBuffer(IDirect3DVertexBuffer9** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    vertexBuffer_->AddRef();
    *buffer = vertexBuffer_;
    return D3D_OK;
}

HRESULT Mesh::GetIndexBuffer(IDirect3DIndexBuffer9** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    indexBuffer_->AddRef();
    *buffer = indexBuffer_;
    return D3D_OK;
}

HRESULT Mesh::LockVertexBuffer(DWORD flags, void** data) {
    if (!data) return D3DERR_INVALIDCALL;
    return vertexBuffer_->Lock(0, 0, data, flags);
}

HRESULT Mesh::UnlockVertexBuffer() {
    return vertexBuffer_->Unlock();
}

HRESULT Mesh::LockIndexBuffer(DWORD flags, void** data) {
    if (!data) return D3DERR_INVALIDCALL;
    return indexBuffer_->Lock(0, 0, data, flags);
}

HRESULT Mesh::UnlockIndexBuffer() {
    return indexBuffer_->Unlock();
}

HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) {
    if (!size) return D3DERR_INVALIDCALL;
    if (table) std::copy(table_.begin(), table_.end(), table);
    *size = static_cast<DWORD>(table_.size());
    return D3D_OK;
}

HRESULT Mesh::LockAttributeBuffer(DWORD /*flags*/, DWORD** data) {
    if (!data || attributesLocked_) return D3DERR_INVALIDCALL;
    attributesLocked_ = true;
    *data = attributes_.data();
    return D3D_OK;
}

HRESULT Mesh::UnlockAttributeBuffer() {
    if (!attributesLocked_) return D3DERR_INVALIDCALL;
    attributesLocked_ = false;
    runsStale_ = true;
    return D3D_OK;
}

void Mesh::RebuildRuns() {
    runs_.clear();
    for (DWORD face = 0; face < numFaces_; ++face) {
        if (!runs_.empty() && runs_.back().attribId == attributes_[face]) {
            ++runs_.back().faceCount;
        } else {
            runs_.push_back({attributes_[face], face, 1});
        }
    }
    runsStale_ = false;
}

HRESULT Mesh::DrawSubset(DWORD attribId) {
    // Without a table the attribute buffer is scanned once after each change, not per draw.
    if (table_.empty() && runsStale_) RebuildRuns();
    bool bound = false;
    auto bind = [&]() -> HRESULT {
        if (bound) return D3D_OK;
        bound = true;
        HRESULT hr = device_->SetFVF(fvf_);
        if (SUCCEEDED(hr)) hr = device_->SetStreamSource(0, vertexBuffer_, 0, stride_);
        if (SUCCEEDED(hr)) hr = device_->SetIndices(indexBuffer_);
        return hr;
    };
    if (!table_.empty()) {
        for (const D3DXATTRIBUTERANGE& range : table_) {
            if (range.AttribId != attribId || range.FaceCount == 0) continue;
            HRESULT hr = bind();
            if (SUCCEEDED(hr)) {
                hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.VertexStart,
                                                   range.VertexCount, range.FaceStart * 3,
                                                   range.FaceCount);
            }
            if (FAILED(hr)) return hr;
        }
        return D3D_OK;
    }
    for (const Run& run : runs_) {
        if (run.attribId != attribId) continue;
        HRESULT hr = bind();
        if (SUCCEEDED(hr)) {
            hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, numVertices_,
                                               run.faceStart * 3, run.faceCount);
        }
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

HRESULT Mesh::ReadIndices(std::vector<DWORD>& indices) {
    void* data = nullptr;
    HRESULT hr = indexBuffer_->Lock(0, 0, &data, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    indices.resize(static_cast<size_t>(numFaces_) * 3);
    if (Uses32BitIndices()) {
        std::memcpy(indices.data(), data, indices.size() * 4);
    } else {
        const auto* narrow = static_cast<const WORD*>(data);
        std::copy(narrow, narrow + indices.size(), indices.begin());
    }
    return indexBuffer_->Unlock();
}

HRESULT Mesh::WriteIndices(const std::vector<DWORD>& indices) {
    void* data = nullptr;
    HRESULT hr = indexBuffer_->Lock(0, 0, &data, 0);
    if (FAILED(hr)) return hr;
    if (Uses32BitIndices()) {
        std::memcpy(data, indices.data(), indices.size() * 4);
    } else {
        auto* narrow = static_cast<WORD*>(data);
        for (size_t i = 0; i < indices.size(); ++i) narrow[i] = static_cast<WORD>(indices[i]);
    }
    return indexBuffer_->Unlock();
}

HRESULT Mesh::ReadPositions(std::vector<D3DVECTOR>& positions) {
    void* data = nullptr;
    HRESULT hr = vertexBuffer_->Lock(0, 0, &data, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    positions.resize(numVertices_);
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (DWORD v = 0; v < numVertices_; ++v) {
        std::memcpy(&positions[v], bytes + static_cast<size_t>(v) * stride_, sizeof(D3DVECTOR));
    }
    return vertexBuffer_->Unlock();
}

}  // namespace platform

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh) {
    if (!mesh) return D3DERR_INVALIDCALL;
    platform::Mesh* made = nullptr;
    HRESULT hr = platform::Mesh::Create(numFaces, numVertices, options, fvf, device, &made);
    *mesh = made;
    return hr;
}
