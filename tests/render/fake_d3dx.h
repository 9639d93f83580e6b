// Stand-ins for the D3DX loaders, mesh, font and sprite. Each object keeps what it was made with,
// and every draw keeps the device state in force when it reached the device, so the render tests
// check outcomes without the real loaders.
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

// The device state that decides how a mesh draw looks.
struct DrawState {
    D3DMATRIX world, view, projection;
    D3DMATERIAL9 material;
    IDirect3DBaseTexture9* texture;  // stage 0; compared by identity, not referenced
    DWORD fillMode, cullMode, lighting;
};

// A mesh subset or a text as it reached the device. Texts reach it when their sprite ends.
struct Draw {
    bool isText = false;
    std::string mesh;  // "Bird.X", "Ammo.X", "ground"
    DWORD subset = 0;
    DrawState state{};
    std::string text;  // UTF-8, as far as the count given to DrawTextW reached
    RECT rect{};
    DWORD format = 0;
    D3DCOLOR color = 0;
    ID3DXSprite* sprite = nullptr;  // the sprite the text was queued on, if any
    DWORD spriteFlags = 0;          // that sprite's Begin flags
    bool inScene = false;
    std::size_t deviceCalls = 0;  // length of the device's call log then: places it among clears
};

// How OptimizeInplace was asked to work on a mesh.
struct Optimization {
    bool done = false;
    DWORD flags = 0;
    bool loaderAdjacency = false;  // given the adjacency its loader returned
    bool outputs = false;          // asked for adjacency out, face remap or vertex remap
};

// The arguments of D3DXCreateFontW that shape the text.
struct FontRequest {
    INT height;
    UINT width, weight, mipLevels;
    BOOL italic;
    DWORD charSet, outputPrecision, quality, pitchAndFamily;
    std::string faceName;
};

class FakeMesh;

// What the fake D3DX layer offers, and what reached the device through it. One scene is active
// at a time.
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

    // Mesh subsets and texts in the order they reached the device.
    std::vector<Draw> draws;
    // Textures made by D3DXCreateTextureFromFileW, by file name (identity only).
    std::map<std::string, IDirect3DTexture9*> texturesMade;
    // The ground quad as D3DXCreateMeshFVF made it (null until then, and after it dies).
    FakeMesh* ground = nullptr;

    static Scene* Current();
};

class FakeMesh final : public platform::RefCounted<ID3DXMesh> {
  public:
    FakeMesh(IDirect3DDevice9* device, std::string file, DWORD faces, DWORD vertices,
             DWORD bytesPerVertex, DWORD options, DWORD fvf, DWORD subsets, const void* adjacency);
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

    const std::string& File() const { return file_; }
    const Optimization& Optimized() const { return optimization_; }
    const std::vector<unsigned char>& VertexBytes() const { return vertexBytes_; }
    const std::vector<unsigned char>& IndexBytes() const { return indexBytes_; }
    // Flags of the last lock of each buffer; whether either is still locked.
    DWORD VertexLockFlags() const { return vertexLockFlags_; }
    DWORD IndexLockFlags() const { return indexLockFlags_; }
    bool Locked() const { return vertexLocked_ || indexLocked_; }

  private:
    IDirect3DDevice9* device_;  // referenced, as a D3DX mesh holds its device
    std::string file_;
    DWORD faces_, vertices_, bytesPerVertex_, options_, fvf_, subsets_;
    DWORD attributeTableSize_ = 0;  // 0 until optimised, as D3DX does
    const void* adjacency_;
    Optimization optimization_;
    std::vector<unsigned char> vertexBytes_;
    std::vector<unsigned char> indexBytes_;
    DWORD vertexLockFlags_ = 0, indexLockFlags_ = 0;
    bool vertexLocked_ = false, indexLocked_ = false;
};

class FakeSprite final : public platform::RefCounted<ID3DXSprite> {
  public:
    explicit FakeSprite(IDirect3DDevice9* device);
    ~FakeSprite() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetTransform(D3DXMATRIX*) override { return E_NOTIMPL; }
    HRESULT SetTransform(const D3DXMATRIX*) override { return E_NOTIMPL; }
    HRESULT Begin(DWORD flags) override;
    HRESULT Draw(IDirect3DTexture9*, const RECT*, const D3DXVECTOR3*, const D3DXVECTOR3*,
                 D3DCOLOR) override {
        return E_NOTIMPL;
    }
    HRESULT Flush() override;
    HRESULT End() override;
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }

    bool Begun() const { return begun_; }
    // Queues a text drawn through this sprite; it reaches the device at Flush or End.
    void Queue(const fake::Draw& text);

  private:
    IDirect3DDevice9* device_;  // referenced
    bool begun_ = false;
    DWORD flags_ = 0;
    std::vector<fake::Draw> queued_;
};

class FakeFont final : public platform::RefCounted<ID3DXFont> {
  public:
    FakeFont(IDirect3DDevice9* device, FontRequest request);
    ~FakeFont() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    INT DrawTextW(ID3DXSprite* sprite, LPCWSTR text, INT count, LPRECT rect, DWORD format,
                  D3DCOLOR color) override;
    HRESULT PreloadTextW(LPCWSTR, INT) override { return S_OK; }
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }

    const FontRequest& Request() const { return request_; }

  private:
    IDirect3DDevice9* device_;  // referenced
    FontRequest request_;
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
