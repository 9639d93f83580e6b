// D3DXLoadMeshFromXW: every mesh of a .X file merged into one ID3DXMesh.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/d3dx9/mesh/mesh.h"
#include "platform/d3dx9/mesh/xfile.h"
#include "platform/d3dx9/mesh/xfile_parse.h"
#include "platform/io/input_file.h"
#include "platform/io/media_search.h"
#include "platform/io/wide_text.h"
#include "platform/log/log.h"

namespace platform {

namespace {

using xfile::XFileError;
using xfile::XMaterial;
using xfile::XMesh;
using xfile::XScene;

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Releases what it holds unless handed over.
template <typename T>
struct Owned {
    T* p = nullptr;
    ~Owned() {
        if (p) p->Release();
    }
    T* Take() {
        T* t = p;
        p = nullptr;
        return t;
    }
};

struct Merged {
    DWORD fvf = D3DFVF_XYZ;
    UINT stride = 12;
    std::vector<unsigned char> vertices;
    std::vector<DWORD> indices;
    std::vector<DWORD> attributes;
    // Into the scene, which outlives the build: every reference to a named material is the
    // same entry, so its texture name is stored once however often it is used.
    std::vector<const XMaterial*> materials;
    DWORD vertexCount = 0;
    float reach = 0;  // the largest coordinate's magnitude, infinite for one that is not a number
};

const XMaterial& GreyMaterial() {
    static const XMaterial grey = [] {
        XMaterial m;
        m.material.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
        m.material.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};
        m.material.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
        m.material.Emissive = {0.0f, 0.0f, 0.0f, 1.0f};
        return m;
    }();
    return grey;
}

// Attribute base of each mesh: its materials follow those of the meshes before it; meshes
// without a material list share one grey material.
std::vector<DWORD> AssignMaterials(const XScene& scene, Merged& out) {
    std::unordered_map<std::string, const XMaterial*> named;
    for (const auto& [name, material] : scene.namedMaterials) {
        if (!name.empty()) named.emplace(name, &material);
    }
    std::vector<DWORD> bases;
    DWORD grey = kNone;
    for (const XMesh& mesh : scene.meshes) {
        if (!mesh.hasMaterialList) {
            if (grey == kNone) {
                grey = static_cast<DWORD>(out.materials.size());
                out.materials.push_back(&GreyMaterial());
            }
            bases.push_back(grey);
            continue;
        }
        bases.push_back(static_cast<DWORD>(out.materials.size()));
        for (const xfile::XMaterialSlot& slot : mesh.materials) {
            if (!slot.isReference) {
                out.materials.push_back(&slot.material);
                continue;
            }
            auto found = named.find(slot.name);
            if (found == named.end()) {
                XFileError error = slot.where;
                error.message =
                    "material '" + platform::io::Excerpt(slot.name) + "' is not defined";
                throw error;
            }
            out.materials.push_back(found->second);
        }
    }
    return bases;
}

void Append(std::vector<unsigned char>& bytes, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

// The vertex of each corner. A position used with several normals becomes several vertices: the
// first normal met keeps the position's own number, each other one gets a vertex after all
// positions, in order of first use. Corners are grouped by position and then by normal, so that
// a position shared by any number of corners costs no more than sorting them.
void SplitByNormal(const XMesh& mesh, std::vector<std::uint32_t>& cornerVertex,
                   std::vector<std::uint32_t>& vertexPosition,
                   std::vector<std::uint32_t>& vertexNormal) {
    const auto positions = static_cast<std::uint32_t>(mesh.positions.size());
    const std::size_t corners = mesh.corners.size();
    std::vector<std::uint32_t> start(static_cast<std::size_t>(positions) + 1, 0);
    for (std::uint32_t p : mesh.corners) ++start[p + 1];
    for (std::size_t p = 1; p < start.size(); ++p) start[p] += start[p - 1];
    std::vector<std::uint32_t> grouped(corners);
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t c = 0; c < corners; ++c)
            grouped[fill[mesh.corners[c]]++] = static_cast<std::uint32_t>(c);
    }
    // firstUse[c]: the earliest corner with c's position and normal.
    std::vector<std::uint32_t> firstUse(corners);
    for (std::uint32_t p = 0; p < positions; ++p) {
        const auto from = grouped.begin() + start[p];
        const auto to = grouped.begin() + start[p + 1];
        std::sort(from, to, [&](std::uint32_t a, std::uint32_t b) {
            const std::uint32_t na = mesh.normalCorners[a];
            const std::uint32_t nb = mesh.normalCorners[b];
            return na != nb ? na < nb : a < b;
        });
        for (auto it = from; it != to; ++it) {
            const bool sameAsBefore =
                it != from && mesh.normalCorners[*it] == mesh.normalCorners[*(it - 1)];
            firstUse[*it] = sameAsBefore ? firstUse[*(it - 1)] : *it;
        }
    }
    for (std::size_t c = 0; c < corners; ++c) {
        const std::uint32_t p = mesh.corners[c];
        if (firstUse[c] != c) {
            cornerVertex[c] = cornerVertex[firstUse[c]];
        } else if (vertexNormal[p] == kNone) {
            vertexNormal[p] = mesh.normalCorners[c];
            cornerVertex[c] = p;
        } else {
            cornerVertex[c] = static_cast<std::uint32_t>(vertexPosition.size());
            vertexPosition.push_back(p);
            vertexNormal.push_back(mesh.normalCorners[c]);
        }
    }
}

