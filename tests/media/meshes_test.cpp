// The meshes as the game needs them: front faces towards the camera, sizes that fit the hit
// boxes, one subset per material, and the .X text any reader takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "media/mesh_model.h"
#include "media/x_file.h"

namespace media {
namespace {

struct Bounds {
    Vec3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
};

Bounds BoundsOf(const MeshModel& mesh) {
    Bounds b;
    for (const Vec3& p : mesh.positions) {
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
    return b;
}

class MeshTest : public ::testing::TestWithParam<MeshModel (*)()> {};

TEST_P(MeshTest, IsWellFormed) {
    const MeshModel mesh = GetParam()();
    SCOPED_TRACE(mesh.name);
    ASSERT_EQ(mesh.faceNormals.size(), mesh.faces.size());
    ASSERT_EQ(mesh.faceMaterials.size(), mesh.faces.size());
    std::set<std::uint32_t> used;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        for (int corner = 0; corner < 3; ++corner) {
            ASSERT_LT(mesh.faces[f][corner], mesh.positions.size()) << "face " << f;
            ASSERT_LT(mesh.faceNormals[f][corner], mesh.normals.size()) << "face " << f;
        }
        ASSERT_LT(mesh.faceMaterials[f], mesh.materials.size()) << "face " << f;
        used.insert(mesh.faceMaterials[f]);
    }
    // Each material is one subset that the game draws; an unused one would leave a hole in
    // the attribute table.
    EXPECT_EQ(used.size(), mesh.materials.size());
    if (!mesh.texCoords.empty()) {
        EXPECT_EQ(mesh.texCoords.size(), mesh.positions.size());
    }
}

// Direct3D culls counter-clockwise faces: each face must run clockwise seen from the side its
// normals point to, or the lit side would be the one thrown away.
TEST_P(MeshTest, FacesWindClockwiseTowardsTheirNormals) {
    const MeshModel mesh = GetParam()();
    SCOPED_TRACE(mesh.name);
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const Vec3 a = mesh.positions[mesh.faces[f][0]], b = mesh.positions[mesh.faces[f][1]],
                   c = mesh.positions[mesh.faces[f][2]];
        const Vec3 front = Cross(b - a, c - a);
        ASSERT_GT(Dot(front, front), 0) << "face " << f << " is degenerate";
        for (int corner = 0; corner < 3; ++corner) {
            EXPECT_GT(Dot(front, mesh.normals[mesh.faceNormals[f][corner]]), 0)
                << "face " << f << " corner " << corner;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Media, MeshTest, ::testing::Values(&BuildBird, &BuildAmmo));

TEST(BirdTest, FillsItsHitBoxWhenDoubledAndStandsAboveTheGround) {
    const MeshModel bird = BuildBird();
    const Bounds b = BoundsOf(bird);
    // Placed at position + 7 and doubled, the outline covers the 14 x 15 box from the position.
    EXPECT_FLOAT_EQ(b.min.x, -3.5f);
    EXPECT_FLOAT_EQ(b.max.x, 3.5f);
    EXPECT_FLOAT_EQ(b.min.z, -3.5f);
    EXPECT_FLOAT_EQ(b.max.z, 4.0f);
    EXPECT_GT(b.min.y, 0.0f);
    EXPECT_LT(b.max.y, 10.0f);
    EXPECT_GE(bird.materials.size(), 3u);
}

// Whether a face that looks up covers the point (x, z) seen from straight above.
bool SeenFromAbove(const MeshModel& mesh, float x, float z) {
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        if (mesh.normals[mesh.faceNormals[f][0]].y <= 0) continue;
        const Vec3 p[3] = {mesh.positions[mesh.faces[f][0]], mesh.positions[mesh.faces[f][1]],
                           mesh.positions[mesh.faces[f][2]]};
        int positive = 0, negative = 0;
        for (int i = 0; i < 3; ++i) {
            const Vec3 a = p[i], b = p[(i + 1) % 3];
            float side = (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x);
            positive += side > 0;
            negative += side < 0;
        }
        if (positive == 0 || negative == 0) return true;
    }
    return false;
}

TEST(BirdTest, ShowsABirdsOutlineFromAbove) {
    const MeshModel bird = BuildBird();
    const struct {
        const char* part;
        float x, z;
        bool covered;
    } cases[] = {
        {"body", 0, 0, true},
        {"head", 0, 2.5f, true},
        {"beak", 0, 3.8f, true},
        {"tail", 0, -2.8f, true},
        {"left wing", -2.5f, 0, true},
        {"right wing", 2.5f, 0, true},
        {"left tip", -3.3f, -0.3f, true},
        {"right tip", 3.3f, -0.3f, true},
        {"beside the head", -2, 3, false},
        {"beside the head", 2, 3, false},
        {"beside the tail", -2, -3, false},
        {"beside the tail", 2, -3, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SeenFromAbove(bird, c.x, c.z), c.covered)
            << c.part << " at " << c.x << ", " << c.z;
    }
}

TEST(BirdTest, FacesThatLookUpShowAnEmissiveColour) {
    // Material ambient is black and the light runs sideways, so emissive is all a face seen
    // from above has; a black one would be a hole in the bird.
    for (const Material& m : BuildBird().materials) {
        EXPECT_GT(m.emissive[0] + m.emissive[1] + m.emissive[2], 0.5f) << m.name;
        EXPECT_EQ(m.faceColor[3], 1.0f) << m.name;
    }
}

TEST(AmmoTest, IsASmallBallThatSamplesTheWhitePatch) {
    const MeshModel ammo = BuildAmmo();
    const Bounds b = BoundsOf(ammo);
    for (float across : {b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z}) {
        EXPECT_GE(across, 1.5f);
        EXPECT_LE(across, 2.0f);
    }
    EXPECT_GT(b.min.y, 0.0f);  // clear of the ground it is drawn over
    EXPECT_NEAR(b.min.x + b.max.x, 0.0f, 1e-6f);
    EXPECT_NEAR(b.min.z + b.max.z, 0.0f, 1e-6f);
    ASSERT_EQ(ammo.materials.size(), 1u);
    ASSERT_EQ(ammo.texCoords.size(), ammo.positions.size());
    for (const Vec2& t : ammo.texCoords) {
        EXPECT_EQ(t.u, AmmoTexCoord);
        EXPECT_EQ(t.v, AmmoTexCoord);
    }
}

TEST(XFileTest, WritesTheStandardTextLayout) {
    MeshModel mesh;
    mesh.name = "Tri";
    mesh.positions = {{0, 0, 0}, {-0.0f, 0, 1}, {1, 0, 0}};
    mesh.faces = {{0, 1, 2}, {0, 2, 1}};
    mesh.normals = {{0, 1, 0}, {0, -1, 0}};
    mesh.faceNormals = {{0, 0, 0}, {1, 1, 1}};
    mesh.faceMaterials = {0, 0};
    mesh.materials = {{"Red", {1, 0, 0, 1}, 5, {0.5f, 0.5f, 0.5f}, {0.25f, 0, 0}}};
    mesh.texCoords = {{AmmoTexCoord, 0}, {0, 1}, {1, 0.5f}};
    EXPECT_EQ(WriteXText(mesh),
              "xof 0303txt 0032\n"
              "\n"
              "Mesh Tri {\n"
              "  3;\n"
              "  0.000000;0.000000;0.000000;,\n"
              "  0.000000;0.000000;1.000000;,\n"
              "  1.000000;0.000000;0.000000;;\n"
              "  2;\n"
              "  3;0,1,2;,\n"
              "  3;0,2,1;;\n"
              "\n"
              "  MeshMaterialList {\n"
              "    1;\n"
              "    2;\n"
              "    0,\n"
              "    0;\n"
              "    Material Red {\n"
              "      1.000000;0.000000;0.000000;1.000000;;\n"
              "      5.000000;\n"
              "      0.500000;0.500000;0.500000;;\n"
              "      0.250000;0.000000;0.000000;;\n"
              "    }\n"
              "  }\n"
              "\n"
              "  MeshNormals {\n"
              "    2;\n"
              "    0.000000;1.000000;0.000000;,\n"
              "    0.000000;-1.000000;0.000000;;\n"
              "    2;\n"
              "    3;0,0,0;,\n"
              "    3;1,1,1;;\n"
              "  }\n"
              "\n"
              "  MeshTextureCoords {\n"
              "    3;\n"
              "    0.0078125;0.0000000;,\n"
              "    0.0000000;1.0000000;,\n"
              "    1.0000000;0.5000000;;\n"
              "  }\n"
              "}\n");
}

}  // namespace
}  // namespace media
