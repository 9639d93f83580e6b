// Timing a frame up to its last pixel, for the comparisons that set two frames side by side.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "platform/gl/gl_api.h"

namespace bench {

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Wall seconds of frame with the current context's rendering drained, so that the next frame
// timed, in this context or another, is not charged for it.
template <typename Frame>
double TimeToLastPixel(Frame frame) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace bench
