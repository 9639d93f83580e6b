// ID3DXMesh made with D3DXCreateMeshFVF: pools, DrawSubset on the recording device's call log,
// OptimizeInplace and adjacency.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/recording_device.h"
#include "platform/d3d9/unknown.h"
#include "platform/d3dx9/d3dx9.h"

namespace {

// Three packed floats, 12 bytes, the same layout as a D3DFVF_XYZ vertex. Make and Vertices copy
// whole arrays of it with memcpy, so an added field would break both.
struct Vertex {
    float x, y, z;
};

// Gives each test its own recording device and checks for leaks: a mesh or buffer still referenced
// when a test ends leaves the live object count above the baseline and fails in TearDown.
class MeshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The baseline is taken before the device exists, so TearDown must release the device
        // before it compares.
        live_ = platform::LiveObjectCount();
        device_ = platform::CreateRecordingDevice();
    }
    void TearDown() override {
        device_->Release();
        EXPECT_EQ(platform::LiveObjectCount(), live_);
    }

    // A mesh of D3DFVF_XYZ vertices, triangles given as indices, one attribute per face.
    ID3DXMesh* Make(const std::vector<Vertex>& vertices, const std::vector<DWORD>& indices,
                    const std::vector<DWORD>& attributes, DWORD options = D3DXMESH_MANAGED) {
        // Stays null if creation fails. The EXPECT records the failure, and callers stop on their
        // own ASSERT_TRUE(mesh).
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMeshFVF(static_cast<DWORD>(attributes.size()),
                                    static_cast<DWORD>(vertices.size()), options, D3DFVF_XYZ,
                                    device_, &mesh),
                  D3D_OK);
        if (!mesh) return nullptr;
        void* data = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(0, &data), D3D_OK);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
        mesh->UnlockVertexBuffer();
        WriteIndices(mesh, indices);
        DWORD* ids = nullptr;
        // The attribute count sets the face count, so the index list must hold exactly three
        // entries per attribute: 4 attributes go with 12 indices.
        EXPECT_EQ(mesh->LockAttributeBuffer(0, &ids), D3D_OK);
        std::memcpy(ids, attributes.data(), attributes.size() * 4);
        mesh->UnlockAttributeBuffer();
        return mesh;
    }

    // Narrows each index to a WORD unless the mesh was made with D3DXMESH_32BIT, since the locked
    // buffer has that element size. ASSERT_EQ needs a void function and leaves only this helper,
    // so Make carries on after a failed lock here.
    static void WriteIndices(ID3DXMesh* mesh, const std::vector<DWORD>& indices) {
        void* data = nullptr;
        ASSERT_EQ(mesh->LockIndexBuffer(0, &data), D3D_OK);
        for (size_t i = 0; i < indices.size(); ++i) {
            if (mesh->GetOptions() & D3DXMESH_32BIT) {
                static_cast<DWORD*>(data)[i] = indices[i];
            } else {
                static_cast<WORD*>(data)[i] = static_cast<WORD>(indices[i]);
            }
        }
        mesh->UnlockIndexBuffer();
    }

    // Reads the indices back widened to DWORD, so tests compare them the same way for both index
    // sizes. The length comes from the mesh's current face count.
    static std::vector<DWORD> Indices(ID3DXMesh* mesh) {
        std::vector<DWORD> out(mesh->GetNumFaces() * 3);
        void* data = nullptr;
        EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = (mesh->GetOptions() & D3DXMESH_32BIT) ? static_cast<DWORD*>(data)[i]
                                                           : static_cast<WORD*>(data)[i];
        }
        mesh->UnlockIndexBuffer();
        return out;
    }

    // Sized by the mesh's current vertex count, so after a compacting optimize it returns only the
    // vertices that were kept. Valid only for meshes whose vertex is 12 bytes.
    static std::vector<Vertex> Vertices(ID3DXMesh* mesh) {
        std::vector<Vertex> out(mesh->GetNumVertices());
        void* data = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
        std::memcpy(out.data(), data, out.size() * sizeof(Vertex));
        mesh->UnlockVertexBuffer();
        return out;
    }

    // The DrawIndexedPrimitive lines that one DrawSubset call issues.
    std::vector<std::string> Draws(ID3DXMesh* mesh, DWORD attribId) {
        // Drops whatever was logged earlier, so the result belongs to this one DrawSubset. A test
        // that needs older log entries must read them first.
        device_->ClearCalls();
        EXPECT_EQ(mesh->DrawSubset(attribId), D3D_OK);
        std::vector<std::string> draws;
        for (const std::string& call : device_->Calls()) {
            // rfind with position 0 can match only at the start of the string, which makes it a
            // prefix test.
            if (call.rfind("DrawIndexedPrimitive", 0) == 0) draws.push_back(call);
        }
        return draws;
    }

    long live_ = 0;
    platform::RecordingDevice* device_ = nullptr;
};

