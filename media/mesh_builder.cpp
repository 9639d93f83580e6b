#include "media/mesh_builder.h"

#include <cmath>
#include <utility>

namespace media {

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalized(Vec3 a) {
    float length = std::sqrt(Dot(a, a));
    if (length == 0) return {0, 0, 0};
    return a * (1 / length);
}

namespace {

bool Same(Vec3 a, Vec3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

void MeshBuilder::AddFacing(Vec3 a, Vec3 b, Vec3 c, Vec3 outward) {
    // With left-handed coordinates, (b - a) x (c - a) points to the side from which a, b, c
    // run clockwise: the side Direct3D draws.
    Vec3 normal = Normalized(Cross(b - a, c - a));
    if (Same(normal, {0, 0, 0})) return;  // degenerate: the tip of a loft
    if (Dot(normal, outward) < 0) {
        std::swap(b, c);
        normal = normal * -1;
    }
    mesh_.faces.push_back({PositionIndex(a), PositionIndex(b), PositionIndex(c)});
    std::uint32_t n = NormalIndex(normal);
    mesh_.faceNormals.push_back({n, n, n});
    mesh_.faceMaterials.push_back(material_);
}

void MeshBuilder::AddAway(Vec3 a, Vec3 b, Vec3 c, Vec3 centre) {
    Vec3 centroid = (a + b + c) * (1.0f / 3.0f);
    AddFacing(a, b, c, centroid - centre);
}

void MeshBuilder::Finish(MeshModel& mesh) {
    mesh.positions = std::move(mesh_.positions);
    mesh.faces = std::move(mesh_.faces);
    mesh.normals = std::move(mesh_.normals);
    mesh.faceNormals = std::move(mesh_.faceNormals);
    mesh.faceMaterials = std::move(mesh_.faceMaterials);
    mesh_ = MeshModel{};
}

std::uint32_t MeshBuilder::PositionIndex(Vec3 p) {
    for (std::uint32_t i = 0; i < mesh_.positions.size(); ++i) {
        if (Same(mesh_.positions[i], p)) return i;
    }
    mesh_.positions.push_back(p);
    return static_cast<std::uint32_t>(mesh_.positions.size() - 1);
}

std::uint32_t MeshBuilder::NormalIndex(Vec3 n) {
    for (std::uint32_t i = 0; i < mesh_.normals.size(); ++i) {
        if (Same(mesh_.normals[i], n)) return i;
    }
    mesh_.normals.push_back(n);
    return static_cast<std::uint32_t>(mesh_.normals.size() - 1);
}

}  // namespace media
