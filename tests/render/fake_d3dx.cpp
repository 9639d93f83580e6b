#include "tests/render/fake_d3dx.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/win32/wide_text.h"

namespace fake {

namespace {

Scene* current = nullptr;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    return line;
}

const char* Given(const void* p) {
    return p ? "ptr" : "null";
}

// Objects may outlive the scene that made them (a leak test releases them afterwards).
void NoteIfActive(const std::string& line) {
    if (current) current->Note(line);
}

class FakeBuffer final : public platform::RefCounted<ID3DXBuffer> {
  public:
    FakeBuffer(std::string name, std::size_t size) : name_(std::move(name)), bytes_(size) {}
    void* GetBufferPointer() override { return bytes_.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }
    ULONG Release() override {
        NoteIfActive("Release " + name_);
        return RefCounted::Release();
    }

  private:
    std::string name_;
    std::vector<unsigned char> bytes_;
};

class FakeSprite final : public platform::RefCounted<ID3DXSprite> {
  public:
    HRESULT GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    HRESULT GetTransform(D3DXMATRIX*) override { return E_NOTIMPL; }
    HRESULT SetTransform(const D3DXMATRIX*) override { return E_NOTIMPL; }
    HRESULT Begin(DWORD flags) override {
        NoteIfActive(Format("Sprite Begin 0x%x", flags));
        return S_OK;
    }
    HRESULT Draw(IDirect3DTexture9*, const RECT*, const D3DXVECTOR3*, const D3DXVECTOR3*,
                 D3DCOLOR) override {
        return E_NOTIMPL;
    }
    HRESULT Flush() override { return S_OK; }
    HRESULT End() override {
        NoteIfActive("Sprite End");
        return S_OK;
    }
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }
    ULONG Release() override {
        NoteIfActive("Release sprite");
        return RefCounted::Release();
    }
};

class FakeFont final : public platform::RefCounted<ID3DXFont> {
  public:
    HRESULT GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    INT DrawTextW(ID3DXSprite* sprite, LPCWSTR text, INT count, LPRECT rect, DWORD format,
                  D3DCOLOR color) override {
        Scene* scene = Scene::Current();
        const std::string utf8 = win32host::Utf8FromWide(text);
        scene->texts.push_back(utf8);
        scene->Note(Format("Font DrawTextW sprite=%s count=%d rect=(%ld %ld %ld %ld) 0x%x 0x%08x",
                           Given(sprite), count, static_cast<long>(rect->left),
                           static_cast<long>(rect->top), static_cast<long>(rect->right),
                           static_cast<long>(rect->bottom), format, color));
        return 24;
    }
    HRESULT PreloadTextW(LPCWSTR, INT) override { return S_OK; }
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }
    ULONG Release() override {
        NoteIfActive("Release font");
        return RefCounted::Release();
    }
};

}  // namespace

Scene::Scene(platform::RecordingDevice* device_) : device(device_) {
    current = this;
    deviceSeen_ = device->Calls().size();
}

Scene::~Scene() {
    if (current == this) current = nullptr;
}

Scene* Scene::Current() {
    return current;
}

void Scene::Note(const std::string& line) {
    Lines();
    lines_.push_back(line);
}

void Scene::SkipDeviceCalls() {
    deviceSeen_ = device->Calls().size();
}

const std::vector<std::string>& Scene::Lines() {
    const auto& calls = device->Calls();
    for (; deviceSeen_ < calls.size(); ++deviceSeen_) lines_.push_back(calls[deviceSeen_]);
    return lines_;
}

void Scene::ClearLines() {
    Lines();
    lines_.clear();
}

FakeMesh::FakeMesh(std::string name, DWORD faces, DWORD vertices, DWORD bytesPerVertex,
                   DWORD options, DWORD fvf, DWORD subsets, const void* adjacency)
    : name_(std::move(name)),
      faces_(faces),
      vertices_(vertices),
      bytesPerVertex_(bytesPerVertex),
      options_(options),
      fvf_(fvf),
      subsets_(subsets),
      adjacency_(adjacency),
      vertexBytes_(vertices * bytesPerVertex, 0xCD),
      indexBytes_(faces * 3 * ((options & D3DXMESH_32BIT) ? 4 : 2), 0xCD) {}

FakeMesh::~FakeMesh() {
    Scene* scene = Scene::Current();
    if (scene && scene->ground == this) scene->ground = nullptr;
}

ULONG FakeMesh::Release() {
    NoteIfActive("Release " + name_);
    return RefCounted::Release();
}

HRESULT FakeMesh::DrawSubset(DWORD attribId) {
    NoteIfActive(Format("%s DrawSubset %u", name_.c_str(), attribId));
    return S_OK;
}

HRESULT FakeMesh::GetDevice(IDirect3DDevice9**) {
    return E_NOTIMPL;
}
HRESULT FakeMesh::GetVertexBuffer(IDirect3DVertexBuffer9**) {
    return E_NOTIMPL;
}
HRESULT FakeMesh::GetIndexBuffer(IDirect3DIndexBuffer9**) {
    return E_NOTIMPL;
}

HRESULT FakeMesh::LockVertexBuffer(DWORD flags, void** data) {
    NoteIfActive(Format("%s LockVertexBuffer 0x%x", name_.c_str(), flags));
    *data = vertexBytes_.data();
    return S_OK;
}