// Four faces on seven vertices; vertex 6 is used by no face.
const std::vector<Vertex> kVertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                       {2, 0, 0}, {2, 1, 0}, {9, 9, 9}};
// A strip in which each face shares an edge with the next: faces 0 and 1 share 1-2, faces 1 and 2
// share 1-3, faces 2 and 3 share 3-4.
const std::vector<DWORD> kIndices = {0, 2, 1, 1, 2, 3, 1, 3, 4, 4, 3, 5};

// The vertex and index pools are checked separately because VB_MANAGED moves only the vertex
// buffer and leaves the indices in the default pool.
TEST_F(MeshTest, OptionsChoosePoolsAndIndexSize) {
    struct Case {
        const char* label;
        DWORD options;
        D3DPOOL vertexPool;
        D3DPOOL indexPool;
        D3DFORMAT indexFormat;
    };
    const Case cases[] = {
        {"32BIT alone (the ground quad)", D3DXMESH_32BIT, D3DPOOL_DEFAULT, D3DPOOL_DEFAULT,
         D3DFMT_INDEX32},
        {"MANAGED", D3DXMESH_MANAGED, D3DPOOL_MANAGED, D3DPOOL_MANAGED, D3DFMT_INDEX16},
        {"SYSTEMMEM", D3DXMESH_SYSTEMMEM, D3DPOOL_SYSTEMMEM, D3DPOOL_SYSTEMMEM, D3DFMT_INDEX16},
        {"VB_MANAGED | 32BIT", D3DXMESH_VB_MANAGED | D3DXMESH_32BIT, D3DPOOL_MANAGED,
         D3DPOOL_DEFAULT, D3DFMT_INDEX32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ID3DXMesh* mesh = nullptr;
        ASSERT_EQ(D3DXCreateMeshFVF(2, 4, c.options, D3DFVF_XYZ | D3DFVF_TEX1, device_, &mesh),
                  D3D_OK);
        // Position takes 12 bytes and one pair of texture coordinates 8, so a vertex is 20 bytes
        // and four of them fill the 80 checked below.
        EXPECT_EQ(mesh->GetNumBytesPerVertex(), 20u);
        EXPECT_EQ(mesh->GetOptions(), c.options);
        IDirect3DVertexBuffer9* vb = nullptr;
        IDirect3DIndexBuffer9* ib = nullptr;
        ASSERT_EQ(mesh->GetVertexBuffer(&vb), D3D_OK);
        ASSERT_EQ(mesh->GetIndexBuffer(&ib), D3D_OK);
        D3DVERTEXBUFFER_DESC vd{};
        D3DINDEXBUFFER_DESC id{};
        vb->GetDesc(&vd);
        ib->GetDesc(&id);
        EXPECT_EQ(vd.Pool, c.vertexPool);
        EXPECT_EQ(vd.Size, 80u);
        EXPECT_EQ(id.Pool, c.indexPool);
        EXPECT_EQ(id.Format, c.indexFormat);
        // Two faces have 6 indices: 24 bytes at 4 bytes each, 12 bytes at 2 bytes each.
        EXPECT_EQ(id.Size, c.indexFormat == D3DFMT_INDEX32 ? 24u : 12u);
        // The getters hand out references of their own. They must be given back here, or the
        // buffers would outlive the mesh and upset the live object count.
        vb->Release();
        ib->Release();
        EXPECT_EQ(mesh->Release(), 0u);
    }
}

TEST_F(MeshTest, DefaultPoolMeshBlocksDeviceReset) {
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_32BIT, 0x102, device_, &mesh), D3D_OK);
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    params.Windowed = TRUE;
    // Direct3D 9 refuses a reset while default-pool resources exist, and 32BIT alone puts both
    // buffers there. The same parameters succeed once the mesh is released, so the mesh was the
    // cause.
    EXPECT_EQ(device_->Reset(&params), D3DERR_INVALIDCALL);
    mesh->Release();
    EXPECT_EQ(device_->Reset(&params), D3D_OK);
}

