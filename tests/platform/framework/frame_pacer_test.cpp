// Frame pacing on a fake clock: when it starts, the schedule it keeps, and when it stays out.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/framework/frame_pacer.h"

namespace {

using platform::framework::FramePacer;
using platform::framework::RefreshPeriod;

constexpr double kPeriod = 1.0 / 60.0;

// The main loop on a fake clock: each frame does its work, sleeps what the pacer asks (the
// sleep overshooting by a little, as real sleeps do), then presents.
struct Loop {
    FramePacer pacer;
    double now = 10.0;
    double oversleep = 0.0004;
    // When set, a swap blocks until the next refresh, as a driver honouring vsync does.
    bool swapWaitsForRefresh = false;
    std::vector<double> presents;
    std::vector<double> delays;

    void Frame(double work) {
        now += work;
        const double delay = pacer.DelayBeforePresent(now);
        delays.push_back(delay);
        if (delay > 0.0) now += delay + oversleep;
        if (swapWaitsForRefresh) now = std::ceil(now / kPeriod) * kPeriod;
        presents.push_back(now);
        pacer.Presented(now);
    }
    void Frames(int count, double work) {
        for (int i = 0; i < count; ++i) Frame(work);
    }
    // A frame that the device showed again without a swap: the present returns at once.
    void RepeatedFrame(double work) {
        now += work;
        const double delay = pacer.DelayBeforePresent(now);
        if (delay > 0.0) now += delay + oversleep;
        const double wait = pacer.PresentedAgain(now);
        delays.push_back(delay + wait);
        if (wait > 0.0) now += wait + oversleep;
        presents.push_back(now);
    }
};

TEST(FramePacerTest, RefusedIntervalPacesAtOnceOnADriftFreeSchedule) {
    Loop loop;
    loop.pacer.Start(true, true, kPeriod);
    loop.Frames(600, 0.001);
    ASSERT_TRUE(loop.pacer.Pacing());
    EXPECT_EQ(loop.delays[0], 0.0) << "the first frame waits for nothing";
    const double first = loop.presents[0];
    for (size_t i = 1; i < loop.presents.size(); ++i) {
        // Overshooting sleeps must not add up: frame i stays within one overshoot of its slot.
        const double slot = first + static_cast<double>(i) * kPeriod;
        ASSERT_GE(loop.presents[i], slot - 1e-9) << "frame " << i << " presented early";
        ASSERT_LE(loop.presents[i], slot + loop.oversleep + 1e-9) << "frame " << i << " drifted";
    }
}

TEST(FramePacerTest, SwapsThatDoNotBlockArePacedAfterTheProbe) {
    Loop loop;
    loop.pacer.Start(true, false, kPeriod);
    loop.Frames(FramePacer::kProbePresents, 0.001);
    EXPECT_FALSE(loop.pacer.Pacing()) << "decided before the probe ended";
    for (double delay : loop.delays) EXPECT_EQ(delay, 0.0);
    loop.Frames(1, 0.001);
    ASSERT_TRUE(loop.pacer.Pacing());
    const size_t paced = loop.presents.size();
    loop.Frames(120, 0.001);
    const double span = loop.presents.back() - loop.presents[paced - 1];
    EXPECT_NEAR(span, 120 * kPeriod, loop.oversleep + 1e-9);
}

TEST(FramePacerTest, StaysOutWhenTheDriverOrTheGameAlreadyHoldsTheRate) {
    struct Case {
        const char* label;
        bool vsync;
        bool refused;
        bool swapWaits;
        double work;  // seconds of work per frame
    };
    const Case cases[] = {
        {"driver waits for each refresh", true, false, true, 0.001},
        {"frames slower than the display", true, false, false, 0.020},
        {"vsync off, fast frames", false, false, false, 0.001},
        {"vsync off with a refusing driver", false, true, false, 0.001},
    };
    for (const Case& c : cases) {
        Loop loop;
        loop.swapWaitsForRefresh = c.swapWaits;
        loop.pacer.Start(c.vsync, c.refused, kPeriod);
        loop.Frames(10 * FramePacer::kProbePresents, c.work);
        EXPECT_FALSE(loop.pacer.Pacing()) << c.label;
        for (double delay : loop.delays) ASSERT_EQ(delay, 0.0) << c.label;
    }
}

TEST(FramePacerTest, FramesQueuedByAWaitingDriverAtStartDoNotStartPacing) {
    Loop loop;
    loop.pacer.Start(true, false, kPeriod);
    // Two back buffers free at start: those swaps return at once, then each waits.
    loop.Frames(2, 0.001);
    loop.swapWaitsForRefresh = true;
    loop.Frames(10 * FramePacer::kProbePresents, 0.001);
    EXPECT_FALSE(loop.pacer.Pacing());
}

TEST(FramePacerTest, FastFramesAfterSlowOnesStillGetPaced) {
    Loop loop;
    loop.pacer.Start(true, false, kPeriod);
    loop.Frames(3 * FramePacer::kProbePresents, 0.030);  // loading, or a busy scene
    EXPECT_FALSE(loop.pacer.Pacing());
    loop.Frames(2 * FramePacer::kProbePresents, 0.001);
    EXPECT_TRUE(loop.pacer.Pacing());
}

TEST(FramePacerTest, LateFramesCatchUpButAHitchStartsTheScheduleAgain) {
    Loop loop;
    loop.oversleep = 0.0;
    loop.pacer.Start(true, true, kPeriod);
    loop.Frames(5, 0.001);
    const double slot = loop.presents.back() + kPeriod;

    // Half a period late: presented at once, and the next frame is back on its slot.
    loop.Frame(kPeriod * 1.5);
    EXPECT_EQ(loop.delays.back(), 0.0);
    loop.Frame(0.001);
    EXPECT_NEAR(loop.presents.back(), slot + kPeriod, 1e-9);

    // A hitch of several periods: no burst of frames to catch up, the rate starts again.
    loop.Frame(0.1);
    const double restart = loop.presents.back();
    loop.Frames(3, 0.001);
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(loop.presents[loop.presents.size() - 4 + i], restart + i * kPeriod, 1e-9);
}

TEST(FramePacerTest, StartForgetsTheLastDevicesDecision) {
    Loop loop;
    loop.pacer.Start(true, true, kPeriod);
    loop.Frames(3, 0.001);
    ASSERT_TRUE(loop.pacer.Pacing());
    loop.pacer.Start(true, false, kPeriod);
    EXPECT_FALSE(loop.pacer.Pacing());
    EXPECT_EQ(loop.pacer.DelayBeforePresent(loop.now), 0.0);
}

// Frames shown again take a refresh each as drawn ones do, whoever holds the rate; without vsync
// nothing waits.
TEST(FramePacerTest, FramesShownAgainKeepTheDisplaysRate) {
    struct Case {
        const char* label;
        bool vsync;
        bool intervalRefused;
        bool swapWaits;
        bool paced;  // one present a refresh
    };
    const Case cases[] = {
        {"the driver's swaps wait", true, false, true, true},
        {"paced here", true, true, false, true},
        {"no vsync", false, false, false, false},
    };
    for (const Case& c : cases) {
        Loop loop;
        loop.swapWaitsForRefresh = c.swapWaits;
        loop.pacer.Start(c.vsync, c.intervalRefused, kPeriod);
        loop.Frames(60, 0.001);
        const double start = loop.now;
        const std::size_t before = loop.presents.size();
        for (int i = 0; i < 120; ++i) loop.RepeatedFrame(0.0002);
        const double perFrame = (loop.now - start) / 120.0;
        if (c.paced) {
            EXPECT_NEAR(perFrame, kPeriod, kPeriod * 0.05) << c.label;
        } else {
            EXPECT_LT(perFrame, kPeriod * 0.1) << c.label;
        }
        // Drawn frames after them keep one present a refresh, with no frame lost.
        loop.Frames(60, 0.001);
        if (c.paced) {
            const double drawn = (loop.presents.back() - loop.presents[before + 119]) / 60.0;
            EXPECT_NEAR(drawn, kPeriod, kPeriod * 0.05) << c.label;
        }
    }
}

TEST(FramePacerTest, RefreshPeriodFromTheDisplayRate) {
    const struct {
        int hz;
        double period;
    } cases[] = {{60, 1.0 / 60}, {144, 1.0 / 144}, {75, 1.0 / 75}, {0, 1.0 / 60}, {-1, 1.0 / 60}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RefreshPeriod(c.hz), c.period) << c.hz << " Hz";
}

}  // namespace
