#include "tests/render/fake_d3dx.h"

#include <cwchar>

#include "platform/io/wide_text.h"

namespace fake {

namespace {

Scene* current = nullptr;

class FakeBuffer final : public platform::RefCounted<ID3DXBuffer> {
  public:
    explicit FakeBuffer(std::size_t size) : bytes_(size) {}
    void* GetBufferPointer() override { return bytes_.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

  private:
    std::vector<unsigned char> bytes_;
};

HRESULT HandOutDevice(IDirect3DDevice9* device, IDirect3DDevice9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return S_OK;
}

// Read back through the device's own Get calls, as any device would answer them.
DrawState StateNow(IDirect3DDevice9* device) {
    DrawState s{};
    device->GetTransform(D3DTS_WORLD, &s.world);
    device->GetTransform(D3DTS_VIEW, &s.view);
    device->GetTransform(D3DTS_PROJECTION, &s.projection);
    device->GetMaterial(&s.material);
    device->GetTexture(0, &s.texture);
    if (s.texture) s.texture->Release();
    device->GetRenderState(D3DRS_FILLMODE, &s.fillMode);
    device->GetRenderState(D3DRS_CULLMODE, &s.cullMode);
    device->GetRenderState(D3DRS_LIGHTING, &s.lighting);
    return s;
}

// Stamps a draw with where it stands in the device's frame and keeps it.
void Reached(Draw draw) {
    Scene* scene = Scene::Current();
    if (!scene) return;
    draw.inScene = scene->device->InScene();
    draw.deviceCalls = scene->device->Calls().size();
    scene->draws.push_back(std::move(draw));
}

}  // namespace

Scene::Scene(platform::RecordingDevice* device_) : device(device_) {
    current = this;
}

Scene::~Scene() {
    if (current == this) current = nullptr;
}

Scene* Scene::Current() {
    return current;
}

FakeMesh::FakeMesh(IDirect3DDevice9* device, std::string file, DWORD faces, DWORD vertices,
                   DWORD bytesPerVertex, DWORD options, DWORD fvf, DWORD subsets,
                   const void* adjacency)
    : device_(device),
      file_(std::move(file)),
      faces_(faces),
      vertices_(vertices),
      bytesPerVertex_(bytesPerVertex),
      options_(options),
      fvf_(fvf),
      subsets_(subsets),
      adjacency_(adjacency),
      vertexBytes_(vertices * bytesPerVertex, 0xCD),
      indexBytes_(faces * 3 * ((options & D3DXMESH_32BIT) ? 4 : 2), 0xCD) {
    device_->AddRef();
}

FakeMesh::~FakeMesh() {
    Scene* scene = Scene::Current();
    if (scene && scene->ground == this) scene->ground = nullptr;
    device_->Release();
}

// A subset the mesh does not have draws nothing, as in D3DX.
HRESULT FakeMesh::DrawSubset(DWORD attribId) {
    if (attribId >= subsets_) return S_OK;
    Draw draw;
    draw.mesh = file_;
    draw.subset = attribId;
    draw.state = StateNow(device_);
    Reached(draw);
    return S_OK;
}

HRESULT FakeMesh::GetDevice(IDirect3DDevice9** device) {
    return HandOutDevice(device_, device);
}
HRESULT FakeMesh::GetVertexBuffer(IDirect3DVertexBuffer9**) {
    return E_NOTIMPL;
}
HRESULT FakeMesh::GetIndexBuffer(IDirect3DIndexBuffer9**) {
    return E_NOTIMPL;
}

HRESULT FakeMesh::LockVertexBuffer(DWORD flags, void** data) {
    if (vertexLocked_) return D3DERR_INVALIDCALL;
    vertexLocked_ = true;
    vertexLockFlags_ = flags;
    *data = vertexBytes_.data();
    return S_OK;
}

HRESULT FakeMesh::UnlockVertexBuffer() {
    if (!vertexLocked_) return D3DERR_INVALIDCALL;
    vertexLocked_ = false;
    return S_OK;
}

HRESULT FakeMesh::LockIndexBuffer(DWORD flags, void** data) {
    if (indexLocked_) return D3DERR_INVALIDCALL;
    indexLocked_ = true;
    indexLockFlags_ = flags;
    *data = indexBytes_.data();
    return S_OK;
}

HRESULT FakeMesh::UnlockIndexBuffer() {
    if (!indexLocked_) return D3DERR_INVALIDCALL;
    indexLocked_ = false;
    return S_OK;
}

HRESULT FakeMesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) {
    if (table) return E_NOTIMPL;
    *size = attributeTableSize_;
    return S_OK;
}

HRESULT FakeMesh::LockAttributeBuffer(DWORD, DWORD**) {
    return E_NOTIMPL;
}
HRESULT FakeMesh::UnlockAttributeBuffer() {
    return E_NOTIMPL;
}
HRESULT FakeMesh::GenerateAdjacency(float, DWORD*) {
    return E_NOTIMPL;
}

HRESULT FakeMesh::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                  DWORD* faceRemap, ID3DXBuffer** vertexRemap) {
    optimization_.done = true;
    optimization_.flags = flags;
    optimization_.loaderAdjacency = adjacencyIn && adjacencyIn == adjacency_;
    optimization_.outputs = adjacencyOut || faceRemap || vertexRemap;
    // A remap buffer asked for is handed out, so one the caller drops shows as a leak.
    if (vertexRemap) *vertexRemap = new FakeBuffer(vertices_ * sizeof(DWORD));
    attributeTableSize_ = subsets_;
    return S_OK;
}

FakeSprite::FakeSprite(IDirect3DDevice9* device) : device_(device) {
    device_->AddRef();
}