TEST_F(MeshTest, CreateRefusesBadArguments) {
    struct Case {
        const char* label;
        DWORD faces, vertices, options, fvf;
        bool device;
    };
    const Case cases[] = {
        {"no faces", 0, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, true},
        {"no vertices", 1, 0, D3DXMESH_MANAGED, D3DFVF_XYZ, true},
        {"no position in the format", 1, 3, D3DXMESH_MANAGED, D3DFVF_NORMAL, true},
        {"16-bit indices for 70000 vertices", 1, 70000, D3DXMESH_MANAGED, D3DFVF_XYZ, true},
        {"no device", 1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A non-null dummy, never dereferenced, so that the null check below proves the failing
        // call itself cleared the output.
        ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
        // Keeps anything a refused call prints out of the test log. Google Test allows one stderr
        // capture at a time, so each pass must end its own; an ASSERT in between could return with
        // it still open.
        testing::internal::CaptureStderr();
        EXPECT_EQ(D3DXCreateMeshFVF(c.faces, c.vertices, c.options, c.fvf,
                                    c.device ? device_ : nullptr, &mesh),
                  D3DERR_INVALIDCALL);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(mesh, nullptr);
    }
}

// The logged numbers are primitive type, base vertex, first vertex, vertex count, start index and
// triangle count. Ids {0, 0, 1, 0} give id 0 two runs: faces 0-1 from index 0, and face 3 from
// index 3 * 3 = 9. With no table, each draw names all 7 vertices.
TEST_F(MeshTest, DrawSubsetWithoutTableDrawsEachRunOfTheId) {
    ID3DXMesh* mesh = Make(kVertices, kIndices, {0, 0, 1, 0});
    ASSERT_TRUE(mesh);
    // Starts at a wrong value so that the 0 below must have been written by the call.
    DWORD entries = 99;
    ASSERT_EQ(mesh->GetAttributeTable(nullptr, &entries), D3D_OK);
    EXPECT_EQ(entries, 0u);
    device_->BeginScene();
    EXPECT_EQ(Draws(mesh, 0), (std::vector<std::string>{"DrawIndexedPrimitive 4 0 0 7 0 2",
                                                        "DrawIndexedPrimitive 4 0 0 7 9 1"}));
    EXPECT_EQ(Draws(mesh, 1), (std::vector<std::string>{"DrawIndexedPrimitive 4 0 0 7 6 1"}));
    // An id that no face uses is not an error: Draws still expects D3D_OK, and nothing is drawn.
    EXPECT_TRUE(Draws(mesh, 2).empty());
    // Binds format, stream and indices before drawing.
    device_->ClearCalls();
    mesh->DrawSubset(1);
    ASSERT_EQ(device_->Calls().size(), 4u);
    EXPECT_EQ(device_->Calls()[0], "SetFVF 0x2");
    // The logged pointer differs from run to run, so only the text before it is compared.
    EXPECT_EQ(device_->Calls()[1].rfind("SetStreamSource 0 0x", 0), 0u) << device_->Calls()[1];
    EXPECT_EQ(device_->Calls()[2].rfind("SetIndices 0x", 0), 0u) << device_->Calls()[2];

    // A changed attribute buffer is seen by the next draw.
    DWORD* ids = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &ids), D3D_OK);
    // The ids become {0, 0, 1, 1}, so faces 2 and 3 merge into one run of two triangles from index
    // 6.
    ids[3] = 1;
    mesh->UnlockAttributeBuffer();
    EXPECT_EQ(Draws(mesh, 1), (std::vector<std::string>{"DrawIndexedPrimitive 4 0 0 7 6 2"}));
    device_->EndScene();
    mesh->Release();
}

