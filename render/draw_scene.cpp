// The Game's mesh draws. Each sets only the world transform, material, stage-0 texture and fill
// mode; everything else was set once by LoadScene.
#include <cstddef>

#include "game/game.h"
#include "platform/d3dx9/d3dx9.h"
#include "render/layout.h"

namespace {

// Scaled about the mesh's own origin, then moved.
void SetWorld(IDirect3DDevice9* device, const D3DXMATRIX& scaling, float x, float z) {
    D3DXMATRIX translation, world;
    D3DXMatrixTranslation(&translation, x, 0, z);
    D3DXMatrixMultiply(&world, &scaling, &translation);
    device->SetTransform(D3DTS_WORLD, &world);
}

}  // namespace

void Game::DrawGround(IDirect3DDevice9* device) const {
    if (!groundMesh) return;
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, kGroundHalfSize, 1, kGroundHalfSize);
    SetWorld(device, scaling, kGroundHalfSize, kGroundHalfSize);
    device->SetMaterial(&groundMaterial);
    device->SetTexture(0, groundTexture);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    groundMesh->DrawSubset(0);
}

// Drawn with whatever stage 0 holds: the sky, bound by DrawGround just before. An Ammo.X with
// no material has nothing to draw it with and is left out (our loader always gives one).
void Game::DrawAmmo(IDirect3DDevice9* device) const {
    if (!ammoMesh || ammoMaterials.empty()) return;
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, kAmmoMeshScale, kAmmoMeshScale, kAmmoMeshScale);
    // Every record, parked ones included.
    for (std::size_t i = 0; i < ammo.size(); ++i) {
        SetWorld(device, scaling, ammo[i].position.x, ammo[i].position.y);
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        device->SetMaterial(&ammoMaterials[0]);
        ammoMesh->DrawSubset(0);
    }
}

void Game::DrawBird(IDirect3DDevice9* device) const {
    if (!birdMesh) return;
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, kBirdMeshScale, kBirdMeshScale, kBirdMeshScale);
    SetWorld(device, scaling, bird.position.x + kBirdMeshOffsetX,
             bird.position.y + kBirdMeshOffsetY);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetTexture(0, nullptr);
    DWORD subsets = 0;
    birdMesh->GetAttributeTable(nullptr, &subsets);
    // A subset without a material of its own is left out.
    for (DWORD i = 0; i < subsets && i < birdMaterials.size(); ++i) {
        device->SetMaterial(&birdMaterials[i]);
        birdMesh->DrawSubset(i);
    }
}