FakeSprite::~FakeSprite() {
    device_->Release();
}

HRESULT FakeSprite::GetDevice(IDirect3DDevice9** device) {
    return HandOutDevice(device_, device);
}

HRESULT FakeSprite::Begin(DWORD flags) {
    if (begun_) return D3DERR_INVALIDCALL;
    begun_ = true;
    flags_ = flags;
    return S_OK;
}

void FakeSprite::Queue(const fake::Draw& text) {
    fake::Draw queued = text;
    queued.sprite = this;
    queued.spriteFlags = flags_;
    queued_.push_back(queued);
}

HRESULT FakeSprite::Flush() {
    if (!begun_) return D3DERR_INVALIDCALL;
    for (const fake::Draw& text : queued_) Reached(text);
    queued_.clear();
    return S_OK;
}

HRESULT FakeSprite::End() {
    const HRESULT hr = Flush();
    begun_ = false;
    return hr;
}

FakeFont::FakeFont(IDirect3DDevice9* device, FontRequest request)
    : device_(device), request_(std::move(request)) {
    device_->AddRef();
}

FakeFont::~FakeFont() {
    device_->Release();
}

HRESULT FakeFont::GetDevice(IDirect3DDevice9** device) {
    return HandOutDevice(device_, device);
}

INT FakeFont::DrawTextW(ID3DXSprite* sprite, LPCWSTR text, INT count, LPRECT rect, DWORD format,
                        D3DCOLOR color) {
    if (!text || !rect) return 0;
    Draw draw;
    draw.isText = true;
    const std::size_t length = count < 0 ? std::wcslen(text) : static_cast<std::size_t>(count);
    draw.text = platform::io::Utf8FromWide(std::wstring(text, length).c_str());
    draw.rect = *rect;
    draw.format = format;
    draw.color = color;
    if (!sprite) {
        Reached(draw);
        return 24;
    }
    auto* ours = static_cast<FakeSprite*>(sprite);
    if (!ours->Begun()) return 0;  // D3DX refuses a sprite outside Begin/End
    ours->Queue(draw);
    return 24;
}

}  // namespace fake

using fake::Scene;

HRESULT D3DXLoadMeshFromXW(LPCWSTR fileName, DWORD options, IDirect3DDevice9* device,
                           ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                           ID3DXBuffer** effectInstances, DWORD* numMaterials, ID3DXMesh** mesh) {
    Scene* scene = Scene::Current();
    if (!device || !mesh) return D3DERR_INVALIDCALL;
    auto file = scene->meshFiles.find(fileName);
    if (file == scene->meshFiles.end()) return D3DXERR_INVALIDDATA;

    const DWORD faces = 4;
    const void* adjacencyData = nullptr;
    if (adjacency) {
        auto* buffer = new fake::FakeBuffer(faces * 3 * sizeof(DWORD));
        adjacencyData = buffer->GetBufferPointer();
        *adjacency = buffer;
    }
    const std::size_t count = file->second.materials.size();
    if (materials) {
        auto* buffer = new fake::FakeBuffer((count ? count : 1) * sizeof(D3DXMATERIAL));
        auto* entries = static_cast<D3DXMATERIAL*>(buffer->GetBufferPointer());
        for (std::size_t i = 0; i < count; ++i) {
            entries[i].MatD3D = file->second.materials[i];
            entries[i].pTextureFilename = nullptr;
        }
        *materials = buffer;
    }
    // Asked for, the effect instances come back too, and must then be released.
    if (effectInstances) *effectInstances = new fake::FakeBuffer(count * 16);
    if (numMaterials) *numMaterials = static_cast<DWORD>(count);
    *mesh = new fake::FakeMesh(device, platform::io::Utf8FromWide(fileName), faces, 4, 24, options,
                               D3DFVF_XYZ | D3DFVF_NORMAL, file->second.subsets, adjacencyData);
    return S_OK;
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh) {
    Scene* scene = Scene::Current();
    if (!device || !mesh) return D3DERR_INVALIDCALL;
    if (!scene->groundCreates) return E_OUTOFMEMORY;
    auto* ground =
        new fake::FakeMesh(device, "ground", numFaces, numVertices, 20, options, fvf, 1, nullptr);
    scene->ground = ground;
    *mesh = ground;
    return S_OK;
}

HRESULT D3DXCreateTextureFromFileW(IDirect3DDevice9* device, LPCWSTR fileName,
                                   IDirect3DTexture9** texture) {
    Scene* scene = Scene::Current();
    if (!device || !texture) return D3DERR_INVALIDCALL;
    if (!scene->textureLoads) return D3DXERR_INVALIDDATA;
    const HRESULT hr =
        device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture, nullptr);
    if (SUCCEEDED(hr)) scene->texturesMade[platform::io::Utf8FromWide(fileName)] = *texture;
    return hr;
}

HRESULT D3DXCreateFontW(IDirect3DDevice9* device, INT height, UINT width, UINT weight,
                        UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                        DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName, ID3DXFont** font) {
    Scene* scene = Scene::Current();
    if (!device || !font) return D3DERR_INVALIDCALL;
    if (!scene->fontCreates) return E_FAIL;
    *font = new fake::FakeFont(
        device, {height, width, weight, mipLevels, italic, charSet, outputPrecision, quality,
                 pitchAndFamily, platform::io::Utf8FromWide(faceName)});
    return S_OK;
}

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    Scene* scene = Scene::Current();
    if (!device || !sprite) return D3DERR_INVALIDCALL;
    if (!scene->spriteCreates) return E_FAIL;
    *sprite = new fake::FakeSprite(device);
    return S_OK;
}