void AddMesh(const XMesh& mesh, DWORD attributeBase, Merged& out) {
    const std::uint32_t positions = static_cast<std::uint32_t>(mesh.positions.size());
    std::vector<std::uint32_t> cornerVertex(mesh.corners.size());
    std::vector<std::uint32_t> vertexPosition(positions);
    std::vector<std::uint32_t> vertexNormal(positions, kNone);
    for (std::uint32_t p = 0; p < positions; ++p) vertexPosition[p] = p;
    if (mesh.hasNormals) {
        SplitByNormal(mesh, cornerVertex, vertexPosition, vertexNormal);
    } else {
        for (std::size_t c = 0; c < mesh.corners.size(); ++c) cornerVertex[c] = mesh.corners[c];
    }

    D3DXMATRIX normalMatrix;
    if (mesh.hasTransform) {
        D3DXMATRIX inverse;
        if (D3DXMatrixInverse(&inverse, nullptr, &mesh.transform)) {
            D3DXMatrixTranspose(&normalMatrix, &inverse);
        } else {
            normalMatrix = mesh.transform;
        }
    }
    const DWORD base = out.vertexCount;
    for (std::size_t v = 0; v < vertexPosition.size(); ++v) {
        const std::uint32_t p = vertexPosition[v];
        D3DXVECTOR3 position = mesh.positions[p];
        if (mesh.hasTransform)
            D3DXVec3TransformCoord(&position, &mesh.positions[p], &mesh.transform);
        for (const float c : {position.x, position.y, position.z})
            out.reach = std::isnan(c) ? INFINITY : std::max(out.reach, std::fabs(c));
        Append(out.vertices, &position, 12);
        if (out.fvf & D3DFVF_NORMAL) {
            D3DXVECTOR3 normal;
            if (vertexNormal[v] != kNone) {
                normal = mesh.normals[vertexNormal[v]];
                if (mesh.hasTransform) {
                    D3DXVECTOR3 turned;
                    D3DXVec3TransformNormal(&turned, &normal, &normalMatrix);
                    if (D3DXVec3Length(&turned) > 0.0f) D3DXVec3Normalize(&normal, &turned);
                }
            }
            Append(out.vertices, &normal, 12);
        }
        if (out.fvf & D3DFVF_DIFFUSE) {
            const D3DCOLOR color = mesh.hasColors ? mesh.colors[p] : 0xFFFFFFFFu;
            Append(out.vertices, &color, 4);
        }
        if (out.fvf & D3DFVF_TEX1) {
            const float uv[2] = {mesh.hasTexCoords ? mesh.texCoords[p * 2] : 0.0f,
                                 mesh.hasTexCoords ? mesh.texCoords[p * 2 + 1] : 0.0f};
            Append(out.vertices, uv, 8);
        }
    }
    out.vertexCount += static_cast<DWORD>(vertexPosition.size());

    // Polygons become fans around their first corner, keeping the file's winding.
    std::size_t corner = 0;
    for (std::size_t f = 0; f < mesh.faceSizes.size(); ++f) {
        const std::uint32_t size = mesh.faceSizes[f];
        const DWORD attribute = attributeBase + (mesh.hasMaterialList ? mesh.faceMaterials[f] : 0);
        for (std::uint32_t i = 1; i + 1 < size; ++i) {
            out.indices.push_back(base + cornerVertex[corner]);
            out.indices.push_back(base + cornerVertex[corner + i]);
            out.indices.push_back(base + cornerVertex[corner + i + 1]);
            out.attributes.push_back(attribute);
        }
        corner += size;
    }
}

