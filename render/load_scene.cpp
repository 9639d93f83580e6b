// Game::LoadScene: the meshes, the ground quad, the sky, the font and sprite, and the device
// state that every frame relies on. Results are not checked: a missing resource stays null and
// its draw is skipped.
#include <cstring>
#include <iterator>
#include <vector>

#include "game/game.h"
#include "platform/d3dx9/d3dx9.h"
#include "render/layout.h"

namespace {

struct GroundVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(GroundVertex) == 20, "XYZ | TEX1 is five floats");

// v = 0 at +z: the top of the sky image lies at the far edge of the field.
constexpr GroundVertex kGroundVertices[4] = {
    {-1, 0, 1, 0, 0},
    {1, 0, 1, 1, 0},
    {-1, 0, -1, 0, 1},
    {1, 0, -1, 1, 1},
};
// Both triangles clockwise seen from above, so counter-clockwise culling keeps them.
constexpr DWORD kGroundIndices[6] = {0, 1, 3, 0, 3, 2};
constexpr DWORD kGroundFaces = std::size(kGroundIndices) / 3;
constexpr DWORD kGroundVertexCount = std::size(kGroundVertices);

// The projection: 1.57 rather than pi/2 on purpose, and the aspect of the back buffer asked for
// (4:3), not of the one the framework gives.
constexpr float kFieldOfView = 1.57f;
constexpr float kAspect =
    static_cast<float>(kBackBufferWidth) / static_cast<float>(kBackBufferHeight);
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 10000.0f;

// The font of every screen text: cell height and average width in pixels, and weight 1 rather
// than FW_NORMAL, which selects the face's regular weight either way.
constexpr INT kFontHeight = 24;
constexpr UINT kFontWidth = 10;
constexpr UINT kFontWeight = 1;

// Loads one .X file as the scene wants it: managed, optimised, its materials copied out.
// A file that cannot be loaded leaves mesh null and materials empty.
void LoadMesh(IDirect3DDevice9* device, LPCWSTR fileName, ID3DXMesh** mesh,
              std::vector<D3DMATERIAL9>* materials, bool zeroFirstPower) {
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materialBuffer = nullptr;
    DWORD materialCount = 0;
    D3DXLoadMeshFromXW(fileName, D3DXMESH_MANAGED, device, &adjacency, &materialBuffer, nullptr,
                       &materialCount, mesh);
    if (*mesh) {
        const DWORD* adjacencyData =
            adjacency ? static_cast<const DWORD*>(adjacency->GetBufferPointer()) : nullptr;
        (*mesh)->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE, adjacencyData,
                                 nullptr, nullptr, nullptr);
        if (materialBuffer) {
            const auto* entries =
                static_cast<const D3DXMATERIAL*>(materialBuffer->GetBufferPointer());
            for (DWORD i = 0; i < materialCount; ++i) materials->push_back(entries[i].MatD3D);
        }
        if (zeroFirstPower && !materials->empty()) materials->front().Power = 0;
    }
    if (materialBuffer) materialBuffer->Release();
    if (adjacency) adjacency->Release();
}

void FillGround(ID3DXMesh* ground) {
    void* vertices = nullptr;
    if (SUCCEEDED(ground->LockVertexBuffer(D3DLOCK_DISCARD, &vertices)) && vertices) {
        std::memcpy(vertices, kGroundVertices, sizeof(kGroundVertices));
        ground->UnlockVertexBuffer();
    }
    void* indices = nullptr;
    if (SUCCEEDED(ground->LockIndexBuffer(D3DLOCK_DISCARD, &indices)) && indices) {
        std::memcpy(indices, kGroundIndices, sizeof(kGroundIndices));
        ground->UnlockIndexBuffer();
    }
}

D3DCOLORVALUE Grey(float v) {
    return {v, v, v, v};
}

}  // namespace

void Game::LoadScene(IDirect3DDevice9* device) {
    LoadMesh(device, L"Bird.X", &birdMesh, &birdMaterials, false);
    LoadMesh(device, L"Ammo.X", &ammoMesh, &ammoMaterials, true);

    D3DXCreateMeshFVF(kGroundFaces, kGroundVertexCount, D3DXMESH_32BIT, D3DFVF_XYZ | D3DFVF_TEX1,
                      device, &groundMesh);
    if (groundMesh) FillGround(groundMesh);

    std::memset(&groundMaterial, 0, sizeof(groundMaterial));
    groundMaterial.Diffuse = Grey(1);
    groundMaterial.Ambient = Grey(1);
    groundMaterial.Specular = Grey(1);
    groundMaterial.Power = 5;

    D3DXCreateTextureFromFileW(device, L"Skies.dds", &groundTexture);
    device->SetTexture(0, groundTexture);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);

    D3DLIGHT9 light;
    std::memset(&light, 0, sizeof(light));
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = Grey(1);
    light.Specular = Grey(0.6f);
    light.Ambient = Grey(0.4f);
    light.Direction = {1, 0, 0};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);

    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);

    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, kAspect, kNearPlane, kFarPlane);
    device->SetTransform(D3DTS_PROJECTION, &projection);

    D3DXCreateFontW(device, kFontHeight, kFontWidth, kFontWeight, 0, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial",
                    &font);
    D3DXCreateSprite(device, &sprite);
}
