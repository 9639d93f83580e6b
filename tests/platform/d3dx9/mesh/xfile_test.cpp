// The .X loader: merge rules, the three encodings, damaged files, and real files from elsewhere.
#include <gtest/gtest.h>

#include <dirent.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d9/recording_device.h"
#include "platform/d3d9/unknown.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/mesh/xfile.h"
#include "tests/platform/d3dx9/mesh/xfile_writer.h"

namespace {

// Everything a load gives back, copied out so that the objects can be released at once.
struct Loaded {
    HRESULT hr = E_FAIL;
    std::string messages;
    DWORD fvf = 0;
    DWORD options = 0;
    UINT stride = 0;
    std::vector<float> vertices;  // all floats of each vertex (colours read as raw bits)
    std::vector<DWORD> indices;
    std::vector<DWORD> attributes;
    std::vector<DWORD> adjacency;
    std::vector<D3DMATERIAL9> materials;
    std::vector<std::string> textures;  // "" for none
    bool outputsNull = false;

    DWORD Faces() const { return static_cast<DWORD>(attributes.size()); }
    DWORD Vertices() const { return static_cast<DWORD>(vertices.size() * 4 / stride); }
    const float* Vertex(DWORD v) const { return &vertices[v * stride / 4]; }
};

Loaded Copy(HRESULT hr, ID3DXMesh* mesh, ID3DXBuffer* adjacency, ID3DXBuffer* materials,
            DWORD materialCount) {
    Loaded out;
    out.hr = hr;
    if (!mesh) return out;
    out.fvf = mesh->GetFVF();
    out.options = mesh->GetOptions();
    out.stride = mesh->GetNumBytesPerVertex();
    void* data = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    out.vertices.resize(mesh->GetNumVertices() * out.stride / 4);
    std::memcpy(out.vertices.data(), data, out.vertices.size() * 4);
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
    for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i) {
        out.indices.push_back((out.options & D3DXMESH_32BIT) ? static_cast<DWORD*>(data)[i]
                                                             : static_cast<WORD*>(data)[i]);
    }
    mesh->UnlockIndexBuffer();
    DWORD* ids = nullptr;
    mesh->LockAttributeBuffer(D3DLOCK_READONLY, &ids);
    out.attributes.assign(ids, ids + mesh->GetNumFaces());
    mesh->UnlockAttributeBuffer();
    const auto* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    out.adjacency.assign(adj, adj + adjacency->GetBufferSize() / 4);
    const auto* m = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    for (DWORD i = 0; i < materialCount; ++i) {
        out.materials.push_back(m[i].MatD3D);
        out.textures.push_back(m[i].pTextureFilename ? m[i].pTextureFilename : "");
    }
    return out;
}

class XFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        live_ = platform::LiveObjectCount();
        device_ = platform::CreateRecordingDevice();
    }
    void TearDown() override {
        device_->Release();
        EXPECT_EQ(platform::LiveObjectCount(), live_);
    }

    Loaded Load(const std::string& bytes, DWORD options = D3DXMESH_MANAGED,
                const char* name = "test.x") {
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        ID3DXBuffer* materials = nullptr;
        ID3DXBuffer* effects = reinterpret_cast<ID3DXBuffer*>(1);
        DWORD count = 99;
        testing::internal::CaptureStderr();
        const HRESULT hr =
            platform::LoadMeshFromXMemory(bytes.data(), bytes.size(), name, options, device_,
                                          &adjacency, &materials, &effects, &count, &mesh);
        Loaded out = Copy(hr, mesh, adjacency, materials, count);
        out.messages = testing::internal::GetCapturedStderr();
        out.outputsNull = !mesh && !adjacency && !materials && !effects && count == 0;
        EXPECT_EQ(effects, nullptr);
        if (mesh) mesh->Release();
        if (adjacency) adjacency->Release();
        if (materials) materials->Release();
        return out;
    }

    long live_ = 0;
    platform::RecordingDevice* device_ = nullptr;
};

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
xtest::XWriter Cube() {
    xtest::XWriter x;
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
    const xtest::XWriter cube = Cube();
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
        {"compressed text", xtest::Compress(cube.Text())},
        {"compressed binary", xtest::Compress(cube.Binary())},
        {"compressed binary in small blocks", xtest::Compress(cube.Binary(), 64)},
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
    std::string badBlock = xtest::Compress(Cube().Binary());
    badBlock[badBlock.size() / 2] ^= 0x55;
    std::string wrongTotal = xtest::Compress(Cube().Binary());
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
    std::ofstream(path, std::ios::binary) << Cube().Binary();
    const std::wstring wide = std::wstring(dir.begin(), dir.end()) + L"cube-\u00e9.x";
    DWORD count = 0;
    ASSERT_EQ(D3DXLoadMeshFromXW(wide.c_str(), D3DXMESH_MANAGED, device_, nullptr, nullptr, nullptr,
                                 &count, &mesh),
              D3D_OK);
    EXPECT_EQ(mesh->GetNumFaces(), 12u);
    EXPECT_EQ(count, 2u);
    mesh->Release();
    std::remove(path.c_str());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST_F(XFileTest, ConformanceFilesLoadOrAreRefused) {
    const std::string dir = VEERBIRD_CONFORMANCE_DIR "/x/";
    std::ifstream table(dir + "expected.tsv");
    if (!table) GTEST_SKIP() << "no conformance files at " << dir;
    std::string line;
    std::getline(table, line);  // header
    int files = 0;
    while (std::getline(table, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
        cells.resize(10);
        SCOPED_TRACE(cells[0]);
        ++files;
        const Loaded got = Load(ReadFile(dir + cells[0]), D3DXMESH_MANAGED, cells[0].c_str());
        if (!cells[9].empty()) {
            EXPECT_EQ(got.hr, D3DXERR_INVALIDDATA);
            EXPECT_EQ(got.messages.rfind(cells[0] + ": ", 0), 0u) << got.messages;
            continue;
        }
        ASSERT_EQ(got.hr, D3D_OK) << got.messages;
        EXPECT_EQ(got.Faces(), std::stoul(cells[7]));
        const unsigned long materials = std::stoul(cells[8]);
        EXPECT_EQ(got.materials.size(), materials == 0 ? 1 : materials);
        EXPECT_EQ(got.adjacency.size(), got.Faces() * 3);
    }
    EXPECT_GE(files, 12);
}

TEST_F(XFileTest, RegressionInputsDoNotCrash) {
    const std::string dir = VEERBIRD_SOURCE_DIR "/tests/platform/d3dx9/mesh/regress/";
    DIR* folder = opendir(dir.c_str());
    ASSERT_TRUE(folder);
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        SCOPED_TRACE(entry->d_name);
        const Loaded got = Load(ReadFile(dir + entry->d_name), D3DXMESH_MANAGED, entry->d_name);
        EXPECT_TRUE(got.hr == D3D_OK || got.hr == D3DXERR_INVALIDDATA);
        if (got.hr != D3D_OK) {
            EXPECT_TRUE(got.outputsNull);
        }
    }
    closedir(folder);
}

TEST_F(XFileTest, GameMediaLoad) {
    for (const char* name : {"Bird.X", "Ammo.X"}) {
        const std::string path = std::string(VEERBIRD_SOURCE_DIR "/media/") + name;
        const std::string bytes = ReadFile(path);
        if (bytes.empty()) {
            std::printf("%s not written yet\n", path.c_str());
            continue;
        }
        SCOPED_TRACE(name);
        const Loaded got = Load(bytes, D3DXMESH_MANAGED, name);
        ASSERT_EQ(got.hr, D3D_OK) << got.messages;
        EXPECT_GE(got.materials.size(), 1u);
        for (DWORD id : got.attributes) EXPECT_LT(id, got.materials.size());
    }
}

}  // namespace
