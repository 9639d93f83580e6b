// The committed media load through D3DX as the game loads them, with the materials, subsets,
// texture coordinates and mip levels the game's drawing relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "media/mesh_model.h"
#include "media/sky.h"
#include "platform/d3d9/recording_device.h"
#include "platform/d3d9/unknown.h"
#include "platform/d3dx9/d3dx9.h"

namespace media {
namespace {

std::wstring MediaPath(const char* name) {
    const std::string path = std::string(VEERBIRD_SOURCE_DIR) + "/media/" + name;
    return std::wstring(path.begin(), path.end());
}

class MediaLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        liveBefore_ = platform::LiveObjectCount();
        device_ = platform::CreateRecordingDevice();
    }
    void TearDown() override {
        if (mesh_) mesh_->Release();
        if (texture_) texture_->Release();
        EXPECT_EQ(device_->Release(), 0u);
        EXPECT_EQ(platform::LiveObjectCount(), liveBefore_) << "objects left alive";
    }

    // Loads and optimises as the scene does; the materials as the scene keeps them.
    std::vector<D3DMATERIAL9> LoadMesh(const char* name) {
        ID3DXBuffer* adjacency = nullptr;
        ID3DXBuffer* materials = nullptr;
        DWORD count = 0;
        std::vector<D3DMATERIAL9> kept;
        HRESULT hr = D3DXLoadMeshFromXW(MediaPath(name).c_str(), D3DXMESH_MANAGED, device_,
                                        &adjacency, &materials, nullptr, &count, &mesh_);
        EXPECT_EQ(hr, D3D_OK) << name;
        if (FAILED(hr)) return kept;
        EXPECT_EQ(mesh_->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE,
                                         static_cast<const DWORD*>(adjacency->GetBufferPointer()),
                                         nullptr, nullptr, nullptr),
                  D3D_OK);
        const auto* entries = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
        for (DWORD i = 0; i < count; ++i) kept.push_back(entries[i].MatD3D);
        materials->Release();
        adjacency->Release();
        return kept;
    }

    DWORD Subsets() {
        DWORD size = 0;
        mesh_->GetAttributeTable(nullptr, &size);
        return size;
    }

    long liveBefore_ = 0;
    platform::RecordingDevice* device_ = nullptr;
    ID3DXMesh* mesh_ = nullptr;
    IDirect3DTexture9* texture_ = nullptr;
};

void ExpectSameMaterials(const std::vector<D3DMATERIAL9>& loaded, const MeshModel& model) {
    ASSERT_EQ(loaded.size(), model.materials.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        const Material& m = model.materials[i];
        const D3DMATERIAL9& d = loaded[i];
        SCOPED_TRACE(m.name);
        EXPECT_FLOAT_EQ(d.Diffuse.r, m.faceColor[0]);
        EXPECT_FLOAT_EQ(d.Diffuse.g, m.faceColor[1]);
        EXPECT_FLOAT_EQ(d.Diffuse.b, m.faceColor[2]);
        EXPECT_FLOAT_EQ(d.Diffuse.a, m.faceColor[3]);
        EXPECT_FLOAT_EQ(d.Power, m.power);
        EXPECT_FLOAT_EQ(d.Specular.r, m.specular[0]);
        EXPECT_FLOAT_EQ(d.Emissive.r, m.emissive[0]);
        EXPECT_FLOAT_EQ(d.Emissive.g, m.emissive[1]);
        EXPECT_FLOAT_EQ(d.Emissive.b, m.emissive[2]);
        EXPECT_EQ(d.Ambient.r + d.Ambient.g + d.Ambient.b, 0.0f);
    }
}

TEST_F(MediaLoadTest, BirdHasOneSubsetPerMaterialAndNormals) {
    const MeshModel model = BuildBird();
    ExpectSameMaterials(LoadMesh("Bird.X"), model);
    ASSERT_NE(mesh_, nullptr);
    EXPECT_EQ(mesh_->GetNumFaces(), model.faces.size());
    EXPECT_EQ(Subsets(), model.materials.size());
    EXPECT_EQ(mesh_->GetFVF() & (D3DFVF_XYZ | D3DFVF_NORMAL), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
}

TEST_F(MediaLoadTest, AmmoSamplesTheWhitePatchEverywhere) {
    const MeshModel model = BuildAmmo();
    ExpectSameMaterials(LoadMesh("Ammo.X"), model);
    ASSERT_NE(mesh_, nullptr);
    EXPECT_EQ(Subsets(), 1u);
    const DWORD fvf = mesh_->GetFVF();
    ASSERT_EQ(fvf & D3DFVF_TEX1, DWORD(D3DFVF_TEX1));
    // Position and normal come first, then the one pair of texture coordinates.
    const DWORD stride = mesh_->GetNumBytesPerVertex();
    const DWORD uvOffset = stride - 2 * sizeof(float);
    void* data = nullptr;
    ASSERT_EQ(mesh_->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    for (DWORD v = 0; v < mesh_->GetNumVertices(); ++v) {
        const auto* uv =
            reinterpret_cast<const float*>(static_cast<const char*>(data) + v * stride + uvOffset);
        EXPECT_EQ(uv[0], AmmoTexCoord) << "vertex " << v;
        EXPECT_EQ(uv[1], AmmoTexCoord) << "vertex " << v;
    }
    mesh_->UnlockVertexBuffer();
}

TEST_F(MediaLoadTest, SkyKeepsItsDxt1LevelsAndWhitePatch) {
    ASSERT_EQ(D3DXCreateTextureFromFileW(device_, MediaPath("Skies.dds").c_str(), &texture_),
              D3D_OK);
    EXPECT_EQ(texture_->GetLevelCount(), static_cast<DWORD>(SkyLevels));
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture_->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    EXPECT_EQ(desc.Width, static_cast<UINT>(SkySize));
    EXPECT_EQ(desc.Height, static_cast<UINT>(SkySize));
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The two block rows of the patch, two blocks each, decode to white.
    const auto* bits = static_cast<const std::uint8_t*>(locked.pBits);
    std::uint8_t blocks[2 * 2 * 8];
    std::copy(bits, bits + 16, blocks);
    std::copy(bits + locked.Pitch, bits + locked.Pitch + 16, blocks + 16);
    texture_->UnlockRect(0);
    const Image patch = DecodeDxt1(blocks, WhitePatch, WhitePatch);
    EXPECT_TRUE(
        std::all_of(patch.rgba.begin(), patch.rgba.end(), [](std::uint8_t c) { return c == 255; }));
}

}  // namespace
}  // namespace media
