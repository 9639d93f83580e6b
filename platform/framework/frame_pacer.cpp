#include "platform/framework/frame_pacer.h"

namespace platform::framework {

void FramePacer::Start(bool vsync, bool intervalRefused, double period) {
    *this = FramePacer{};
    vsync_ = vsync;
    pacing_ = vsync && intervalRefused;
    if (period > 0.0) period_ = period;
}

double FramePacer::DelayBeforePresent(double now) {
    if (!pacing_) return 0.0;
    // The first present goes at once; one more than a period late starts the schedule again
    // rather than rushing frames out to catch up.
    if (due_ < 0.0 || now > due_ + period_) {
        due_ = now;
        return 0.0;
    }
    return now < due_ ? due_ - now : 0.0;
}

void FramePacer::Presented(double now) {
    if (!vsync_) return;
    lastPresent_ = now;
    if (pacing_) {
        // From the due time, not from now, so sleeping late does not add up over frames.
        due_ = (due_ < 0.0 ? now : due_) + period_;
        return;
    }
    if (probeStart_ < 0.0) {
        probeStart_ = now;
        probed_ = 0;
        return;
    }
    if (++probed_ < kProbePresents) return;
    if (now - probeStart_ < kBlockingShare * kProbePresents * period_) {
        pacing_ = true;
        due_ = now + period_;
        return;
    }
    // These swaps waited, or the frames were slow anyway: look again at the next ones.
    probeStart_ = now;
    probed_ = 0;
}

double FramePacer::PresentedAgain(double now) {
    if (!vsync_) return 0.0;
    if (pacing_) {
        // DelayBeforePresent held it to the display's rate already.
        Presented(now);
        return 0.0;
    }
    // Not counted by the probe: it says nothing of how the driver's swaps wait.
    const double wait = lastPresent_ < 0.0 ? 0.0 : lastPresent_ + period_ - now;
    if (wait <= 0.0 || wait > period_) {
        lastPresent_ = now;
        return 0.0;
    }
    lastPresent_ = now + wait;
    return wait;
}

double RefreshPeriod(int refreshRateHz) {
    return 1.0 / (refreshRateHz > 0 ? refreshRateHz : 60);
}

}  // namespace platform::framework