// What a mesh holds beyond its materials, which the merged mesh still points at.
void ReleaseGeometry(XMesh& mesh) {
    std::vector<D3DXVECTOR3>().swap(mesh.positions);
    std::vector<D3DXVECTOR3>().swap(mesh.normals);
    std::vector<std::uint32_t>().swap(mesh.faceSizes);
    std::vector<std::uint32_t>().swap(mesh.corners);
    std::vector<std::uint32_t>().swap(mesh.normalCorners);
    std::vector<std::uint32_t>().swap(mesh.faceMaterials);
    std::vector<D3DCOLOR>().swap(mesh.colors);
    std::vector<float>().swap(mesh.texCoords);
}

// Each mesh's geometry is released once it is merged, so that the peak holds one copy of it.
// A mesh beyond `game`'s limits is refused, or only reported in *beyond when that is given.
Merged Merge(XScene& scene, const io::MeshLimits* game, std::string* beyond) {
    if (scene.meshes.empty()) throw XFileError{"no mesh in the file", 0, -1};
    Merged out;
    const std::vector<DWORD> bases = AssignMaterials(scene, out);
    std::uint64_t triangles = 0;
    std::uint64_t vertices = 0;
    for (const XMesh& mesh : scene.meshes) {
        if (mesh.hasNormals) out.fvf |= D3DFVF_NORMAL;
        if (mesh.hasColors) out.fvf |= D3DFVF_DIFFUSE;
        if (mesh.hasTexCoords) out.fvf |= D3DFVF_TEX1;
        for (std::uint32_t size : mesh.faceSizes) triangles += size - 2;
        vertices += mesh.positions.size() + mesh.corners.size();
    }
    if (triangles == 0) throw XFileError{"the file's meshes have no faces", 0, -1};
    if (triangles > 0xFFFFFFFFu / 12 || vertices > 0xFFFFFFFFu / 64) {
        throw XFileError{"the file's meshes are too large", 0, -1};
    }
    out.stride = FvfVertexSize(out.fvf);
    out.indices.reserve(static_cast<std::size_t>(triangles) * 3);
    out.attributes.reserve(static_cast<std::size_t>(triangles));
    for (std::size_t i = 0; i < scene.meshes.size(); ++i) {
        AddMesh(scene.meshes[i], bases[i], out);
        ReleaseGeometry(scene.meshes[i]);
    }
    if (game) {
        std::string reason =
            xfile::BeyondGameLimits(*game, triangles, out.materials.size(), out.reach);
        if (!reason.empty() && !beyond) throw XFileError{std::move(reason), 0, -1};
        if (beyond) *beyond = std::move(reason);
    }
    return out;
}

HRESULT MakeMaterials(const std::vector<const XMaterial*>& materials, ID3DXBuffer** buffer) {
    // Where each texture name goes in the buffer, once per material object.
    std::unordered_map<const XMaterial*, std::size_t> nameAt;
    std::size_t size = materials.size() * sizeof(D3DXMATERIAL);
    for (const XMaterial* m : materials) {
        if (m->hasTexture && nameAt.emplace(m, size).second) size += m->texture.size() + 1;
    }
    if (size > 0xFFFFFFFFu) return E_OUTOFMEMORY;
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(size), buffer);
    if (FAILED(hr)) return hr;
    auto* bytes = static_cast<char*>((*buffer)->GetBufferPointer());
    for (const auto& [m, at] : nameAt)
        std::memcpy(bytes + at, m->texture.c_str(), m->texture.size() + 1);
    auto* entries = reinterpret_cast<D3DXMATERIAL*>(bytes);
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const XMaterial& m = *materials[i];
        entries[i].MatD3D = m.material;
        entries[i].pTextureFilename = m.hasTexture ? bytes + nameAt[&m] : nullptr;
    }
    return D3D_OK;
}

