// The ammo: a small glowing ball. Smooth normals; every corner samples the sky's white patch,
// because the ammo is drawn with the sky texture still bound and modulated by its lit colour.
#include <cmath>

#include "media/mesh_model.h"

namespace media {
namespace {

constexpr float Radius = 0.9f;   // 3.6 units across once doubled
constexpr float CentreY = 1.0f;  // clear of the ground plane
constexpr int Segments = 8;      // around the vertical axis, 45 degrees apart
constexpr int Stacks = 6;        // pole to pole, 30 degrees apart

// cos of k * 45 and k * 30 degrees from square roots only, so every machine writes the same bytes.
float Cos45(int k) {
    const float h = std::sqrt(0.5f);
    static const float table[8] = {1, h, 0, -h, -1, -h, 0, h};
    return table[k % 8];
}
float Cos30(int k) {
    const float h = std::sqrt(3.0f) / 2;
    static const float table[12] = {1, h, 0.5f, 0, -0.5f, -h, -1, -h, -0.5f, 0, 0.5f, h};
    return table[k % 12];
}

}  // namespace

MeshModel BuildAmmo() {
    MeshModel ammo;
    ammo.name = "Ammo";
    // The game sets Power to 0, which makes the specular term a flat 0.6 x Specular on the lit
    // half: a warm specular makes that half glow orange instead of washing out.
    ammo.materials = {
        {"Ammo", {0.80f, 0.35f, 0.10f, 1.0f}, 8.0f, {0.50f, 0.42f, 0.28f}, {0.90f, 0.25f, 0.10f}}};

    // Ring r = 1 .. Stacks - 1 at polar angle r * 30 degrees; the poles first and last.
    const Vec3 centre{0, CentreY, 0};
    ammo.normals.push_back({0, 1, 0});
    for (int r = 1; r < Stacks; ++r) {
        float y = Cos30(r), ring = Cos30(r + 9);  // sin(r * 30) = cos(r * 30 - 90)
        for (int s = 0; s < Segments; ++s) {
            ammo.normals.push_back({ring * Cos45(s), y, ring * Cos45(s + 6)});
        }
    }
    ammo.normals.push_back({0, -1, 0});
    for (const Vec3& n : ammo.normals) ammo.positions.push_back(centre + n * Radius);
    const auto bottom = static_cast<std::uint32_t>(ammo.positions.size() - 1);

    auto at = [](int r, int s) {
        return static_cast<std::uint32_t>(1 + (r - 1) * Segments + s % Segments);
    };
    // Angle s grows from +x towards +z, which runs counter-clockwise seen from above, so a
    // clockwise outside face lists the next segment first.
    for (int s = 0; s < Segments; ++s) {
        ammo.faces.push_back({0, at(1, s + 1), at(1, s)});
        for (int r = 1; r + 1 < Stacks; ++r) {
            ammo.faces.push_back({at(r, s), at(r, s + 1), at(r + 1, s + 1)});
            ammo.faces.push_back({at(r, s), at(r + 1, s + 1), at(r + 1, s)});
        }
        ammo.faces.push_back({bottom, at(Stacks - 1, s), at(Stacks - 1, s + 1)});
    }
    ammo.faceNormals = ammo.faces;  // smooth: one normal per position
    ammo.faceMaterials.assign(ammo.faces.size(), 0);
    ammo.texCoords.assign(ammo.positions.size(), {AmmoTexCoord, AmmoTexCoord});
    return ammo;
}

}  // namespace media
