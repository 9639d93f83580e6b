// The data objects of a .X file that make a mesh, as read from the file. Internal to the loader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/mesh/xfile_tokens.h"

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

// Reads every data object of the body; throws XFileError on damaged data.
XScene ParseScene(Tokenizer& tokens);

}  // namespace platform::xfile