TEST_F(MeshTest, OptimizeSortsFacesStablyAndKeepsThePicture) {
    ID3DXMesh* mesh = Make(kVertices, kIndices, {1, 0, 1, 0});
    ASSERT_TRUE(mesh);
    // OptimizeInplace rewrites the mesh's own buffers, so the old indices have to be saved first.
    const std::vector<DWORD> before = Indices(mesh);
    std::vector<DWORD> adjacency(12);
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacency.data()), D3D_OK);
    std::vector<DWORD> adjacencyOut(12);
    std::vector<DWORD> faceRemap(4);
    ID3DXBuffer* vertexRemap = nullptr;
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE, adjacency.data(),
                                    adjacencyOut.data(), faceRemap.data(), &vertexRemap),
              D3D_OK);
    // Entry i is the old number of new face i. Id 0 was on faces 1 and 3, id 1 on faces 0 and 2;
    // sorting by id while keeping the order within each id gives 1, 3, 0, 2.
    EXPECT_EQ(faceRemap, (std::vector<DWORD>{1, 3, 0, 2}));
    EXPECT_EQ(mesh->GetNumVertices(), 6u) << "the unused vertex is dropped";

    // Every new face has the corners, in order, of the old face it came from.
    const std::vector<DWORD> after = Indices(mesh);
    const std::vector<Vertex> vertices = Vertices(mesh);
    for (DWORD f = 0; f < 4; ++f) {
        for (int c = 0; c < 3; ++c) {
            const Vertex& now = vertices[after[f * 3 + c]];
            const Vertex& was = kVertices[before[faceRemap[f] * 3 + c]];
            EXPECT_EQ(now.x, was.x);
            EXPECT_EQ(now.y, was.y);
            EXPECT_EQ(now.z, was.z);
        }
    }
    ASSERT_TRUE(vertexRemap);
    // The remap keeps one DWORD for each of the 7 old vertices although 6 remain. Entry v names
    // the old vertex now at v, and the spare last entry is filled with 0xFFFFFFFF.
    ASSERT_EQ(vertexRemap->GetBufferSize(), 7u * 4);
    const auto* remap = static_cast<const DWORD*>(vertexRemap->GetBufferPointer());
    for (DWORD v = 0; v < 6; ++v) {
        EXPECT_EQ(vertices[v].x, kVertices[remap[v]].x);
        EXPECT_EQ(vertices[v].y, kVertices[remap[v]].y);
    }
    EXPECT_EQ(remap[6], 0xFFFFFFFFu);
    vertexRemap->Release();

    // The adjacency handed back is that of the new mesh.
    std::vector<DWORD> regenerated(12);
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, regenerated.data()), D3D_OK);
    EXPECT_EQ(adjacencyOut, regenerated);

    D3DXATTRIBUTERANGE table[2];
    DWORD entries = 0;
    ASSERT_EQ(mesh->GetAttributeTable(nullptr, &entries), D3D_OK);
    // Must stop the test on a mismatch, because the next call fills an array with room for just
    // two ranges.
    ASSERT_EQ(entries, 2u);
    ASSERT_EQ(mesh->GetAttributeTable(table, &entries), D3D_OK);
    EXPECT_EQ(table[0].AttribId, 0u);
    EXPECT_EQ(table[0].FaceStart, 0u);
    EXPECT_EQ(table[0].FaceCount, 2u);
    EXPECT_EQ(table[1].AttribId, 1u);
    EXPECT_EQ(table[1].FaceStart, 2u);
    EXPECT_EQ(table[1].FaceCount, 2u);
    for (const D3DXATTRIBUTERANGE& range : table) {
        for (DWORD f = range.FaceStart; f < range.FaceStart + range.FaceCount; ++f) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_GE(after[f * 3 + c], range.VertexStart);
                EXPECT_LT(after[f * 3 + c], range.VertexStart + range.VertexCount);
            }
        }
    }

    // With a table, one draw per subset, over the table's ranges.
    device_->BeginScene();
    // The vertex range depends on the order the optimizer chose, so it is taken from the table.
    // The rest is fixed: id 1 starts at face 2, hence index 6, with 2 triangles.
    const std::string expected = "DrawIndexedPrimitive 4 0 " +
                                 std::to_string(table[1].VertexStart) + " " +
                                 std::to_string(table[1].VertexCount) + " 6 2";
    EXPECT_EQ(Draws(mesh, 1), std::vector<std::string>{expected});
    EXPECT_EQ(Draws(mesh, 0).size(), 1u);
    EXPECT_TRUE(Draws(mesh, 7).empty());
    device_->EndScene();
    mesh->Release();
}

