// The frame step with both banks in flight, and one wave.
#include <benchmark/benchmark.h>

#include "game/game.h"
#include "platform/win32/host.h"

namespace {

void BM_StepAllAmmoInFlight(benchmark::State& state) {
    win32host::SetFixedTime(1000);
    Game game;
    game.Reset(800, 800, 1.0f);
    game.LaunchWave();
    game.LaunchWave();
    game.state = Playing;
    game.bird.energy = 1 << 30;  // hits do not end the run
    game.bird.heading = Vec2{0.6f, 0.8f};
    // The wave test reads the fixed clock, which stays before the next wave is due.
    float now = 1000.0f;
    for (auto _ : state) {
        now += 16.0f;
        benchmark::DoNotOptimize(game.Step(now));
        // Keep the projectiles near the field, so the run measures typical positions.
        if (now > 20000.0f) {
            state.PauseTiming();
            game.LaunchWave();
            game.LaunchWave();
            now = 1000.0f;
            game.lastStepTime = now - 16.0f;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(game.ammo.data());
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_StepAllAmmoInFlight);

void BM_LaunchWave(benchmark::State& state) {
    win32host::SetFixedTime(1000);
    Game game;
    game.Reset(800, 800, 1.0f);
    for (auto _ : state) {
        game.LaunchWave();
        benchmark::DoNotOptimize(game.ammo.data());
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_LaunchWave);

}  // namespace
