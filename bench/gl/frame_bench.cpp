// A frame as the game draws it (ground, 512 ammo meshes, the bird: one indexed draw each, with
// world matrix, fill mode and material set around every draw) against an empty frame (clear and
// present), on the offscreen device. Prints both and their ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gl/capture.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/offscreen.h"

namespace {

struct Vertex {
    float x, y, z, nx, ny, nz;
};

// A small UV sphere, like the ammo mesh: rings x segments quads.
struct Sphere {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    UINT vertices = 0;
    UINT faces = 0;
};

Sphere MakeSphere(IDirect3DDevice9* device, int rings, int segments) {
    std::vector<Vertex> v;
    std::vector<std::uint16_t> idx;
    for (int r = 0; r <= rings; ++r) {
        const float phi = 3.14159265f * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float theta = 6.2831853f * static_cast<float>(s) / static_cast<float>(segments);
            const float x = std::sin(phi) * std::cos(theta), y = std::cos(phi),
                        z = std::sin(phi) * std::sin(theta);
            v.push_back({x, y, z, x, y, z});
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
    Sphere sphere;
    sphere.vertices = static_cast<UINT>(v.size());
    sphere.faces = static_cast<UINT>(idx.size() / 3);
    device->CreateVertexBuffer(static_cast<UINT>(v.size() * sizeof v[0]), 0,
                               D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_MANAGED, &sphere.vb, nullptr);
    device->CreateIndexBuffer(static_cast<UINT>(idx.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                              &sphere.ib, nullptr);
    void* data = nullptr;
    sphere.vb->Lock(0, 0, &data, 0);
    std::memcpy(data, v.data(), v.size() * sizeof v[0]);
    sphere.vb->Unlock();
    sphere.ib->Lock(0, 0, &data, 0);
    std::memcpy(data, idx.data(), idx.size() * 2);
    sphere.ib->Unlock();
    return sphere;
}

// The ground: a unit quad in the xz plane facing up, clockwise seen from above.
Sphere MakeGround(IDirect3DDevice9* device) {
    const Vertex v[4] = {
        {-1, 0, 1, 0, 1, 0}, {1, 0, 1, 0, 1, 0}, {-1, 0, -1, 0, 1, 0}, {1, 0, -1, 0, 1, 0}};
    const std::uint16_t idx[6] = {0, 1, 3, 0, 3, 2};
    Sphere ground;
    ground.vertices = 4;
    ground.faces = 2;
    device->CreateVertexBuffer(sizeof v, 0, D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_MANAGED, &ground.vb,
                               nullptr);
    device->CreateIndexBuffer(sizeof idx, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ground.ib, nullptr);
    void* data = nullptr;
    ground.vb->Lock(0, 0, &data, 0);
    std::memcpy(data, v, sizeof v);
    ground.vb->Unlock();
    ground.ib->Lock(0, 0, &data, 0);
    std::memcpy(data, idx, sizeof idx);
    ground.ib->Unlock();
    return ground;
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

void DrawMesh(IDirect3DDevice9* device, const Sphere& mesh) {
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device->SetStreamSource(0, mesh.vb, 0, sizeof(Vertex));
    device->SetIndices(mesh.ib);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh.vertices, 0, mesh.faces);
}

struct Fixture {
    IDirect3DDevice9* device = nullptr;
    Sphere ammo, ground, bird;
    float positions[512][2];

    bool Open() {
        device = platform::gl::CreateOffscreenDevice(800, 600);
        if (!device) return false;
        ammo = MakeSphere(device, 6, 8);
        bird = MakeSphere(device, 10, 12);
        ground = MakeGround(device);
        for (int i = 0; i < 512; ++i) {
            // Half flying across the whole field, half parked outside it, as the game has them.
            const bool parked = i >= 256;
            positions[i][0] = parked ? -700.0f : static_cast<float>((i * 337) % 800);
            positions[i][1] = parked ? -700.0f : static_cast<float>((i * 533) % 800);
        }
        SetSceneState(device);
        return true;
    }

    void Close() {
        for (Sphere* s : {&ammo, &ground, &bird}) {
            if (s->vb) s->vb->Release();
            if (s->ib) s->ib->Release();
        }
        if (device) device->Release();
    }

    void Frame(bool full) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        if (full) {
            D3DMATERIAL9 material{};
            material.Diffuse = {0.3f, 0.5f, 0.9f, 1};
            material.Ambient = {1, 1, 1, 1};
            material.Specular = {1, 1, 1, 1};
            material.Power = 5;
            D3DMATRIX world = ScaleTranslate(400, 400, 0, 400);
            world._22 = 1;
            device->SetTransform(D3DTS_WORLD, &world);
            device->SetMaterial(&material);
            device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
            DrawMesh(device, ground);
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

void RunFrames(benchmark::State& state, bool full) {
    Fixture f;
    if (!f.Open()) {
        state.SkipWithError("no offscreen OpenGL device");
        return;
    }
    for (int i = 0; i < 5; ++i) f.Frame(full);  // warm up: uploads, shader compiles
    platform::gl::GlDevice* gl = platform::gl::AsGlDevice(f.device);
    const std::uint64_t before = gl->GlDrawCalls();
    for (auto _ : state) f.Frame(full);
    state.counters["gl_draws_per_frame"] =
        static_cast<double>(gl->GlDrawCalls() - before) / static_cast<double>(state.iterations());
    // The last frame, to look at: VEERBIRD_BENCH_FRAME=path.png.
    if (const char* path = std::getenv("VEERBIRD_BENCH_FRAME"); path && full)
        platform::gl::WriteBackBufferPng(f.device, path);
    f.Close();
}

void BM_EmptyFrame(benchmark::State& state) {
    RunFrames(state, false);
}
void BM_GameFrame514Meshes(benchmark::State& state) {
    RunFrames(state, true);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_GameFrame514Meshes)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
        const auto full = times_.find("BM_GameFrame514Meshes/real_time");
        if (empty != times_.end() && full != times_.end() && empty->second > 0)
            std::printf("game frame / empty frame: %.2f (goal: at most 2)\n",
                        full->second / empty->second);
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