HRESULT FakeMesh::UnlockVertexBuffer() {
    NoteIfActive(name_ + " UnlockVertexBuffer");
    return S_OK;
}

HRESULT FakeMesh::LockIndexBuffer(DWORD flags, void** data) {
    NoteIfActive(Format("%s LockIndexBuffer 0x%x", name_.c_str(), flags));
    *data = indexBytes_.data();
    return S_OK;
}

HRESULT FakeMesh::UnlockIndexBuffer() {
    NoteIfActive(name_ + " UnlockIndexBuffer");
    return S_OK;
}

HRESULT FakeMesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) {
    NoteIfActive(Format("%s GetAttributeTable %s", name_.c_str(), Given(table)));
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
    const char* adjacency = !adjacencyIn ? "null" : adjacencyIn == adjacency_ ? "loaded" : "other";
    NoteIfActive(Format("%s OptimizeInplace 0x%x %s %s %s %s", name_.c_str(), flags, adjacency,
                        Given(adjacencyOut), Given(faceRemap), Given(vertexRemap)));
    attributeTableSize_ = subsets_;
    return S_OK;
}

}  // namespace fake

using fake::Scene;

HRESULT D3DXLoadMeshFromXW(LPCWSTR fileName, DWORD options, IDirect3DDevice9* device,
                           ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                           ID3DXBuffer** effectInstances, DWORD* numMaterials, ID3DXMesh** mesh) {
    Scene* scene = Scene::Current();
    const std::string name = win32host::Utf8FromWide(fileName);
    scene->Note(fake::Format("D3DXLoadMeshFromXW %s 0x%x %s %s %s %s %s %s", name.c_str(), options,
                             device == scene->device ? "device" : "other-device",
                             fake::Given(adjacency), fake::Given(materials),
                             fake::Given(effectInstances), fake::Given(numMaterials),
                             fake::Given(mesh)));
    auto file = scene->meshFiles.find(fileName);
    if (file == scene->meshFiles.end()) return D3DXERR_INVALIDDATA;

    const DWORD faces = 4;
    auto* adjacencyBuffer = new fake::FakeBuffer(name + " adjacency", faces * 3 * sizeof(DWORD));
    const std::size_t count = file->second.materials.size();
    auto* materialBuffer =
        new fake::FakeBuffer(name + " materials", (count ? count : 1) * sizeof(D3DXMATERIAL));
    auto* entries = static_cast<D3DXMATERIAL*>(materialBuffer->GetBufferPointer());
    for (std::size_t i = 0; i < count; ++i) {
        entries[i].MatD3D = file->second.materials[i];
        entries[i].pTextureFilename = nullptr;
    }
    *adjacency = adjacencyBuffer;
    *materials = materialBuffer;
    *numMaterials = static_cast<DWORD>(count);
    *mesh = new fake::FakeMesh(name, faces, 4, 24, options, D3DFVF_XYZ | D3DFVF_NORMAL,
                               file->second.subsets, adjacencyBuffer->GetBufferPointer());
    return S_OK;
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh) {
    Scene* scene = Scene::Current();
    scene->Note(fake::Format("D3DXCreateMeshFVF %u %u 0x%x 0x%x %s", numFaces, numVertices, options,
                             fvf, device == scene->device ? "device" : "other-device"));
    if (!scene->groundCreates) return E_OUTOFMEMORY;
    auto* ground =
        new fake::FakeMesh("ground", numFaces, numVertices, 20, options, fvf, 1, nullptr);
    scene->ground = ground;
    *mesh = ground;
    return S_OK;
}

HRESULT D3DXCreateTextureFromFileW(IDirect3DDevice9* device, LPCWSTR fileName,
                                   IDirect3DTexture9** texture) {
    Scene* scene = Scene::Current();
    scene->Note(fake::Format("D3DXCreateTextureFromFileW %s %s",
                             device == scene->device ? "device" : "other-device",
                             win32host::Utf8FromWide(fileName).c_str()));
    if (!scene->textureLoads) return D3DXERR_INVALIDDATA;
    const HRESULT hr =
        device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture, nullptr);
    scene->SkipDeviceCalls();
    return hr;
}

HRESULT D3DXCreateFontW(IDirect3DDevice9* device, INT height, UINT width, UINT weight,
                        UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                        DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName, ID3DXFont** font) {
    Scene* scene = Scene::Current();
    scene->Note(fake::Format("D3DXCreateFontW %s %d %u %u %u %d %u %u %u %u %s",
                             device == scene->device ? "device" : "other-device", height, width,
                             weight, mipLevels, italic, charSet, outputPrecision, quality,
                             pitchAndFamily, win32host::Utf8FromWide(faceName).c_str()));
    if (!scene->fontCreates) return E_FAIL;
    *font = new fake::FakeFont();
    return S_OK;
}

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    Scene* scene = Scene::Current();
    scene->Note(
        fake::Format("D3DXCreateSprite %s", device == scene->device ? "device" : "other-device"));
    if (!scene->spriteCreates) return E_FAIL;
    *sprite = new fake::FakeSprite();
    return S_OK;
}
