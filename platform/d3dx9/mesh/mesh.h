// The ID3DXMesh behind D3DXCreateMeshFVF and the .X loader. Internal to the D3DX mesh library.
#pragma once

#include <vector>

#include "platform/d3dx9/d3dx9.h"

namespace platform {

// Bytes per vertex of an FVF, or 0 when the format has no position or bits we cannot lay out.
UINT FvfVertexSize(DWORD fvf);

class Mesh final : public RefCounted<ID3DXMesh> {
  public:
    // Checks the arguments the way D3DXCreateMeshFVF does; buffers come from the device.
    static HRESULT Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice9* device, Mesh** mesh);

    HRESULT DrawSubset(DWORD attribId) override;
    DWORD GetNumFaces() override { return numFaces_; }
    DWORD GetNumVertices() override { return numVertices_; }
    DWORD GetFVF() override { return fvf_; }
    DWORD GetNumBytesPerVertex() override { return stride_; }
    DWORD GetOptions() override { return options_; }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) override;
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) override;
    HRESULT LockVertexBuffer(DWORD flags, void** data) override;
    HRESULT UnlockVertexBuffer() override;
    HRESULT LockIndexBuffer(DWORD flags, void** data) override;
    HRESULT UnlockIndexBuffer() override;
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override;
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override;
    HRESULT UnlockAttributeBuffer() override;
    HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override;
    HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                            DWORD* faceRemap, ID3DXBuffer** vertexRemap) override;

  private:
    // A stretch of consecutive faces with one attribute id, found by scanning the attributes.
    struct Run {
        DWORD attribId;
        DWORD faceStart;
        DWORD faceCount;
    };

    Mesh(IDirect3DDevice9* device, DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
         UINT stride);
    ~Mesh() override;

    bool Uses32BitIndices() const { return (options_ & D3DXMESH_32BIT) != 0; }
    HRESULT CreateVertexBuffer(DWORD numVertices, IDirect3DVertexBuffer9** buffer);
    HRESULT ReadIndices(std::vector<DWORD>& indices);
    HRESULT WriteIndices(const std::vector<DWORD>& indices);
    HRESULT ReadPositions(std::vector<D3DVECTOR>& positions);
    void RebuildRuns();

    IDirect3DDevice9* device_;
    IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
    IDirect3DIndexBuffer9* indexBuffer_ = nullptr;
    DWORD numFaces_;
    DWORD numVertices_;
    DWORD options_;
    DWORD fvf_;
    UINT stride_;
    std::vector<DWORD> attributes_;  // one id per face, in CPU memory as D3DX keeps it
    std::vector<D3DXATTRIBUTERANGE> table_;
    std::vector<Run> runs_;  // rebuilt when the attribute buffer is unlocked
    bool runsStale_ = true;
    bool attributesLocked_ = false;
};

}  // namespace platform
