// The .X loader's entry point for data already in memory (the fuzz target and tests use it), and
// the limits that keep a hostile file from costing more than a real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3dx9/d3dx9.h"
#include "platform/io/game_media.h"

namespace platform {

// The largest .X file, and the most a compressed one may inflate to. The wordiest exporters'
// text takes about 225 bytes a face, so this holds any mesh that 16-bit indices can address
// (65535 vertices, about 130,000 faces), and binary files four times that. The costliest file
// of this size to parse (every corner its own vertex, or unused vertices with all components)
// peaks near 360 MB and 3 s, where the game's own meshes take 15 KB.
constexpr std::uint64_t kMeshFileLimit = std::uint64_t{32} << 20;
// Braces open at once. Exporters nest a frame per bone or group, a few dozen deep at most; the
// parser recurses once per frame, so this also bounds its stack.
constexpr int kMeshNestingLimit = 256;
// Meshes and materials in one file. Each costs a few hundred bytes however few bytes of the file
// spell it ("Mesh{0;0;}", "{Red}"); real files have dozens.
constexpr std::uint32_t kMeshCountLimit = 65536;
constexpr std::uint32_t kMeshMaterialLimit = 65536;
// Triangles of all meshes, once polygons are fans. A polygon of n corners is n - 2 triangles
// spelt in about 2n bytes, and each triangle costs about 100 bytes on its way to a mesh with
// adjacency; real meshes have a few hundred thousand at most.
constexpr std::uint32_t kMeshTriangleLimit = std::uint32_t{1} << 22;

// Loads a whole .X file held in memory, as D3DXLoadMeshFromXW does; `name` is the file name
// that messages give, as it is (LoadMeshFromXFile gives its ExcerptPath). Damaged data returns
// D3DXERR_INVALIDDATA with one line on stderr ("name:line: reason" for text, "name: reason (byte
// N)" for binary), and every out-parameter null; running out of memory returns E_OUTOFMEMORY with
// a line. With `game`, a file beyond
// those limits is refused as damaged data is, the reason naming the limit and what it is for;
// with `beyond` too, such a file is loaded all the same and the reason is put there instead.
HRESULT LoadMeshFromXMemory(const void* data, std::size_t size, const char* name, DWORD options,
                            IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                            ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                            DWORD* numMaterials, ID3DXMesh** mesh,
                            const io::MeshLimits* game = nullptr, std::string* beyond = nullptr);

// Loads the .X file at path (UTF-8, opened as it is) as LoadMeshFromXMemory does. Returns E_FAIL
// with a line when the file cannot be opened or read, is not a regular file or exceeds
// kMeshFileLimit. D3DXLoadMeshFromXW finds the game's media first (media_search.h), then loads
// here.
HRESULT LoadMeshFromXFile(const std::string& path, DWORD options, IDirect3DDevice9* device,
                          ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                          ID3DXBuffer** effectInstances, DWORD* numMaterials, ID3DXMesh** mesh,
                          const io::MeshLimits* game, std::string* beyond = nullptr);

// The game's mesh that a file of this path's name is (Bird.X, Ammo.X, in any folder), or null.
// D3DXLoadMeshFromXW holds every file to that mesh's limits, so a file the game would refuse is
// refused wherever it is loaded from.
const io::GameMediaFile* GameMeshNamed(const std::string& path);

}  // namespace platform
