#include "bench/app/recording_cost.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/instrument/allocation_counter.h"
#include "platform/io/journal_recorder.h"
#include "platform/win32/host.h"
#include "render/render_frame.h"
#include "tools/sim/game_events.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// One whole frame as the framework runs it, with the recorder's calls where it makes them.
void Frame(PlayScene& scene, DWORD ms, long number, platform::io::JournalRecorder* recorder,
           sim::GameEvents& events) {
    Game& game = scene.game();
    win32host::SetFixedTime(ms);
    if (recorder) recorder->Move(number);
    game.Update();
    game.Steer();
    if (recorder) recorder->Moved(events.Moved(game));
    if (recorder) recorder->Render();
    RenderFrame(scene.device(), game, scene.camera());
    scene.device()->Present(nullptr, nullptr, nullptr, nullptr);
    if (recorder) recorder->EndFrame();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

RecordingCost MeasureRecordingCost(PlayScene& scene, DWORD& clock, int pairs) {
    RecordingCost cost;
    if (!scene.ok()) {
        cost.error = scene.error();
        return cost;
    }
    platform::io::JournalRecorder recorder(platform::io::JournalRecorder::Keep::kGames,
                                           "Veerbird bench");
    sim::GameEvents events;
    events.Fresh();
    // A game just started, so that its frames are kept as the default keeps a player's.
    platform::io::GameNews started;
    started.started = started.clean = true;
    recorder.Move(0);
    recorder.Moved(started);
    recorder.EndFrame();

    std::vector<double> without, with;
    long number = 1;
    const long allocationsBefore = instrument::AllocationCount();
    long allocationsWithout = 0;
    for (int i = 0; i < pairs; ++i) {
        // Which of the pair goes first alternates, so that neither always follows the other.
        for (int half = 0; half < 2; ++half) {
            const bool recording = (half == 0) == (i % 2 == 0);
            if (recording) recorder.Attach();
            const long before = instrument::AllocationCount();
            const Clock::time_point start = Clock::now();
            Frame(scene, clock += 16, number++, recording ? &recorder : nullptr, events);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (recording) {
                recorder.Detach();
                with.push_back(seconds);
            } else {
                without.push_back(seconds);
                allocationsWithout += instrument::AllocationCount() - before;
            }
        }
    }
    cost.allocations = instrument::AllocationCount() - allocationsBefore - allocationsWithout;
    cost.frames = pairs;
    cost.frameWithout = Median(without);
    cost.frameWith = Median(with);
    cost.bytesPerFrame = static_cast<double>(recorder.KeptBytes()) / pairs;

    // The recorder's own calls for a play frame: its phases and the answers of one (the clock
    // three times, four keys, the clock of the time text), many times over.
    constexpr int kRounds = 100000;
    platform::io::JournalRecorder alone(platform::io::JournalRecorder::Keep::kGames,
                                        "Veerbird bench");
    alone.Move(0);
    alone.Moved(started);
    alone.EndFrame();
    const platform::io::GameNews none;
    DWORD ms = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        alone.Move(i);
        alone.ClockAnswered(ms += 16);
        alone.ClockAnswered(ms);
        alone.ClockAnswered(ms);
        for (int vk : {0x25, 0x27, 0x26, 0x28}) alone.KeyAnswered(vk, false);
        alone.Moved(none);
        alone.Render();
        alone.ClockAnswered(ms);
        alone.EndFrame();
    }
    cost.recorderWork = std::chrono::duration<double>(Clock::now() - start).count() / kRounds;
    return cost;
}

}  // namespace bench
