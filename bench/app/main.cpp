// veerbird-bench: the game's figures in one run. Google Benchmark times the frame step, a wave
// and the two frames; then the built game runs as a child for start-up and peak memory, and a
// counter of operator new measures the allocations of a steady play frame. The empty frame, the
// play frame and start-up are also set beside the floor's (bench/floor), as ratios.
//
//   veerbird-bench [--quick] [--game=PATH] [--floor=PATH] [--benchmark_...]
//
// --quick runs everything briefly (for CI); --game names the veerbird executable to run, --floor
// the floor's start-up program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/app/floor_comparison.h"
#include "bench/app/largest_meshes.h"
#include "bench/app/program_runs.h"
#include "bench/app/recording_cost.h"
#include "bench/app/screen_costs.h"
#include "bench/scene/play_scene.h"
#include "platform/instrument/allocation_counter.h"
#include "tools/xserver/x_server.h"

namespace {

struct Options {
    bool quick = false;
    std::string game = VEERBIRD_GAME_PATH;
    std::string floor = VEERBIRD_FLOOR_PATH;
    std::vector<char*> benchmarkArgs;  // what Google Benchmark gets
};

// Keeps each benchmark's real time per iteration, in seconds, besides printing it.
class Collector : public benchmark::ConsoleReporter {
  public:
    explicit Collector(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            seconds[run.benchmark_name()] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    // The time of name, or a negative number when it did not run.
    double Of(const std::string& name) const {
        auto it = seconds.find(name);
        return it == seconds.end() ? -1.0 : it->second;
    }

  private:
    std::map<std::string, double> seconds;
};

std::string CpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos)
                return line.substr(line.find_first_not_of(' ', colon + 1));
        }
    }
    return "unknown";
}

void PrintTime(const char* label, double seconds) {
    if (seconds < 0) {
        std::printf("%-34s not measured\n", label);
    } else if (seconds < 1e-3) {
        std::printf("%-34s %.1f us\n", label, seconds * 1e6);
    } else {
        std::printf("%-34s %.2f ms\n", label, seconds * 1e3);
    }
}

struct StartUps {
    double game = -1, floor = -1;  // median wall seconds to the first presented frame
};

// Runs of the game and of the floor's program in turn, each up to its first presented frame.
StartUps MeasureStartUps(const Options& options, const std::string& floorScene, int runs) {
    std::vector<double> game, floor;
    for (int i = 0; i < runs; ++i) {
        const bench::ChildRun run =
            bench::RunProgram(options.game, VEERBIRD_MEDIA_DIR,
                              {"-headless", "-noerrormsgboxes", "-quitafterframe:1"});
        if (!run.started || (run.exitCode != 0 && run.exitCode != 10)) {
            std::fprintf(stderr, "veerbird-bench: start-up run ended with %d:\n%s", run.exitCode,
                         run.output.c_str());
            return {};
        }
        game.push_back(run.wallSeconds);
        if (floorScene.empty()) continue;
        const bench::ChildRun floorRun =
            bench::RunProgram(options.floor, VEERBIRD_MEDIA_DIR, {floorScene});
        if (floorRun.started && floorRun.exitCode == 0) {
            floor.push_back(floorRun.wallSeconds);
        } else if (i == 0) {
            std::fprintf(stderr, "veerbird-bench: the floor's start-up ended with %d:\n%s",
                         floorRun.exitCode, floorRun.output.c_str());
        }
    }
    StartUps result;
    std::sort(game.begin(), game.end());
    std::sort(floor.begin(), floor.end());
    result.game = game[game.size() / 2];
    if (!floor.empty()) result.floor = floor[floor.size() / 2];
    return result;
}

// A figure of the game beside the floor's, their ratio and its goal; a missed goal is printed,
// never failed on.
void PrintBesideFloor(const char* label, double game, double floor, double goal) {
    if (game <= 0 || floor <= 0) {
        std::printf("%-34s not measured\n", label);
        return;
    }
    const double ratio = game / floor;
    std::printf("%-34s %8.1f us %8.1f us %6.2fx  at most %.2fx: %s\n", label, game * 1e6,
                floor * 1e6, ratio, goal, ratio <= goal ? "met" : "missed");
}

