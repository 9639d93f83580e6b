// The game's play frame on the offscreen device (its scene loaded from media/, ten seconds into
// play with both banks of ammo in flight: the ground, 512 ammo meshes, the bird and the time
// text) against an empty frame (clear and present). Prints both and their ratio; the parts of the
// frame alone show where its time goes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench/scene/play_scene.h"
#include "platform/gl/capture.h"
#include "platform/gl/gl_device.h"

namespace {

// Parts of the play frame, drawn as RenderFrame draws them.
enum Part : unsigned { kGround = 1, kAmmo = 2, kBird = 4, kTimeText = 8 };

// The parts alone, under the camera the last play frame set.
void PartsFrame(bench::PlayScene& scene, unsigned parts) {
    IDirect3DDevice9* device = scene.device();
    Game& game = scene.game();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    if (FAILED(device->BeginScene())) return;
    if (parts & kGround) game.DrawGround(device);
    // The ammo is drawn with whatever stage 0 holds, which in play is the ground's sky.
    if (parts & kAmmo) {
        device->SetTexture(0, game.groundTexture);
        game.DrawAmmo(device);
    }
    if (parts & kBird) game.DrawBird(device);
    if (parts & kTimeText) game.DrawTimeText();
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs frame once per iteration and adds the GL draws and all threads' CPU time per frame.
template <typename Frame>
void RunFrames(benchmark::State& state, bench::PlayScene& scene, Frame frame) {
    platform::gl::GlDevice* gl = platform::gl::AsGlDevice(scene.device());
    for (int i = 0; i < 5; ++i) frame();  // warm up: the part's uploads and programs
    const std::uint64_t before = gl->GlDrawCalls();
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["gl_draws_per_frame"] = static_cast<double>(gl->GlDrawCalls() - before) / frames;
    // The rasterizer's worker threads included: what the frame costs the machine, not the caller.
    state.counters["all_threads_cpu_us"] = (ProcessCpuSeconds() - cpuBefore) * 1e6 / frames;
}

void Register(const char* name, bench::PlayScene& scene, DWORD& clock, unsigned parts) {
    benchmark::RegisterBenchmark(name,
                                 [&scene, &clock, parts](benchmark::State& state) {
                                     if (parts == 0) {
                                         RunFrames(state, scene, [&] { scene.EmptyFrame(); });
                                     } else if (parts == (kGround | kAmmo | kBird | kTimeText)) {
                                         RunFrames(state, scene,
                                                   [&] { scene.PlayFrame(clock += 16); });
                                         // The last frame, to look at:
                                         // VEERBIRD_BENCH_FRAME=path.png.
                                         if (const char* path = std::getenv("VEERBIRD_BENCH_FRAME"))
                                             platform::gl::WriteBackBufferPng(scene.device(), path);
                                     } else {
                                         RunFrames(state, scene, [&] { PartsFrame(scene, parts); });
                                     }
                                 })
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
}

// Prints the ratio of the play frame to the empty one once both have run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto empty = times_.find("BM_EmptyFrame/real_time");
        const auto play = times_.find("BM_PlayFrame/real_time");
        if (empty == times_.end() || empty->second <= 0 || play == times_.end()) return;
        std::printf("BM_PlayFrame / empty frame: %.2f (goal: at most 2)\n",
                    play->second / empty->second);
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::PlayScene scene(VEERBIRD_MEDIA_DIR);
    if (!scene.ok()) {
        std::fprintf(stderr, "veerbird-bench-gl: %s\n", scene.error().c_str());
        return 2;
    }
    DWORD clock = 1000;
    // Warm up: programs, the ground's upload, the glyphs of every digit of the time text.
    for (int i = 0; i < 100; ++i) scene.PlayFrame(clock += 113);
    // Ten seconds of play, by which both banks have flown into the camera's view; the frames
    // measured then draw that moment again and again.
    for (int i = 0; i < 600; ++i) scene.GameFrame(clock += 16);
    Register("BM_EmptyFrame", scene, clock, 0);
    Register("BM_PlayFrame", scene, clock, kGround | kAmmo | kBird | kTimeText);
    Register("BM_GroundOnly", scene, clock, kGround);
    Register("BM_AmmoOnly", scene, clock, kAmmo);
    Register("BM_BirdOnly", scene, clock, kBird);
    Register("BM_TimeTextOnly", scene, clock, kTimeText);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