// Releases the merged geometry once it is in the mesh, before the adjacency needs its memory.
HRESULT Build(Merged& merged, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
              ID3DXBuffer** materials, DWORD* numMaterials, ID3DXMesh** meshOut) {
    const DWORD faces = static_cast<DWORD>(merged.attributes.size());
    if (merged.vertexCount > 0xFFFFu) options |= D3DXMESH_32BIT;
    Owned<Mesh> mesh;
    HRESULT hr = Mesh::Create(faces, merged.vertexCount, options, merged.fvf, device, &mesh.p);
    if (FAILED(hr)) return hr;
    void* data = nullptr;
    hr = mesh.p->LockVertexBuffer(0, &data);
    if (FAILED(hr)) return hr;
    std::memcpy(data, merged.vertices.data(), merged.vertices.size());
    mesh.p->UnlockVertexBuffer();
    hr = mesh.p->LockIndexBuffer(0, &data);
    if (FAILED(hr)) return hr;
    if (options & D3DXMESH_32BIT) {
        std::memcpy(data, merged.indices.data(), merged.indices.size() * 4);
    } else {
        auto* narrow = static_cast<WORD*>(data);
        for (std::size_t i = 0; i < merged.indices.size(); ++i) {
            narrow[i] = static_cast<WORD>(merged.indices[i]);
        }
    }
    mesh.p->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    hr = mesh.p->LockAttributeBuffer(0, &attributes);
    if (FAILED(hr)) return hr;
    std::memcpy(attributes, merged.attributes.data(), merged.attributes.size() * 4);
    mesh.p->UnlockAttributeBuffer();
    std::vector<unsigned char>().swap(merged.vertices);
    std::vector<DWORD>().swap(merged.indices);
    std::vector<DWORD>().swap(merged.attributes);

    Owned<ID3DXBuffer> adjacencyBuffer;
    if (adjacency) {
        hr = D3DXCreateBuffer(faces * 12, &adjacencyBuffer.p);
        if (SUCCEEDED(hr)) {
            hr = mesh.p->GenerateAdjacency(
                0.0f, static_cast<DWORD*>(adjacencyBuffer.p->GetBufferPointer()));
        }
        if (FAILED(hr)) return hr;
    }
    Owned<ID3DXBuffer> materialBuffer;
    if (materials) {
        hr = MakeMaterials(merged.materials, &materialBuffer.p);
        if (FAILED(hr)) return hr;
    }
    if (adjacency) *adjacency = adjacencyBuffer.Take();
    if (materials) *materials = materialBuffer.Take();
    if (numMaterials) *numMaterials = static_cast<DWORD>(merged.materials.size());
    *meshOut = mesh.Take();
    return D3D_OK;
}

HRESULT OutOfMemory(const char* name) {
    log::Error(log::Format("%s: out of memory", name));
    return E_OUTOFMEMORY;
}

void Report(const char* name, const XFileError& error, bool lineNumbers) {
    if (lineNumbers && error.line > 0) {
        log::Error(log::Format("%s:%ld: %s", name, error.line, error.message.c_str()));
    } else if (error.offset >= 0) {
        log::Error(log::Format("%s: %s (byte %ld)", name, error.message.c_str(), error.offset));
    } else {
        log::Error(log::Format("%s: %s", name, error.message.c_str()));
    }
}

}  // namespace

