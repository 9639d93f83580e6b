// The data objects of a .X file that make a mesh, as read from the file. Internal to the loader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/mesh/xfile_tokens.h"
#include "platform/io/game_media.h"

namespace platform::xfile {

struct XMaterial {
    D3DMATERIAL9 material{};
    bool hasTexture = false;
    std::string texture;
};

// A material of a MeshMaterialList: given in place, or a reference to a named top-level one.
struct XMaterialSlot {
    bool isReference = false;
    std::string name;
    XMaterial material;
    XFileError where;  // for an unresolved reference
};

struct XMesh {
    D3DXMATRIX transform;  // accumulated frame transforms
    bool hasTransform = false;
    std::vector<D3DXVECTOR3> positions;
    std::vector<std::uint32_t> faceSizes;  // corners per polygon
    std::vector<std::uint32_t> corners;    // position indices, polygon after polygon
    bool hasNormals = false;
    std::vector<D3DXVECTOR3> normals;
    std::vector<std::uint32_t> normalCorners;  // normal indices, shaped like corners
    bool hasColors = false;
    std::vector<D3DCOLOR> colors;  // per position
    bool hasTexCoords = false;
    std::vector<float> texCoords;  // u, v per position
    bool hasMaterialList = false;
    std::vector<std::uint32_t> faceMaterials;  // per polygon
    std::vector<XMaterialSlot> materials;
};

struct XScene {
    std::vector<XMesh> meshes;                                      // in file order
    std::vector<std::pair<std::string, XMaterial>> namedMaterials;  // top-level Material objects
};

// Reads every data object of the body; throws XFileError on damaged data, and as soon as the
// meshes pass the triangles that `game` (when given) allows, so that such a file costs no more
// to refuse than the limit.
XScene ParseScene(Tokenizer& tokens, const io::MeshLimits* game);

// Why a mesh of this many triangles (once polygons are fans) and materials, whose farthest
// vertex lies `reach` from the origin along some axis, is beyond what the game allows the mesh
// `game` is for ("more than 256 triangles, the most the ammo may have"), or "" when it is within.
std::string BeyondGameLimits(const io::MeshLimits& game, std::uint64_t triangles,
                             std::uint64_t materials, float reach);

}  // namespace platform::xfile
