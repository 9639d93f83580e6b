// The .X loader: merge rules, the three encodings, damaged files, and real files from elsewhere.
#include <gtest/gtest.h>

#include <dirent.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/d3dx9/mesh/xfile_fixture.h"
#include "tools/xfile_writer/xfile_writer.h"

namespace {

using xtest::Loaded;
using xtest::ReadFile;
using xtest::XFileTest;

const char kMaterialRed[] =
    "Material Red { 1.0;0.0;0.0;1.0;; 8.0; 0.5;0.5;0.5;; 0.25;0.0;0.0;; }\n";

TEST_F(XFileTest, MergesMeshesWithFrameTransformsAndMaterialOffsets) {
    const std::string file =
        std::string("xof 0303txt 0032\n") + kMaterialRed +
        "Mesh First {\n"
        " 3; 0;0;0;, 1;0;0;, 0;1;0;;\n"
        " 1; 3;0,1,2;;\n"
        " MeshMaterialList { 2; 1; 1;; { Red } Material Blue {\n"
        "   0;0;1;0.5;; 2; 0;0;0;; 0;0;0;; TextureFilename { \"blue.png\"; } }\n"
        " }\n"
        "}\n"
        "Frame Outer {\n"
        " Frame Inner {\n"
        "  Mesh Second { 3; 1;2;3;, 4;5;6;, 7;8;9;; 1; 3;2,1,0;; }\n"
        "  FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }\n"
        " }\n"
        " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }\n"
        " Mesh Third { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3;0,1,2;;\n"
        "  MeshMaterialList { 1; 1; 0;; { Red } } }\n"
        "}\n";
    const Loaded got = Load(file);
    ASSERT_EQ(got.hr, D3D_OK) << got.messages;
    EXPECT_EQ(got.messages, "");
    EXPECT_EQ(got.fvf, D3DFVF_XYZ);
    ASSERT_EQ(got.Faces(), 3u);
    ASSERT_EQ(got.Vertices(), 9u);
    // Second's vertices are scaled by its own frame, then moved by the outer one.
    EXPECT_EQ(got.Vertex(3)[0], 12.0f);
    EXPECT_EQ(got.Vertex(3)[1], 4.0f);
    EXPECT_EQ(got.Vertex(3)[2], 6.0f);
    EXPECT_EQ(got.Vertex(8)[0], 11.0f);
    EXPECT_EQ(got.indices, (std::vector<DWORD>{0, 1, 2, 5, 4, 3, 6, 7, 8}));
    // First's own materials 0 and 1; Second has none (grey, 2); Third's Red comes after.
    EXPECT_EQ(got.attributes, (std::vector<DWORD>{1, 2, 3}));
    ASSERT_EQ(got.materials.size(), 4u);
    const D3DMATERIAL9& red = got.materials[0];
    EXPECT_EQ(red.Diffuse.r, 1.0f);
    EXPECT_EQ(red.Power, 8.0f);
    EXPECT_EQ(red.Specular.g, 0.5f);
    EXPECT_EQ(red.Specular.a, 1.0f);
    EXPECT_EQ(red.Emissive.r, 0.25f);
    EXPECT_EQ(red.Emissive.a, 1.0f);
    EXPECT_EQ(red.Ambient.r, 0.0f);
    EXPECT_EQ(red.Ambient.a, 1.0f);
    EXPECT_EQ(got.materials[1].Diffuse.a, 0.5f);
    EXPECT_EQ(got.textures, (std::vector<std::string>{"", "blue.png", "", ""}));
    EXPECT_EQ(got.materials[2].Diffuse.r, 0.5f);
    EXPECT_EQ(got.materials[2].Diffuse.a, 1.0f);
    EXPECT_EQ(got.materials[3].Diffuse.r, 1.0f);
}

TEST_F(XFileTest, PolygonsBecomeFansKeepingTheirWinding) {
    const Loaded got = Load(
        "xof 0303txt 0032\n"
        "Mesh { 6; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;, 5;5;5;;\n"
        " 3; 5;0,1,2,3,4;, 4;4,3,2,1;, 3;0,2,4;; }\n");
    ASSERT_EQ(got.hr, D3D_OK) << got.messages;
    EXPECT_EQ(got.indices, (std::vector<DWORD>{0, 1, 2, 0, 2, 3, 0, 3, 4,  // pentagon
                                               4, 3, 2, 4, 2, 1,           // quad
                                               0, 2, 4}));
    EXPECT_EQ(got.attributes, (std::vector<DWORD>(6, 0)));
    ASSERT_EQ(got.materials.size(), 1u) << "no materials in the file: one grey one";
    EXPECT_EQ(got.materials[0].Diffuse.g, 0.5f);
    EXPECT_EQ(got.adjacency.size(), 18u);
    EXPECT_EQ(got.adjacency[0], 0xFFFFFFFFu);  // edge 0-1 is the outline
    EXPECT_EQ(got.adjacency[1], 4u);           // edge 1-2 runs back in the quad's second half
    EXPECT_EQ(got.adjacency[2], 1u);           // edge 2-0 is shared inside the pentagon
}

TEST_F(XFileTest, PositionWithSeveralNormalsIsSplit) {
    // Two triangles meet at the edge 1-2 with a crease: each side has its own normal.
    const Loaded got = Load(
        "xof 0303txt 0032\n"
        "Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;1;;\n"
        " 2; 3;0,2,1;, 3;1,2,3;;\n"
        " MeshNormals { 2; 0;0;-1;, 0.6;0;0.8;; 2; 3;0,0,0;, 3;1,1,1;; }\n"
        " MeshTextureCoords { 4; 0;0;, 1;0;, 0;1;, 1;1;; }\n"
        "}\n");
    ASSERT_EQ(got.hr, D3D_OK) << got.messages;
    EXPECT_EQ(got.fvf, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    ASSERT_EQ(got.Vertices(), 6u);
    EXPECT_EQ(got.indices, (std::vector<DWORD>{0, 2, 1, 4, 5, 3}));
    // The copies keep their position and texture coordinate, with the other normal.
    for (DWORD copy : {4u, 5u}) {
        const DWORD original = copy == 4 ? 1 : 2;
        for (int i : {0, 1, 2, 6, 7}) EXPECT_EQ(got.Vertex(copy)[i], got.Vertex(original)[i]);
        EXPECT_EQ(got.Vertex(copy)[3], 0.6f);
        EXPECT_EQ(got.Vertex(original)[5], -1.0f);
    }
    // Split copies still share the edge for adjacency.
    EXPECT_EQ(got.adjacency,
              (std::vector<DWORD>{0xFFFFFFFFu, 1, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST_F(XFileTest, NormalsFollowTheInverseTransposeAndVertexColoursArePacked) {
    const Loaded got = Load(
        "xof 0303txt 0032\n"
        "Frame { FrameTransformMatrix { 2,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
        " Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
        "  MeshNormals { 1; 0.70710678;0.70710678;0;; 1; 3;0,0,0;; }\n"
        "  MeshVertexColors { 1; 2; 1;0.5;0;0.25;; }\n"
        " } }\n");
    ASSERT_EQ(got.hr, D3D_OK) << got.messages;
    EXPECT_EQ(got.fvf, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    // (1, 1, 0) through the inverse transpose of a stretch by 2 in x is (0.5, 1, 0).
    const float* v = got.Vertex(0);
    EXPECT_NEAR(v[3], 0.5f / std::sqrt(1.25f), 1e-6);
    EXPECT_NEAR(v[4], 1.0f / std::sqrt(1.25f), 1e-6);
    EXPECT_EQ(got.Vertex(1)[0], 2.0f);
    DWORD white, colour;
    std::memcpy(&white, &got.Vertex(0)[6], 4);
    std::memcpy(&colour, &got.Vertex(2)[6], 4);
    EXPECT_EQ(white, 0xFFFFFFFFu);
    EXPECT_EQ(colour, 0x40FF8000u);
}

// A cube of six quads with face normals, texture coordinates and two materials.
xwrite::XWriter Cube() {
    xwrite::XWriter x;
    x.Name("Material").Name("Shell").Open().Floats({0.25f, 0.5f, 0.75f, 1, 12, 1, 1, 1, 0, 0, 0});
    x.Close();
    x.Name("template").Name("Unused").Open().Name("DWORD").Name("n").Close();
    x.Name("Frame").Name("Box").Open();
    x.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1});
    x.Close();
    x.Name("Mesh").Name("Cube").Open().Ints({8});
    x.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1});
    x.Ints({6, 4, 0, 3, 2, 1, 4, 4, 5, 6, 7, 4, 0, 1, 5, 4,
            4, 2, 3, 7, 6, 4, 0, 4, 7, 3, 4, 1, 2, 6, 5});
    x.Name("MeshNormals").Open().Ints({6});
    x.Floats({0, 0, -1, 0, 0, 1, 0, -1, 0, 0, 1, 0, -1, 0, 0, 1, 0, 0});
    x.Ints({6, 4, 0, 0, 0, 0, 4, 1, 1, 1, 1, 4, 2, 2, 2, 2,
            4, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5});
    x.Close();
    x.Name("MeshTextureCoords").Open().Ints({8});
    x.Floats({0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1}).Close();
    x.Name("VertexDuplicationIndices").Open().Ints({8, 8, 0, 1, 2, 3, 4, 5, 6, 7}).Close();
    x.Name("MeshMaterialList").Open().Ints({2, 6, 0, 0, 1, 1, 0, 1});
    x.Open().Name("Shell").Close();
    x.Name("Material").Open().Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    x.Name("TextureFilename").Open().String("lid.dds").Close().Close();
    x.Close();
    x.Close().Close();
    return x;
}

TEST_F(XFileTest, TextBinaryAndCompressedFormsGiveTheSameMesh) {
    const xwrite::XWriter cube = Cube();
    const Loaded text = Load(cube.Text());
    ASSERT_EQ(text.hr, D3D_OK) << text.messages;
    EXPECT_EQ(text.Faces(), 12u);
    EXPECT_EQ(text.Vertices(), 24u);
    EXPECT_EQ(text.fvf, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    EXPECT_EQ(text.Vertex(0)[0], 5.0f);
    EXPECT_EQ(text.textures, (std::vector<std::string>{"", "lid.dds"}));
    EXPECT_EQ(text.materials[0].Power, 12.0f);
    struct Form {
        const char* label;
        std::string bytes;
    };
    const Form forms[] = {
        {"binary", cube.Binary()},
        {"compressed text", xwrite::Compress(cube.Text())},
        {"compressed binary", xwrite::Compress(cube.Binary())},
        {"compressed binary in small blocks", xwrite::Compress(cube.Binary(), 64)},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.label);
        const Loaded got = Load(form.bytes);
        ASSERT_EQ(got.hr, D3D_OK) << got.messages;
        EXPECT_EQ(got.fvf, text.fvf);
        EXPECT_EQ(got.vertices, text.vertices);
        EXPECT_EQ(got.indices, text.indices);
        EXPECT_EQ(got.attributes, text.attributes);
        EXPECT_EQ(got.adjacency, text.adjacency);
        EXPECT_EQ(got.textures, text.textures);
        ASSERT_EQ(got.materials.size(), text.materials.size());
        EXPECT_EQ(std::memcmp(got.materials.data(), text.materials.data(),
                              got.materials.size() * sizeof(D3DMATERIAL9)),
                  0);
    }
}

TEST_F(XFileTest, Options32BitAndLargeMeshesUseWideIndices) {
    const Loaded narrow = Load(Cube().Text(), D3DXMESH_MANAGED);
    const Loaded wide = Load(Cube().Text(), D3DXMESH_MANAGED | D3DXMESH_32BIT);
    EXPECT_EQ(narrow.options, D3DXMESH_MANAGED);
    EXPECT_EQ(wide.options, D3DXMESH_MANAGED | D3DXMESH_32BIT);
    EXPECT_EQ(narrow.indices, wide.indices);
}

TEST_F(XFileTest, DamagedFilesAreRefusedWithOneLineAndNothingLeft) {
    const std::string mesh = "xof 0303txt 0032\nMesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n";
    std::string truncatedBinary = Cube().Binary();
    truncatedBinary.resize(truncatedBinary.size() / 2);
    std::string badBlock = xwrite::Compress(Cube().Binary());
    badBlock[badBlock.size() / 2] ^= 0x55;
    std::string wrongTotal = xwrite::Compress(Cube().Binary());
    wrongTotal[16] ^= 1;
    // A float list that claims a billion numbers in a few bytes.
    const char hugeBytes[] =
        "xof 0303bin 0032\x01\x00\x04\x00\x00\x00Mesh\x0a\x00\x07\x00"
        "\x00\x00\x00\x40"
        "abcd";
    const std::string hugeList(hugeBytes, sizeof hugeBytes - 1);
    struct Case {
        const char* label;
        std::string bytes;
        const char* message;  // the whole line, or its start when it ends in '*'
    };
    const Case cases[] = {
        {"not a .X file", "hello, world", "test.x: not a .X file (byte 0)\n"},
        {"unknown format", "xof 0303zip 0032", "test.x: unknown .X format 'zip ' (byte 8)\n"},
        {"unknown version", "xof 0401txt 0032", "test.x: unsupported .X version '0401' (byte 4)\n"},
        {"no mesh", "xof 0303txt 0032\nHeader { 1; 0; 1; }\n", "test.x: no mesh in the file\n"},
        {"truncated text", mesh + " 1; 3;0,1",
         "test.x:4: expected a vertex index, found the end of the file\n"},
        {"vertex out of range", mesh + " 1;\n 3;0,1,99;;\n}\n",
         "test.x:5: face 0 uses vertex 99 of 3\n"},
        {"two-corner face", mesh + " 1; 2;0,1;; }", "test.x:4: face 0 has 2 corners\n"},
        {"normal face count",
         mesh + " 1; 3;0,1,2;;\n MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }",
         "test.x:5: MeshNormals has 2 faces, the mesh 1\n"},
        {"normal out of range", mesh + " 1; 3;0,1,2;;\n MeshNormals { 1; 0;0;1;; 1; 3;0,1,0;; } }",
         "test.x:5: normal face 0 uses normal 1 of 1\n"},
        {"texture coordinate count",
         mesh + " 1; 3;0,1,2;;\n MeshTextureCoords { 2; 0;0;, 1;1;; } }",
         "test.x:5: 2 texture coordinates for 3 vertices\n"},
        {"material count",
         mesh + " 1; 3;0,1,2;;\n MeshMaterialList { 2; 1; 0;;\n" + kMaterialRed + " } }",
         "test.x:7: MeshMaterialList declares 2 materials and holds 1\n"},
        {"material index", mesh + " 1; 3;0,1,2;;\n MeshMaterialList { 1; 1; 4;; { Red } } }",
         "test.x:5: face 0 uses material 4 of 1\n"},
        {"unknown material", mesh + " 1; 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;; { Blue } } }",
         "test.x:5: material 'Blue' is not defined\n"},
        {"huge vertex count", "xof 0303txt 0032\nMesh { 4000000000; 0;0;0;; }",
         "test.x:2: 4000000000 vertices declared*"},
        {"huge face count", mesh + " 2000000000; 3;0,1,2;; }",
         "test.x:4: 2000000000 faces declared*"},
        {"unterminated string", mesh + " 1; 3;0,1,2;;\n Junk { \"abc }\n}\n",
         "test.x:5: unterminated string\n"},
        {"missing brace", mesh + " 1; 3;0,1,2;;\n Junk { 1; 2; \n",
         "test.x:6: missing '}' at the end of the file\n"},
        {"bad number", mesh + " 1; 3;0,1.5,2;; }",
         "test.x:4: expected an integer for a vertex index\n"},
        {"truncated binary", truncatedBinary, "test.x: list of *"},
        {"huge binary list", hugeList,
         "test.x: list of 1073741824 numbers, only 4 bytes left (byte 28)\n"},
        {"damaged compressed block", badBlock, "test.x: block 0: *"},
        {"wrong compressed total", wrongTotal, "test.x: compressed file declares *"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Loaded got = Load(c.bytes);
        EXPECT_EQ(got.hr, D3DXERR_INVALIDDATA);
        EXPECT_TRUE(got.outputsNull);
        const std::string expected = c.message;
        if (expected.back() == '*') {
            EXPECT_EQ(got.messages.rfind(expected.substr(0, expected.size() - 1), 0), 0u)
                << got.messages;
        } else {
            EXPECT_EQ(got.messages, expected);
        }
        EXPECT_EQ(std::count(got.messages.begin(), got.messages.end(), '\n'), 1);
        EXPECT_EQ(platform::LiveObjectCount(), live_ + 1) << "only the device is alive";
    }
}

TEST_F(XFileTest, MissingFileAndWideNames) {
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(D3DXLoadMeshFromXW(L"no such m\u00e9sh.x", D3DXMESH_MANAGED, device_, nullptr,
                                 nullptr, nullptr, nullptr, &mesh),
              E_FAIL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "no such m\xc3\xa9sh.x: cannot open: No such file or directory\n");
    EXPECT_EQ(mesh, nullptr);

    const std::string dir = testing::TempDir();
    const std::string path = dir + "cube-\xc3\xa9.x";
    // By its UTF-8 name on every system: a narrow name means the code page on Windows.
    std::ofstream(std::filesystem::u8path(path), std::ios::binary) << Cube().Binary();
    const std::wstring wide = std::wstring(dir.begin(), dir.end()) + L"cube-\u00e9.x";
    DWORD count = 0;
    ASSERT_EQ(D3DXLoadMeshFromXW(wide.c_str(), D3DXMESH_MANAGED, device_, nullptr, nullptr, nullptr,
                                 &count, &mesh),
              D3D_OK);
    EXPECT_EQ(mesh->GetNumFaces(), 12u);
    EXPECT_EQ(count, 2u);
    mesh->Release();
    std::filesystem::remove(std::filesystem::u8path(path));
}

// Every fuzz seed, the hostile ones among them, loads or is refused with nothing handed back.
TEST_F(XFileTest, FuzzSeedsLoadOrAreRefused) {
    const std::string dir = VEERBIRD_SOURCE_DIR "/fuzz/x/corpus/";
    DIR* folder = opendir(dir.c_str());
    ASSERT_TRUE(folder) << dir;
    int files = 0;
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        SCOPED_TRACE(entry->d_name);
        ++files;
        const Loaded got = Load(ReadFile(dir + entry->d_name), D3DXMESH_MANAGED, entry->d_name);
        EXPECT_TRUE(got.hr == D3D_OK || got.hr == D3DXERR_INVALIDDATA) << got.messages;
        if (got.hr != D3D_OK) {
            EXPECT_TRUE(got.outputsNull);
        }
    }
    closedir(folder);
    EXPECT_GE(files, 8) << "the seeds are part of the repository";
}

TEST_F(XFileTest, GameMediaLoad) {
    for (const char* name : {"Bird.X", "Ammo.X"}) {
        const std::string path = std::string(VEERBIRD_SOURCE_DIR "/media/") + name;
        const std::string bytes = ReadFile(path);
        SCOPED_TRACE(name);
        ASSERT_FALSE(bytes.empty()) << path << " is missing from the repository";
        const Loaded got = Load(bytes, D3DXMESH_MANAGED, name);
        ASSERT_EQ(got.hr, D3D_OK) << got.messages;
        EXPECT_GE(got.materials.size(), 1u);
        for (DWORD id : got.attributes) EXPECT_LT(id, got.materials.size());
    }
}

}  // namespace