HRESULT LoadMeshFromXMemory(const void* data, std::size_t size, const char* name, DWORD options,
                            IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                            ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                            DWORD* numMaterials, ID3DXMesh** mesh, const io::MeshLimits* game,
                            std::string* beyond) {
    if (adjacency) *adjacency = nullptr;
    if (materials) *materials = nullptr;
    if (effectInstances) *effectInstances = nullptr;
    if (numMaterials) *numMaterials = 0;
    if (mesh) *mesh = nullptr;
    if (beyond) beyond->clear();
    if (!device || !mesh || (!data && size > 0)) {
        log::Error(log::Format("D3DXLoadMeshFromX: %s: invalid call", name));
        return D3DERR_INVALIDCALL;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    bool text = false;
    try {
        if (size > kMeshFileLimit) {
            throw XFileError{"is " + platform::io::DescribeSize(size) + ", larger than the " +
                                 platform::io::DescribeSize(kMeshFileLimit) + " a mesh may be",
                             0, -1};
        }
        const xfile::Header header = xfile::ReadHeader(bytes, size);
        text = header.encoding == xfile::Encoding::Text;
        XScene scene;
        {  // the inflated data is gone before the merge needs its memory
            std::vector<std::uint8_t> inflated;
            const std::uint8_t* body = bytes + 16;
            std::size_t bodySize = size - 16;
            if (header.compressed) {
                inflated = xfile::Decompress(body, bodySize);
                body = inflated.data();
                bodySize = inflated.size();
            }
            xfile::Tokenizer tokens(body, bodySize, header.encoding, header.floatBytes);
            try {
                scene = xfile::ParseScene(tokens, beyond ? nullptr : game);
            } catch (XFileError& error) {
                if (error.offset >= 0) {
                    // Offsets count from the start of the file, or of the inflated data.
                    error.offset += header.compressed ? 0 : 16;
                    if (header.compressed && !text) error.message += " in the inflated data";
                }
                throw;
            }
        }
        Merged merged = Merge(scene, game, beyond);
        const HRESULT hr = Build(merged, options, device, adjacency, materials, numMaterials, mesh);
        if (hr == E_OUTOFMEMORY) return OutOfMemory(name);
        if (FAILED(hr)) {
            log::Error(log::Format("%s: the mesh cannot be made (0x%08x)", name,
                                   static_cast<unsigned>(hr)));
        }
        return hr;
    } catch (const XFileError& error) {
        Report(name, error, text);
        return D3DXERR_INVALIDDATA;
    } catch (const std::bad_alloc&) {
        return OutOfMemory(name);
    } catch (const std::length_error&) {
        return OutOfMemory(name);
    }
}

HRESULT LoadMeshFromXFile(const std::string& path, DWORD options, IDirect3DDevice9* device,
                          ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                          ID3DXBuffer** effectInstances, DWORD* numMaterials, ID3DXMesh** mesh,
                          const io::MeshLimits* game, std::string* beyond) {
    if (adjacency) *adjacency = nullptr;
    if (materials) *materials = nullptr;
    if (effectInstances) *effectInstances = nullptr;
    if (numMaterials) *numMaterials = 0;
    if (mesh) *mesh = nullptr;
    std::vector<std::uint8_t> bytes;
    std::string error;
    const std::string shown = io::ExcerptPath(path);  // every message names it so
    if (!io::ReadInputFile(path, kMeshFileLimit, bytes, error)) {
        log::Error(shown + ": " + error);
        return E_FAIL;
    }
    return LoadMeshFromXMemory(bytes.data(), bytes.size(), shown.c_str(), options, device,
                               adjacency, materials, effectInstances, numMaterials, mesh, game,
                               beyond);
}

const io::GameMediaFile* GameMeshNamed(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    const io::GameMediaFile* file =
        io::FindGameMedia(path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
    return file && file->kind == io::MediaKind::Mesh ? file : nullptr;
}

}  // namespace platform

HRESULT D3DXLoadMeshFromXW(LPCWSTR fileName, DWORD options, IDirect3DDevice9* device,
                           ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                           ID3DXBuffer** effectInstances, DWORD* numMaterials, ID3DXMesh** mesh) {
    if (adjacency) *adjacency = nullptr;
    if (materials) *materials = nullptr;
    if (effectInstances) *effectInstances = nullptr;
    if (numMaterials) *numMaterials = 0;
    if (mesh) *mesh = nullptr;
    if (!fileName) {
        platform::log::Error("D3DXLoadMeshFromXW: no file name");
        return D3DERR_INVALIDCALL;
    }
    try {
        const std::string asked = platform::io::Utf8FromWide(fileName);
        std::string name;
        std::string error;
        if (!platform::io::LocateMedia(asked, &name, &error)) {
            platform::log::Error(platform::io::ExcerptPath(name) + ": " + error);
            return E_FAIL;
        }
        // Held to the limits of the game's mesh of that name, wherever it was found.
        const platform::io::GameMediaFile* game = platform::GameMeshNamed(asked);
        return platform::LoadMeshFromXFile(name, options, device, adjacency, materials,
                                           effectInstances, numMaterials, mesh,
                                           game ? &game->mesh : nullptr);
    } catch (const std::bad_alloc&) {
        platform::log::Error("D3DXLoadMeshFromXW: out of memory");
        return E_OUTOFMEMORY;
    }
}