void PrintCpuBesideFloor(const char* label, double game, double floor) {
    if (game <= 0 || floor <= 0) {
        std::printf("%-34s not measured\n", label);
        return;
    }
    std::printf("%-34s %8.1f us %8.1f us %6.2fx  at 60 Hz: %.0f%% and %.0f%% of a core\n", label,
                game * 1e6, floor * 1e6, game / floor, game * 60 * 100, floor * 60 * 100);
}

// The replay journal's recording beside none, on the same frames.
void PrintRecordingCost(const bench::RecordingCost& r) {
    if (!r.error.empty() || r.frameWithout <= 0) {
        std::printf("%-34s not measured\n", "Play frame, recording");
        return;
    }
    const double ratio = r.frameWith / r.frameWithout;
    std::printf("%-34s %8.1f us %8.1f us %6.3fx  at most 1.02x: %s\n",
                "Play frame, recording / not", r.frameWith * 1e6, r.frameWithout * 1e6, ratio,
                ratio <= 1.02 ? "met" : "missed");
    std::printf("%-34s %.2f us a frame, %.4fx of the frame; %.1f bytes of journal a frame\n",
                "Recording's own work", r.recorderWork * 1e6, 1.0 + r.recorderWork / r.frameWithout,
                r.bytesPerFrame);
    std::printf("%-34s %ld in %ld frames (the journal's text growing)\n", "Allocations, recording",
                r.allocations, r.frames);
}

// The screen the full-screen figures are taken on.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1200;

struct ScreenFigures {
    std::string error;  // empty when measured
    bench::ScreenCost window, fullScreen;
};

// The title screen beside play, in the game's window and full screen, on an X server of the
// bench's own: the player's view of what a static screen costs.
ScreenFigures MeasureScreens(const Options& options) {
    ScreenFigures figures;
    if (!xserver::XvfbInstalled()) {
        figures.error = "Xvfb is not installed (apt-get install xvfb)";
        return figures;
    }
    xserver::XServer server;
    if (!server.Start(kScreenWidth, kScreenHeight, false, &figures.error)) return figures;
    bench::ScreenRuns runs;
    runs.game = options.game;
    runs.mediaDir = VEERBIRD_MEDIA_DIR;
    runs.demoKeys = VEERBIRD_DEMO_KEYS;
    runs.frames = options.quick ? 120 : 600;
    runs.repeats = options.quick ? 1 : 3;
    figures.window = bench::MeasureScreenCost(runs, server.Display(), false);
    figures.fullScreen = bench::MeasureScreenCost(runs, server.Display(), true);
    return figures;
}

// Goals: a static title frame at most a tenth of a play frame, and at most a tenth of a core at
// 60 Hz.
void PrintScreen(const char* label, const bench::ScreenCost& cost) {
    if (!cost.error.empty() || cost.titleCpu < 0 || cost.playCpu <= 0) {
        std::printf("%-34s not measured%s%s\n", label, cost.error.empty() ? "" : ": ",
                    cost.error.c_str());
        return;
    }
    const double ratio = cost.titleCpu / cost.playCpu;
    const double core = cost.titleCpu * 60 * 100;
    std::printf(
        "%-34s %8.2f ms %8.2f ms %6.3fx  at most 0.10x: %s; title at 60 Hz %.1f%% of a "
        "core (at most 10%%): %s; %.0f title frames a second\n",
        label, cost.titleCpu * 1e3, cost.playCpu * 1e3, ratio, ratio <= 0.1 ? "met" : "missed",
        core, core <= 10 ? "met" : "missed", cost.titleFrames);
}

