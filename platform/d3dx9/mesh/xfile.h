// The .X loader's entry point for data already in memory (the fuzz target and tests use it).
#pragma once

#include <cstddef>

#include "platform/d3dx9/d3dx9.h"

namespace platform {

// Loads a whole .X file held in memory, as D3DXLoadMeshFromXW does; `name` is the file name
// that messages give. Damaged data returns D3DXERR_INVALIDDATA with one line on stderr
// ("name:line: reason" for text, "name: reason (byte N)" for binary), and every out-parameter
// null. D3DXLoadMeshFromXW returns E_FAIL when the file cannot be opened or read.
HRESULT LoadMeshFromXMemory(const void* data, std::size_t size, const char* name, DWORD options,
                            IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                            ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                            DWORD* numMaterials, ID3DXMesh** mesh);

}  // namespace platform
