// Each input is a whole .X file; it must load or be refused, never crash or leak. The loaded mesh
// is also optimised as the game does, so the adjacency it returns is exercised too. Then it is
// loaded again as one of the game's meshes, whose limits may only refuse more. Run with
// -close_fd_mask=2 to silence the loader's one-line refusals.
#include <cstdlib>

#include "platform/d3d9/recording_device.h"
#include "platform/d3d9/unknown.h"
#include "platform/d3dx9/mesh/xfile.h"
#include "platform/io/game_media.h"

namespace {

// Loaded as the game's bird or ammo (chosen by the input's size); a refusal hands nothing back,
// and a file the loader's own limits refuse is refused as the game's too.
void LoadAsGameMesh(const unsigned char* data, size_t size, IDirect3DDevice9* device,
                    bool loadsAlone) {
    const platform::io::GameMediaFile* game =
        platform::io::FindGameMedia(size % 2 ? "Bird.X" : "Ammo.X");
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    ID3DXMesh* mesh = nullptr;
    const HRESULT hr =
        platform::LoadMeshFromXMemory(data, size, "fuzz.x", D3DXMESH_MANAGED, device, &adjacency,
                                      &materials, nullptr, &count, &mesh, &game->mesh);
    if (SUCCEEDED(hr)) {
        if (!loadsAlone) std::abort();
        mesh->Release();
        adjacency->Release();
        materials->Release();
    } else if (mesh || adjacency || materials || count != 0) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static platform::RecordingDevice* device = platform::CreateRecordingDevice();
    const long live = platform::LiveObjectCount();
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    ID3DXMesh* mesh = nullptr;
    const HRESULT hr =
        platform::LoadMeshFromXMemory(data, size, "fuzz.x", D3DXMESH_MANAGED, device, &adjacency,
                                      &materials, nullptr, &count, &mesh);
    if (SUCCEEDED(hr)) {
        mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE,
                              static_cast<const DWORD*>(adjacency->GetBufferPointer()), nullptr,
                              nullptr, nullptr);
        device->BeginScene();
        for (DWORD id = 0; id < count; ++id) mesh->DrawSubset(id);
        device->EndScene();
        device->ClearCalls();
        mesh->Release();
        adjacency->Release();
        materials->Release();
    } else if (mesh || adjacency || materials || count != 0) {
        std::abort();  // a refusal must hand nothing back
    }
    LoadAsGameMesh(data, size, device, SUCCEEDED(hr));
    if (platform::LiveObjectCount() != live) std::abort();
    return 0;
}