bool ParseOptions(int argc, char** argv, Options& options) {
    options.benchmarkArgs.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            options.quick = true;
        } else if (std::strncmp(argv[i], "--game=", 7) == 0) {
            options.game = argv[i] + 7;
        } else if (std::strncmp(argv[i], "--floor=", 8) == 0) {
            options.floor = argv[i] + 8;
        } else if (std::strncmp(argv[i], "--benchmark_", 12) == 0) {
            options.benchmarkArgs.push_back(argv[i]);
        } else {
            std::fprintf(stderr, "veerbird-bench: unknown option %s\n", argv[i]);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: veerbird-bench [--quick] [--game=PATH] [--floor=PATH] [--benchmark_...]\n");
        return 1;
    }
    char quickTime[] = "--benchmark_min_time=0.02";
    if (options.quick) options.benchmarkArgs.insert(options.benchmarkArgs.begin() + 1, quickTime);
    int benchmarkArgc = static_cast<int>(options.benchmarkArgs.size());
    benchmark::Initialize(&benchmarkArgc, options.benchmarkArgs.data());

    auto scene = std::make_unique<bench::PlayScene>(VEERBIRD_MEDIA_DIR);
    std::string renderer = scene->Renderer();
    DWORD clock = 1000;
    if (scene->ok()) {
        // Warm up: shaders, the glyphs of every digit of the time text.
        for (int i = 0; i < 100; ++i) scene->PlayFrame(clock += 113);
        benchmark::RegisterBenchmark("BM_EmptyFrame", [&](benchmark::State& state) {
            for (auto _ : state) scene->EmptyFrame();
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_PlayFrame", [&](benchmark::State& state) {
            for (auto _ : state) scene->PlayFrame(clock += 16);
        })->Unit(benchmark::kMicrosecond);
    } else {
        std::fprintf(stderr, "veerbird-bench: frames not measured: %s\n", scene->error().c_str());
    }

    Collector collector(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&collector);

    char floorScene[] = "/tmp/veerbird-floor-XXXXXX";
    const int floorSceneFile = mkstemp(floorScene);
    if (floorSceneFile >= 0) close(floorSceneFile);
    bench::FloorComparison floor;
    floor.error = floorSceneFile < 0 ? "no temporary file for the floor's scene" : "no scene";
    if (scene->ok() && floorSceneFile >= 0)
        floor = bench::CompareWithFloor(*scene, clock, options.quick ? 100 : 1000, floorScene);
    if (!floor.error.empty())
        std::fprintf(stderr, "veerbird-bench: the floor: %s\n", floor.error.c_str());
    // In the state the floor's frames were drawn in, so its projectiles in view are the same.
    bench::LargestMeshes largest;
    largest.error = "no scene";
    if (scene->ok()) {
        largest = bench::CompareLargestMeshes(*scene, clock, options.quick ? 30 : 200,
                                              VEERBIRD_MEDIA_DIR);
    }
    if (!largest.error.empty())
        std::fprintf(stderr, "veerbird-bench: the largest meshes: %s\n", largest.error.c_str());

    // Allocations of whole frames once warm; waves come and go as in play.
    const int countedFrames = options.quick ? 100 : 400;
    long allocations = -1;
    if (scene->ok()) {
        for (int i = 0; i < 60; ++i) scene->GameFrame(clock += 16);
        const long before = instrument::AllocationCount();
        for (int i = 0; i < countedFrames; ++i) scene->GameFrame(clock += 16);
        allocations = instrument::AllocationCount() - before;
    }
    const bench::RecordingCost recording =
        bench::MeasureRecordingCost(*scene, clock, options.quick ? 150 : 1000);
    scene.reset();

    const int startUpRuns = options.quick ? 1 : 5;
    const StartUps startUps =
        MeasureStartUps(options, floor.error.empty() ? floorScene : "", startUpRuns);
    if (floorSceneFile >= 0) unlink(floorScene);
    const double startUp = startUps.game;

    const int gameFrames = options.quick ? 600 : 3750;
    const std::string quitAfter = "-quitafterframe:" + std::to_string(gameFrames);
    const std::string keys = std::string("-keys:") + VEERBIRD_DEMO_KEYS;
    const bench::ChildRun game = bench::RunProgram(
        options.game, VEERBIRD_MEDIA_DIR,
        {"-headless", "-noerrormsgboxes", "-constantframetime:0.016", quitAfter, keys});
    const bool gameOk = game.started && (game.exitCode == 0 || game.exitCode == 10);
    if (!gameOk) {
        std::fprintf(stderr, "veerbird-bench: the headless game ended with %d:\n%s", game.exitCode,
                     game.output.c_str());
    }

    const ScreenFigures screens = MeasureScreens(options);
    if (!screens.error.empty())
        std::fprintf(stderr, "veerbird-bench: screens not measured: %s\n", screens.error.c_str());

    const double empty = collector.Of("BM_EmptyFrame");
    const double play = collector.Of("BM_PlayFrame");
    std::printf("\nVeerbird figures%s\n", options.quick ? " (quick run: rough)" : "");
    std::printf("%-34s %ld x %s\n", "Machine", sysconf(_SC_NPROCESSORS_ONLN), CpuModel().c_str());
    std::printf("%-34s %s\n", "Renderer", renderer.c_str());
    PrintTime("Step, 512 records in flight", collector.Of("BM_StepAllAmmoInFlight"));
    PrintTime("LaunchWave", collector.Of("BM_LaunchWave"));
    PrintTime("Empty frame", empty);
    PrintTime("Play frame", play);
    if (empty > 0 && play > 0) std::printf("%-34s %.2f\n", "Play / empty frame", play / empty);
    char label[64];
    std::snprintf(label, sizeof label, "Start-up to first frame (%d run%s)", startUpRuns,
                  startUpRuns == 1 ? "" : "s");
    PrintTime(label, startUp);
    if (gameOk) {
        std::snprintf(label, sizeof label, "Peak resident, %d-frame game", gameFrames);
        std::printf("%-34s %.1f MiB (ran %.2f s, CPU %.2f s)\n", label,
                    game.maxResidentKiB / 1024.0, game.wallSeconds, game.cpuSeconds);
    } else {
        std::printf("%-34s not measured\n", "Peak resident");
    }
    if (allocations >= 0) {
        std::snprintf(label, sizeof label, "Allocations per frame (%d)", countedFrames);
        std::printf("%-34s %.3f (%ld in all)\n", label,
                    static_cast<double>(allocations) / countedFrames, allocations);
    } else {
        std::printf("%-34s not measured\n", "Allocations per frame");
    }
    PrintRecordingCost(recording);
    std::printf("\n%-34s %11s %11s %7s\n", "Beside the floor (same state)", "game", "floor",
                "ratio");
    PrintBesideFloor("Empty frame, interleaved", floor.gameEmpty, floor.floorEmpty, 1.3);
    std::snprintf(label, sizeof label, "Play frame, %d ammo in view", floor.ammoInView);
    PrintBesideFloor(label, floor.gamePlay, floor.floorPlay, 1.15);
    PrintBesideFloor("Start-up to first frame", startUps.game, startUps.floor, 1.3);
    // A quarter of a core at 60 Hz leaves 4.2 ms of CPU for a frame, rasterizing included.
    PrintCpuBesideFloor("CPU per play frame, all threads", floor.gamePlayCpu, floor.floorPlayCpu);
    std::printf("\n%-34s %11s %11s %7s\n", "CPU per frame on Xvfb, all threads", "title", "play",
                "ratio");
    if (screens.error.empty()) {
        PrintScreen("800 x 600 window", screens.window);
        char screenLabel[64];
        std::snprintf(screenLabel, sizeof screenLabel, "Full screen, %d x %d", kScreenWidth,
                      kScreenHeight);
        PrintScreen(screenLabel, screens.fullScreen);
    } else {
        std::printf("%-34s not measured\n", "Title beside play");
    }
    std::printf("\n%-34s %11s %11s %7s\n", "Largest meshes allowed (same state)", "largest", "own",
                "ratio");
    std::snprintf(label, sizeof label, "Play, ammo %u, bird %u in %u", largest.ammoTriangles,
                  largest.birdTriangles, largest.birdSubsets);
    PrintBesideFloor(label, largest.largest, largest.own, 10.0);
    benchmark::Shutdown();
    return scene == nullptr && startUp >= 0 && gameOk ? 0 : 2;
}
