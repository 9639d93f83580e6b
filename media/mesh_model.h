// The meshes the game loads, as plain data, before they are written as .X text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace media {

struct Vec2 {
    float u, v;
};

struct Vec3 {
    float x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float s);
float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
// Unit vector along a, or (0, 0, 0) for a zero vector.
Vec3 Normalized(Vec3 a);

// One .X Material: what D3DX turns into a D3DMATERIAL9 (ambient is not in the file).
struct Material {
    std::string name;
    std::array<float, 4> faceColor;  // diffuse, with alpha
    float power;
    std::array<float, 3> specular;
    std::array<float, 3> emissive;
};

using Triangle = std::array<std::uint32_t, 3>;

// A triangle mesh as a .X file holds it: shared positions, normals indexed per face corner,
// one material index per face, optional texture coordinates (one per position).
struct MeshModel {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Triangle> faces;
    std::vector<Vec3> normals;
    std::vector<Triangle> faceNormals;
    std::vector<std::uint32_t> faceMaterials;
    std::vector<Material> materials;
    std::vector<Vec2> texCoords;
};

// The bird, nose towards +z, centred on the origin in x, spanning its hit box when doubled.
MeshModel BuildBird();

// The ammo: a small ball whose texture coordinates all point into the sky's white patch.
MeshModel BuildAmmo();

// Where the ammo samples the sky texture: the centre of the white patch in its top-left corner.
constexpr float AmmoTexCoord = 4.0f / 512.0f;

}  // namespace media
