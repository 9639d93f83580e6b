// The .X loader on a generated grid of about 100,000 triangles, as text and as binary, and the
// game's load-then-optimise sequence on the binary form.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/d3d9/recording_device.h"
#include "platform/d3dx9/d3dx9.h"
#include "tools/xfile_writer/xfile_writer.h"

namespace {

constexpr std::uint32_t kSide = 224;  // quads per side: 2 x 224 x 224 = 100,352 triangles

xwrite::XWriter Grid() {
    const std::uint32_t points = kSide + 1;
    std::vector<float> positions, normals, uvs;
    for (std::uint32_t z = 0; z < points; ++z) {
        for (std::uint32_t x = 0; x < points; ++x) {
            positions.insert(positions.end(),
                             {float(x), float((x * 7 + z * 3) % 5) * 0.25f, float(z)});
            normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
            uvs.insert(uvs.end(), {float(x) / kSide, float(z) / kSide});
        }
    }
    std::vector<std::uint32_t> faces{kSide * kSide * 2};
    std::vector<std::uint32_t> materials{2, kSide * kSide * 2};
    for (std::uint32_t z = 0; z < kSide; ++z) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            const std::uint32_t a = z * points + x, b = a + 1, c = a + points, d = c + 1;
            faces.insert(faces.end(), {3, a, c, b, 3, b, c, d});
            materials.insert(materials.end(), {x % 2, x % 2});
        }
    }
    std::vector<std::uint32_t> normalFaces = faces;
    xwrite::XWriter w;
    w.Name("Frame").Name("Ground").Open();
    w.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    w.Close();
    w.Name("Mesh").Open().Ints({points * points}).Floats(positions).Ints(faces);
    w.Name("MeshNormals").Open().Ints({points * points}).Floats(normals).Ints(normalFaces).Close();
    w.Name("MeshTextureCoords").Open().Ints({points * points}).Floats(uvs).Close();
    w.Name("MeshMaterialList").Open().Ints(materials);
    for (int m = 0; m < 2; ++m) {
        w.Name("Material").Open().Floats({1, 1, 1, 1, 5, 1, 1, 1, 0, 0, 0}).Close();
    }
    w.Close().Close().Close();
    return w;
}

struct Files {
    std::wstring text, binary;
    Files() {
        const xwrite::XWriter grid = Grid();
        const std::string dir = "/tmp/";
        const std::string textPath =
            dir + "veerbird-bench-grid-" + std::to_string(getpid()) + ".txt.x";
        const std::string binaryPath =
            dir + "veerbird-bench-grid-" + std::to_string(getpid()) + ".bin.x";
        std::ofstream(textPath, std::ios::binary) << grid.Text();
        std::ofstream(binaryPath, std::ios::binary) << grid.Binary();
        text.assign(textPath.begin(), textPath.end());
        binary.assign(binaryPath.begin(), binaryPath.end());
        paths[0] = textPath;
        paths[1] = binaryPath;
    }
    ~Files() {
        for (const std::string& p : paths) std::remove(p.c_str());
    }
    std::string paths[2];
};

const Files& GridFiles() {
    static const Files files;
    return files;
}

void Load(benchmark::State& state, const std::wstring& path, bool optimize) {
    platform::RecordingDevice* device = platform::CreateRecordingDevice();
    DWORD faces = 0;
    for (auto _ : state) {
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        ID3DXBuffer* materials = nullptr;
        DWORD count = 0;
        if (FAILED(D3DXLoadMeshFromXW(path.c_str(), D3DXMESH_MANAGED, device, &adjacency,
                                      &materials, nullptr, &count, &mesh))) {
            state.SkipWithError("load failed");
            break;
        }
        if (optimize) {
            mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE,
                                  static_cast<const DWORD*>(adjacency->GetBufferPointer()), nullptr,
                                  nullptr, nullptr);
        }
        faces = mesh->GetNumFaces();
        mesh->Release();
        adjacency->Release();
        materials->Release();
    }
    state.counters["faces"] = faces;
    state.SetItemsProcessed(state.iterations() * faces);
    device->Release();
}

void BM_LoadText(benchmark::State& state) {
    Load(state, GridFiles().text, false);
}
void BM_LoadBinary(benchmark::State& state) {
    Load(state, GridFiles().binary, false);
}
void BM_LoadBinaryAndOptimize(benchmark::State& state) {
    Load(state, GridFiles().binary, true);
}

BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinaryAndOptimize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
