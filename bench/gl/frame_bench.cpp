// A frame as the game draws it (ground, 512 ammo meshes, the bird: one indexed draw each, with
// world matrix, fill mode and material set around every draw) against an empty frame (clear and
// present), on the offscreen device. Prints both and their ratio; the parts of the frame alone
// show where its time goes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/gl/capture.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/offscreen.h"

namespace {

// A vertex as the game's meshes have them; the untextured frame leaves u, v out of the format.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

struct Mesh {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    DWORD fvf = 0;
    UINT stride = 0;
    UINT vertices = 0;
    UINT faces = 0;
};

// Vertices as fvf lays them out: position, then the normal and texture coordinates it names.
Mesh MakeMesh(IDirect3DDevice9* device, DWORD fvf, const std::vector<Vertex>& v,
              const std::vector<std::uint16_t>& idx) {
    Mesh mesh;
    mesh.fvf = fvf;
    mesh.stride = 12 + (fvf & D3DFVF_NORMAL ? 12 : 0) + (fvf & D3DFVF_TEX1 ? 8 : 0);
    mesh.vertices = static_cast<UINT>(v.size());
    mesh.faces = static_cast<UINT>(idx.size() / 3);
    std::vector<float> packed;
    for (const Vertex& p : v) {
        packed.insert(packed.end(), {p.x, p.y, p.z});
        if (fvf & D3DFVF_NORMAL) packed.insert(packed.end(), {p.nx, p.ny, p.nz});
        if (fvf & D3DFVF_TEX1) packed.insert(packed.end(), {p.u, p.v});
    }
    device->CreateVertexBuffer(static_cast<UINT>(packed.size() * 4), 0, fvf, D3DPOOL_MANAGED,
                               &mesh.vb, nullptr);
    device->CreateIndexBuffer(static_cast<UINT>(idx.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                              &mesh.ib, nullptr);
    void* data = nullptr;
    mesh.vb->Lock(0, 0, &data, 0);
    std::memcpy(data, packed.data(), packed.size() * 4);
    mesh.vb->Unlock();
    mesh.ib->Lock(0, 0, &data, 0);
    std::memcpy(data, idx.data(), idx.size() * 2);
    mesh.ib->Unlock();
    return mesh;
}

// A small UV sphere, like the ammo mesh: rings x segments quads.
Mesh MakeSphere(IDirect3DDevice9* device, DWORD fvf, int rings, int segments) {
    std::vector<Vertex> v;
    std::vector<std::uint16_t> idx;
    for (int r = 0; r <= rings; ++r) {
        const float phi = 3.14159265f * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float theta = 6.2831853f * static_cast<float>(s) / static_cast<float>(segments);
            const float x = std::sin(phi) * std::cos(theta), y = std::cos(phi),
                        z = std::sin(phi) * std::sin(theta);
            v.push_back({x, y, z, x, y, z, static_cast<float>(s) / static_cast<float>(segments),
                         static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<std::uint16_t>(r * (segments + 1) + s);
            const auto b = static_cast<std::uint16_t>(a + segments + 1);
            for (std::uint16_t i :
                 {a, static_cast<std::uint16_t>(a + 1), b, b, static_cast<std::uint16_t>(a + 1),
                  static_cast<std::uint16_t>(b + 1)})
                idx.push_back(i);
        }
    }
    return MakeMesh(device, fvf, v, idx);
}

// The ground: a unit quad in the xz plane facing up, clockwise seen from above.
Mesh MakeGround(IDirect3DDevice9* device, DWORD fvf) {
    const std::vector<Vertex> v = {{-1, 0, 1, 0, 1, 0, 0, 0},
                                   {1, 0, 1, 0, 1, 0, 1, 0},
                                   {-1, 0, -1, 0, 1, 0, 0, 1},
                                   {1, 0, -1, 0, 1, 0, 1, 1}};
    return MakeMesh(device, fvf, v, {0, 1, 3, 0, 3, 2});
}

// A 512 x 512 DXT1 sky with its full mip chain, as the game's ground texture is.
IDirect3DTexture9* MakeSky(IDirect3DDevice9* device) {
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(
            device->CreateTexture(512, 512, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->LockRect(level, &locked, nullptr, 0))) continue;
        const UINT blocks = std::max(1u, (512u >> level) / 4);
        for (UINT y = 0; y < blocks; ++y) {
            auto* row = static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch;
            for (UINT x = 0; x < blocks; ++x) {
                // Two blues that drift across the image, every texel picking one of four.
                const std::uint16_t c0 = static_cast<std::uint16_t>(0x001F | ((x * 2) & 0x3F) << 5);
                const std::uint16_t c1 = static_cast<std::uint16_t>(0x0010 | (y & 0x1F) << 11);
                const std::uint32_t bits = 0x1B1B1B1Bu * (1 + (x + y) % 3);
                std::memcpy(row + x * 8, &c0, 2);
                std::memcpy(row + x * 8 + 2, &c1, 2);
                std::memcpy(row + x * 8 + 4, &bits, 4);
            }
        }
        texture->UnlockRect(level);
    }
    return texture;
}

D3DMATRIX ScaleTranslate(float s, float x, float y, float z) {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = s;
    m._41 = x;
    m._42 = y;
    m._43 = z;
    m._44 = 1;
    return m;
}

// The game's fixed state: a perspective camera 150 above the field centre, one light.
void SetSceneState(IDirect3DDevice9* device) {
    const float yScale = 1.0f / std::tan(0.785f), xScale = yScale / 1.3333334f;
    D3DMATRIX p{};
    p._11 = xScale;
    p._22 = yScale;
    p._33 = 10000.0f / (10000.0f - 1.0f);
    p._34 = 1;
    p._43 = -p._33;
    device->SetTransform(D3DTS_PROJECTION, &p);
    // Looking straight down (+y to the eye), field +z up the screen.
    D3DMATRIX view{};
    view._11 = 1;
    view._23 = -1;
    view._32 = 1;
    view._41 = -400;
    view._42 = -400;
    view._43 = 150;
    view._44 = 1;
    device->SetTransform(D3DTS_VIEW, &view);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Specular = {0.6f, 0.6f, 0.6f, 0.6f};
    light.Ambient = {0.4f, 0.4f, 0.4f, 0.4f};
    light.Direction = {1, 0, 0};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

void DrawMesh(IDirect3DDevice9* device, const Mesh& mesh) {
    device->SetFVF(mesh.fvf);
    device->SetStreamSource(0, mesh.vb, 0, mesh.stride);
    device->SetIndices(mesh.ib);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh.vertices, 0, mesh.faces);
}

// Parts of the game's frame, to see what each costs.
enum Part : unsigned { kGround = 1, kAmmo = 2, kBird = 4, kAll = 7 };

struct Fixture {
    IDirect3DDevice9* device = nullptr;
    Mesh ammo, ground, bird;
    // Textured as the game is: the ground XYZ | TEX1 with the sky, the ammo with texture
    // coordinates and the sky still bound. Untextured: every mesh XYZ | NORMAL, no texture.
    bool textured = false;
    IDirect3DTexture9* sky = nullptr;
    float positions[512][2];

    bool Open(bool withTexture) {
        device = platform::gl::CreateOffscreenDevice(800, 600);
        if (!device) return false;
        textured = withTexture;
        const DWORD lit = D3DFVF_XYZ | D3DFVF_NORMAL;
        ammo = MakeSphere(device, textured ? lit | D3DFVF_TEX1 : lit, 6, 8);
        bird = MakeSphere(device, lit, 10, 12);
        ground = MakeGround(device, textured ? D3DFVF_XYZ | D3DFVF_TEX1 : lit);
        for (int i = 0; i < 512; ++i) {
            // Half flying across the whole field, half parked outside it, as the game has them.
            const bool parked = i >= 256;
            positions[i][0] = parked ? -700.0f : static_cast<float>((i * 337) % 800);
            positions[i][1] = parked ? -700.0f : static_cast<float>((i * 533) % 800);
        }
        SetSceneState(device);
        if (textured) {
            sky = MakeSky(device);
            if (!sky) return false;
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
        }
        return true;
    }

    void Close() {
        for (Mesh* m : {&ammo, &ground, &bird}) {
            if (m->vb) m->vb->Release();
            if (m->ib) m->ib->Release();
        }
        if (sky) sky->Release();
        if (device) device->Release();
    }

    void Frame(unsigned parts) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        D3DMATERIAL9 material{};
        material.Diffuse = {0.3f, 0.5f, 0.9f, 1};
        material.Ambient = {1, 1, 1, 1};
        material.Specular = {1, 1, 1, 1};
        material.Power = 5;
        D3DMATRIX world;
        if (parts & kGround) {
            world = ScaleTranslate(400, 400, 0, 400);
            world._22 = 1;
            device->SetTransform(D3DTS_WORLD, &world);
            device->SetMaterial(&material);
            device->SetTexture(0, sky);
            device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
            DrawMesh(device, ground);
        }
        if (parts & kAmmo) {
            D3DMATERIAL9 ammoMaterial{};
            ammoMaterial.Diffuse = {1, 0.2f, 0.1f, 1};
            ammoMaterial.Specular = {1, 1, 1, 1};
            for (const auto& p : positions) {
                world = ScaleTranslate(2, p[0], 0, p[1]);
                device->SetTransform(D3DTS_WORLD, &world);
                device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
                device->SetMaterial(&ammoMaterial);
                DrawMesh(device, ammo);
            }
        }
        if (parts & kBird) {
            world = ScaleTranslate(2, 407, 0, 407);
            device->SetTransform(D3DTS_WORLD, &world);
            device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
            device->SetTexture(0, nullptr);
            device->SetMaterial(&material);
            DrawMesh(device, bird);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void RunFrames(benchmark::State& state, unsigned parts, bool textured = false) {
    Fixture f;
    if (!f.Open(textured)) {
        state.SkipWithError("no offscreen OpenGL device");
        return;
    }
    for (int i = 0; i < 5; ++i) f.Frame(parts);  // warm up: uploads, shader compiles
    platform::gl::GlDevice* gl = platform::gl::AsGlDevice(f.device);
    const std::uint64_t before = gl->GlDrawCalls();
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) f.Frame(parts);
    const double frames = static_cast<double>(state.iterations());
    state.counters["gl_draws_per_frame"] = static_cast<double>(gl->GlDrawCalls() - before) / frames;
    // The rasterizer's worker threads included: what the frame costs the machine, not the caller.
    state.counters["all_threads_cpu_us"] = (ProcessCpuSeconds() - cpuBefore) * 1e6 / frames;
    // The last frame, to look at: VEERBIRD_BENCH_FRAME=path.png, VEERBIRD_BENCH_TEXTURED_FRAME.
    const char* path =
        std::getenv(textured ? "VEERBIRD_BENCH_TEXTURED_FRAME" : "VEERBIRD_BENCH_FRAME");
    if (path && parts == kAll) platform::gl::WriteBackBufferPng(f.device, path);
    f.Close();
}

void BM_EmptyFrame(benchmark::State& state) {
    RunFrames(state, 0);
}
void BM_GameFrame514Meshes(benchmark::State& state) {
    RunFrames(state, kAll);
}
// The game's frame taken apart.
void BM_GroundOnly(benchmark::State& state) {
    RunFrames(state, kGround);
}
void BM_AmmoOnly(benchmark::State& state) {
    RunFrames(state, kAmmo);
}
// The game's own formats and texture: a DXT1 sky on the ground and the ammo.
void BM_GameFrameTextured(benchmark::State& state) {
    RunFrames(state, kAll, true);
}
void BM_TexturedGroundOnly(benchmark::State& state) {
    RunFrames(state, kGround, true);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_GameFrame514Meshes)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_GroundOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AmmoOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_GameFrameTextured)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TexturedGroundOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Prints the ratio of the two frames once both have run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto empty = times_.find("BM_EmptyFrame/real_time");
        if (empty == times_.end() || empty->second <= 0) return;
        for (const char* name : {"BM_GameFrame514Meshes", "BM_GameFrameTextured"}) {
            const auto full = times_.find(std::string(name) + "/real_time");
            if (full != times_.end())
                std::printf("%s / empty frame: %.2f (goal: at most 2)\n", name,
                            full->second / empty->second);
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // No display needed: SDL's offscreen driver with Mesa.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
