#include "platform/framework/frame_step.h"

#include <cmath>

#include "platform/framework/captures.h"
#include "platform/framework/device_lifecycle.h"
#include "platform/framework/errors.h"
#include "platform/framework/framework_state.h"
#include "platform/framework/window_messages.h"
#include "platform/win32/host.h"

namespace platform::framework {

namespace {

// Present's answer when the driver is gone for good.
constexpr HRESULT kDeviceRemoved = MakeHResult(0x88760870u);
// Passes while minimised still move the game, but need not spin the processor.
constexpr double kMinimisedRest = 0.010;
constexpr double kLostDeviceRest = 0.050;

DWORD FixedTimeForFrame(long frame) {
    const double seconds = *Instance().setup.options.constantFrameTime;
    return static_cast<DWORD>(std::llround((frame + 1) * seconds * 1000.0));
}

void AdvanceClock() {
    Framework& f = Instance();
    double step = 0.0;
    if (f.setup.options.constantFrameTime) {
        step = *f.setup.options.constantFrameTime;
    } else {
        const double now = PlatformBackend().Seconds();
        step = now - f.loop.lastTick;
        f.loop.lastTick = now;
    }
    const bool paused = f.loop.timePauses > 0 || f.loop.userTimePause;
    f.loop.elapsed = paused ? 0.0f : static_cast<float>(step);
    if (!paused) f.loop.time += step;
}

void CountFrameForStats() {
    LoopState& loop = Instance().loop;
    ++loop.statsFrames;
    const double now = PlatformBackend().Seconds();
    const double seconds = now - loop.statsStart;
    if (seconds < 1.0) return;
    loop.fps = static_cast<double>(loop.statsFrames) / seconds;
    loop.statsFrames = 0;
    loop.statsStart = now;
}

// The messages waiting now, until one of them ends the run.
void DispatchMessages() {
    Framework& f = Instance();
    WindowMessage m{};
    while (!f.loop.quitting && PlatformBackend().PollMessage(&m))
        SendWindowMessage(m.message, m.wParam, m.lParam);
}

FrameStep Frame() {
    Framework& f = Instance();
    if (f.device.lost && !RecoverLostDevice())
        return {!f.loop.quitting, f.loop.quitting ? 0.0 : kLostDeviceRest};
    AdvanceClock();
    const long frame = f.loop.frameMoves;
    f.loop.currentFrame = frame;
    if (f.setup.options.constantFrameTime) win32host::SetFixedTime(FixedTimeForFrame(frame));
    const auto& move = f.callbacks.frameMove;
    if (move.function) move.function(f.loop.time, f.loop.elapsed, move.context);
    ++f.loop.frameMoves;
    if (f.loop.quitting) return {false, 0.0};
    bool drawn = false;
    if (f.device.device && !f.device.lost && !f.loop.minimised && f.loop.renderingPauses == 0) {
        drawn = RenderAndPresent();
        CountFrameForStats();
    }
    CaptureFrame(frame, drawn);
    // The run's own end: no program may keep it open.
    const long last = f.setup.options.quitAfterFrame;
    if (last > 0 && f.loop.frameMoves >= last) CloseWindow();
    if (f.loop.quitting) return {false, 0.0};
    return {true, f.loop.minimised ? kMinimisedRest : 0.0};
}

}  // namespace

bool RenderAndPresent() {
    Framework& f = Instance();
    Backend& backend = PlatformBackend();
    const auto& render = f.callbacks.frameRender;
    if (render.function)
        render.function(f.device.device, f.loop.time, f.loop.elapsed, render.context);
    const double delay = f.loop.pacer.DelayBeforePresent(backend.Seconds());
    if (delay > 0.0) backend.WaitBeforePresent(delay);
    const HRESULT hr = backend.PresentFrame(f.device.device);
    if (backend.PresentedAgain()) {
        const double wait = f.loop.pacer.PresentedAgain(backend.Seconds());
        if (wait > 0.0) backend.WaitBeforePresent(wait);
    } else {
        f.loop.pacer.Presented(backend.Seconds());
    }
    if (hr == D3DERR_DEVICELOST) {
        f.device.lost = true;
        return false;
    }
    if (hr == kDeviceRemoved) {
        Fail(DXUT_EXIT_DEVICE_REMOVED, DXUTERR_DEVICEREMOVED,
             "The graphics device was removed or its driver was reset.");
        return false;
    }
    return SUCCEEDED(hr);
}

FrameStep RunFrameStep() {
    Framework& f = Instance();
    if (f.loop.quitting || !f.device.device) return {false, 0.0};
    DispatchMessages();
    if (f.loop.quitting) return {false, 0.0};
    return Frame();
}

}  // namespace platform::framework
