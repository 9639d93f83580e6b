// Stand-ins for the D3DX loaders, mesh, font and sprite that log every call into one journal
// with the recording device's own calls, so a test sees the exact order across both layers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/d3d9/recording_device.h"
#include "platform/d3dx9/d3dx9.h"

namespace fake {

// A mesh file that loads: its materials and how many subsets it has after optimisation.
struct MeshFile {
    std::vector<D3DMATERIAL9> materials;
    DWORD subsets = 1;
};

class FakeMesh;

// What the fake D3DX layer offers, and what it saw. One scene is active at a time.
class Scene {
  public:
    explicit Scene(platform::RecordingDevice* device);
    ~Scene();

    platform::RecordingDevice* device;
    std::map<std::wstring, MeshFile> meshFiles;  // names absent here fail to load
    bool textureLoads = true;
    bool fontCreates = true;
    bool spriteCreates = true;
    bool groundCreates = true;

    // Appends the device's new calls, then line.
    void Note(const std::string& line);
    // Drops the device's new calls: those the fakes made themselves.
    void SkipDeviceCalls();
    // The journal so far, device calls included.
    const std::vector<std::string>& Lines();
    void ClearLines();

    // The text of every DrawTextW, as UTF-8.
    std::vector<std::string> texts;
    // The ground quad as D3DXCreateMeshFVF made it (null until then).
    FakeMesh* ground = nullptr;

    static Scene* Current();

  private:
    std::vector<std::string> lines_;
    std::size_t deviceSeen_ = 0;
};

class FakeMesh final : public platform::RefCounted<ID3DXMesh> {
  public:
    FakeMesh(std::string name, DWORD faces, DWORD vertices, DWORD bytesPerVertex, DWORD options,
             DWORD fvf, DWORD subsets, const void* adjacency);
    ~FakeMesh() override;

    HRESULT DrawSubset(DWORD attribId) override;
    DWORD GetNumFaces() override { return faces_; }
    DWORD GetNumVertices() override { return vertices_; }
    DWORD GetFVF() override { return fvf_; }
    DWORD GetNumBytesPerVertex() override { return bytesPerVertex_; }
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
    ULONG Release() override;

    const std::vector<unsigned char>& VertexBytes() const { return vertexBytes_; }
    const std::vector<unsigned char>& IndexBytes() const { return indexBytes_; }

  private:
    std::string name_;
    DWORD faces_, vertices_, bytesPerVertex_, options_, fvf_, subsets_;
    DWORD attributeTableSize_ = 0;  // 0 until optimised, as D3DX does
    const void* adjacency_;
    std::vector<unsigned char> vertexBytes_;
    std::vector<unsigned char> indexBytes_;
};

// A mesh file's material whose fields all follow seed, so that a mix-up of entries shows.
inline D3DMATERIAL9 SampleMaterial(float seed) {
    D3DMATERIAL9 m;
    m.Diffuse = {seed, 0.5f, 0.25f, 1};
    m.Ambient = {0, 0, 0, 1};
    m.Specular = {0.1f, 0.2f, seed, 1};
    m.Emissive = {seed / 2, 0.3f, 0.4f, 1};
    m.Power = 10 + seed;
    return m;
}

}  // namespace fake
