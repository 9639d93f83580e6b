// Frame pacing for drivers that ignore the swap interval (Mesa's software rasterizer under a
// virtual X server, SDL's offscreen driver): with vsync asked for, presents are held to the
// display's rate by sleeping until each frame is due. Pure logic on a caller's clock, so the
// framework feeds it real time and the tests a fake one.
#pragma once

namespace platform::framework {

class FramePacer {
  public:
    // Presents measured before deciding that swaps do not wait for the display.
    static constexpr int kProbePresents = 30;
    // Swaps are taken to block when the probed presents took at least this share of the
    // display's time for them; a driver that honours vsync never averages much less than 1.
    static constexpr double kBlockingShare = 0.75;

    // Begins again for a new or reset device. vsync: the program asked for presents at the
    // display's rate. intervalRefused: the driver said it cannot do that, so pacing starts at
    // once instead of after a probe. period: seconds per display refresh (> 0).
    void Start(bool vsync, bool intervalRefused, double period);

    // Seconds to sleep before presenting at time now; 0 when the present is due or late, or
    // when the driver paces the swaps itself.
    double DelayBeforePresent(double now);
    // Records a present that returned at time now.
    void Presented(double now);
    // Records a present at time now that showed the last frame again and so returned at once,
    // where a drawn frame's swap waits for the display: the seconds to wait for it to take its
    // refresh all the same (0 when pacing here, or without vsync).
    double PresentedAgain(double now);

    // True once presents are held to the display's rate here rather than by the driver.
    bool Pacing() const { return pacing_; }
    double Period() const { return period_; }

  private:
    bool vsync_ = false;
    bool pacing_ = false;
    double period_ = 1.0 / 60.0;
    // Pacing: when the next present is due; negative until the first present.
    double due_ = -1.0;
    // Probing: when the probe's first present returned (negative before it) and the presents
    // counted since.
    double probeStart_ = -1.0;
    int probed_ = 0;
    double lastPresent_ = -1.0;  // when the last present returned; negative before the first
};

// The display's refresh period in seconds from its rate in Hz; 60 Hz when the rate is unknown.
double RefreshPeriod(int refreshRateHz);

}  // namespace platform::framework
