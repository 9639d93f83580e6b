// Each input is a whole .X file; it must load or be refused, never crash or leak. The loaded mesh
// is also optimised as the game does, so the adjacency it returns is exercised too. Then it is
// loaded again as one of the game's meshes (chosen by the input's size), whose limits may only
// refuse more. Run with -close_fd_mask=2 to silence the loader's one-line refusals.
#include <cstdlib>

#include "platform/d3d9/recording_device.h"
#include "platform/d3d9/unknown.h"
#include "platform/d3dx9/mesh/xfile.h"
#include "platform/io/game_media.h"

namespace {

struct Loaded {
    HRESULT hr = E_FAIL;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    ID3DXMesh* mesh = nullptr;

    void Release() {
        if (mesh) mesh->Release();
        if (adjacency) adjacency->Release();
        if (materials) materials->Release();
    }
};

Loaded Load(const unsigned char* data, size_t size, IDirect3DDevice9* device,
            const platform::io::MeshLimits* game) {
    Loaded out;
    out.hr = platform::LoadMeshFromXMemory(data, size, "fuzz.x", D3DXMESH_MANAGED, device,
                                           &out.adjacency, &out.materials, nullptr, &out.count,
                                           &out.mesh, game);
    // A refusal must hand nothing back.
    if (FAILED(out.hr) && (out.mesh || out.adjacency || out.materials || out.count != 0))
        std::abort();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static platform::RecordingDevice* device = platform::CreateRecordingDevice();
    const long live = platform::LiveObjectCount();
    Loaded alone = Load(data, size, device, nullptr);
    if (SUCCEEDED(alone.hr)) {
        alone.mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE,
                                    static_cast<const DWORD*>(alone.adjacency->GetBufferPointer()),
                                    nullptr, nullptr, nullptr);
        device->BeginScene();
        for (DWORD id = 0; id < alone.count; ++id) alone.mesh->DrawSubset(id);
        device->EndScene();
        device->ClearCalls();
    }
    alone.Release();
    const platform::io::GameMediaFile* game =
        platform::io::FindGameMedia(size % 2 ? "Bird.X" : "Ammo.X");
    Loaded asGame = Load(data, size, device, &game->mesh);
    if (SUCCEEDED(asGame.hr) && FAILED(alone.hr)) std::abort();
    asGame.Release();
    if (platform::LiveObjectCount() != live) std::abort();
    return 0;
}