// Without a sorting option the faces stay put and no attribute table is built. The input adjacency
// and the unwanted outputs may be null here.
TEST_F(MeshTest, CompactAloneKeepsFaceOrder) {
    ID3DXMesh* mesh = Make(kVertices, kIndices, {1, 0, 1, 0});
    ASSERT_TRUE(mesh);
    std::vector<DWORD> faceRemap(4);
    ASSERT_EQ(
        mesh->OptimizeInplace(D3DXMESHOPT_COMPACT, nullptr, nullptr, faceRemap.data(), nullptr),
        D3D_OK);
    EXPECT_EQ(faceRemap, (std::vector<DWORD>{0, 1, 2, 3}));
    EXPECT_EQ(mesh->GetNumVertices(), 6u);
    EXPECT_EQ(Indices(mesh), kIndices) << "vertex 6 was last, so no index moves";
    DWORD entries = 0;
    mesh->GetAttributeTable(nullptr, &entries);
    EXPECT_EQ(entries, 0u);
    EXPECT_EQ(mesh->OptimizeInplace(0x80000000u, nullptr, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    mesh->Release();
}

TEST_F(MeshTest, AdjacencyJoinsFacesThroughSharedEdgesAndEqualPositions) {
    // Two quads side by side; the right one has its own copies of the shared positions.
    const std::vector<Vertex> vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0},
                                          {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    ID3DXMesh* mesh = Make(vertices, {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}, {0, 0, 0, 0});
    ASSERT_TRUE(mesh);
    std::vector<DWORD> adjacency(12);
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacency.data()), D3D_OK);
    const DWORD n = 0xFFFFFFFFu;
    // Slot f * 3 + e holds the face across the edge from corner e to the next corner, or
    // 0xFFFFFFFF for none. Face 1's edge 3-2 and face 2's edge 4-5 use different indices but equal
    // positions, so slot 5 holds 2 and slot 6 holds 1, even with an epsilon of zero.
    EXPECT_EQ(adjacency, (std::vector<DWORD>{n, 1, n, 0, n, 2, 1, 3, n, 2, n, n}));
    EXPECT_EQ(mesh->GenerateAdjacency(-1.0f, adjacency.data()), D3DERR_INVALIDCALL);
    mesh->Release();
}

// Needs no device, so it runs without the fixture and does its own live object check. That check
// comes after the refused null-output call and so covers it too.
TEST(BufferTest, HoldsZeroedBytesAndCountsReferences) {
    const long live = platform::LiveObjectCount();
    ID3DXBuffer* buffer = nullptr;
    ASSERT_EQ(D3DXCreateBuffer(12, &buffer), D3D_OK);
    EXPECT_EQ(buffer->GetBufferSize(), 12u);
    const auto* bytes = static_cast<const unsigned char*>(buffer->GetBufferPointer());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(buffer->AddRef(), 2u);
    EXPECT_EQ(buffer->Release(), 1u);
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(D3DXCreateBuffer(4, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(platform::LiveObjectCount(), live);
}

}  // namespace
