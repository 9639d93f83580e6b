// What the .X loader tests share: a load on a recording device, copied out, and a file read.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d9/recording_device.h"
#include "platform/d3d9/unknown.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/mesh/xfile.h"
#include "tests/support/files.h"

namespace xtest {

using testing_support::ReadFile;

// Everything a load gives back, copied out so that the objects can be released at once.
struct Loaded {
    HRESULT hr = E_FAIL;
    std::string messages;
    DWORD fvf = 0;
    DWORD options = 0;
    UINT stride = 0;
    std::vector<float> vertices;  // all floats of each vertex (colours read as raw bits)
    std::vector<DWORD> indices;
    std::vector<DWORD> attributes;
    std::vector<DWORD> adjacency;
    std::vector<D3DMATERIAL9> materials;
    std::vector<std::string> textures;  // "" for none
    bool outputsNull = false;

    DWORD Faces() const { return static_cast<DWORD>(attributes.size()); }
    DWORD Vertices() const { return static_cast<DWORD>(vertices.size() * 4 / stride); }
    const float* Vertex(DWORD v) const { return &vertices[v * stride / 4]; }
};

inline Loaded Copy(HRESULT hr, ID3DXMesh* mesh, ID3DXBuffer* adjacency, ID3DXBuffer* materials,
                   DWORD materialCount) {
    Loaded out;
    out.hr = hr;
    if (!mesh) return out;
    out.fvf = mesh->GetFVF();
    out.options = mesh->GetOptions();
    out.stride = mesh->GetNumBytesPerVertex();
    void* data = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    out.vertices.resize(mesh->GetNumVertices() * out.stride / 4);
    std::memcpy(out.vertices.data(), data, out.vertices.size() * 4);
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
    for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i) {
        out.indices.push_back((out.options & D3DXMESH_32BIT) ? static_cast<DWORD*>(data)[i]
                                                             : static_cast<WORD*>(data)[i]);
    }
    mesh->UnlockIndexBuffer();
    DWORD* ids = nullptr;
    mesh->LockAttributeBuffer(D3DLOCK_READONLY, &ids);
    out.attributes.assign(ids, ids + mesh->GetNumFaces());
    mesh->UnlockAttributeBuffer();
    const auto* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    out.adjacency.assign(adj, adj + adjacency->GetBufferSize() / 4);
    const auto* m = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    for (DWORD i = 0; i < materialCount; ++i) {
        out.materials.push_back(m[i].MatD3D);
        out.textures.push_back(m[i].pTextureFilename ? m[i].pTextureFilename : "");
    }
    return out;
}

class XFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        live_ = platform::LiveObjectCount();
        device_ = platform::CreateRecordingDevice();
    }
    void TearDown() override {
        device_->Release();
        EXPECT_EQ(platform::LiveObjectCount(), live_);
    }

    Loaded Load(const std::string& bytes, DWORD options = D3DXMESH_MANAGED,
                const char* name = "test.x") {
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        ID3DXBuffer* materials = nullptr;
        ID3DXBuffer* effects = reinterpret_cast<ID3DXBuffer*>(1);
        DWORD count = 99;
        testing::internal::CaptureStderr();
        const HRESULT hr =
            platform::LoadMeshFromXMemory(bytes.data(), bytes.size(), name, options, device_,
                                          &adjacency, &materials, &effects, &count, &mesh);
        Loaded out = Copy(hr, mesh, adjacency, materials, count);
        out.messages = testing::internal::GetCapturedStderr();
        out.outputsNull = !mesh && !adjacency && !materials && !effects && count == 0;
        EXPECT_EQ(effects, nullptr);
        if (mesh) mesh->Release();
        if (adjacency) adjacency->Release();
        if (materials) materials->Release();
        return out;
    }

    long live_ = 0;
    platform::RecordingDevice* device_ = nullptr;
};

}  // namespace xtest
