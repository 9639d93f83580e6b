#include "bench/app/floor_comparison.h"

#include <vector>

#include "bench/app/frame_timing.h"
#include "bench/floor/floor_renderer.h"
#include "bench/floor/from_game.h"
#include "platform/gl/gl_device.h"

namespace bench {

namespace {

// Time, with the process's CPU seconds over the same span in *cpu.
template <typename Frame>
double TimeWithCpu(Frame frame, double* cpu) {
    const double before = ProcessCpuSeconds();
    const double seconds = TimeToLastPixel(frame);
    *cpu = ProcessCpuSeconds() - before;
    return seconds;
}

}  // namespace

FloorComparison CompareWithFloor(PlayScene& scene, DWORD& clock, int rounds,
                                 const std::string& scenePath) {
    FloorComparison result;
    platform::gl::GlDevice* gl = platform::gl::AsGlDevice(scene.device());
    const floor_bench::FloorAssets assets = floor_bench::AssetsFromGame(scene.game());
    floor_bench::FloorRenderer floor(assets, 800, 600);
    if (!floor.ok()) {
        result.error = floor.error();
        gl->MakeCurrent();
        return result;
    }
    // Play on until the view holds about 50 projectiles; the frames then draw that moment.
    floor_bench::FloorFrame frame;
    for (int i = 0; i < 4000; ++i) {
        gl->MakeCurrent();
        scene.GameFrame(clock += 16);
        frame = floor_bench::FrameFromGame(scene.game(), scene.device(), clock);
        result.ammoInView = floor.VisibleAmmo(frame);
        if (result.ammoInView >= 45 && result.ammoInView <= 60) break;
    }
    if (!floor_bench::SaveScene(scenePath, assets, frame))
        result.error = "cannot write the floor's scene to " + scenePath;

    std::vector<double> gameEmpty, floorEmpty, gamePlay, floorPlay, gameCpu, floorCpu;
    const int warmUp = 20;
    for (int i = 0; i < warmUp + rounds; ++i) {
        gl->MakeCurrent();
        const double g = TimeToLastPixel([&] { scene.EmptyFrame(); });
        floor.MakeCurrent();
        const double f = TimeToLastPixel([&] { floor.EmptyFrame(); });
        if (i < warmUp) continue;
        gameEmpty.push_back(g);
        floorEmpty.push_back(f);
    }
    for (int i = 0; i < warmUp + rounds; ++i) {
        gl->MakeCurrent();
        // The clock moves as in play, so the time text's glyphs change as there.
        double gCpu = 0, fCpu = 0;
        const double g = TimeWithCpu([&] { scene.PlayFrame(clock += 16); }, &gCpu);
        floor.MakeCurrent();
        const double f = TimeWithCpu([&] { floor.PlayFrame(frame); }, &fCpu);
        if (i < warmUp) continue;
        gamePlay.push_back(g);
        floorPlay.push_back(f);
        gameCpu.push_back(gCpu);
        floorCpu.push_back(fCpu);
    }
    gl->MakeCurrent();
    result.gameEmpty = Median(gameEmpty);
    result.floorEmpty = Median(floorEmpty);
    result.gamePlay = Median(gamePlay);
    result.floorPlay = Median(floorPlay);
    result.gamePlayCpu = Median(gameCpu);
    result.floorPlayCpu = Median(floorCpu);
    return result;
}

}  // namespace bench
