// The frame step with both banks in flight, and one wave.
#include <benchmark/benchmark.h>

#include "game/game.h"
#include "platform/win32/host.h"

namespace {

void BM_Step(benchmark::State& state) {
    win32host::SetFixedTime(1000);
    Game game;
    game.Reset(800, 800, 1.0f);
    game.LaunchWave();
    game.LaunchWave();
    game.state = Playing;
    game.bird.energy = 1 << 30;  // hits do not end the run
    game.bird.heading = Vec2{0.6f, 0.8f};
    // The fixed clock stays before the next wave, so the step never launches one.
    float now = 1000.0f;
    for (auto _ : state) {
        now += 16.0f;
        benchmark::DoNotOptimize(game.Step(now));
        // Bring the projectiles back before they have all left the field.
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
    state.SetItemsProcessed(state.iterations() * 2 * Game::kAmmoPerWave);
}
BENCHMARK(BM_Step);

void BM_LaunchWave(benchmark::State& state) {
    win32host::SetFixedTime(1000);
    Game game;
    game.Reset(800, 800, 1.0f);
    for (auto _ : state) {
        game.LaunchWave();
        benchmark::DoNotOptimize(game.ammo.data());
    }
    state.SetItemsProcessed(state.iterations() * Game::kAmmoPerWave);
}
BENCHMARK(BM_LaunchWave);

}  // namespace
