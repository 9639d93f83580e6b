// The framework tests' view of a run's callbacks: each run of frames folded into one entry.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace testing_support {

// The events with each run of frames ("move", "render") folded into one "frames" entry.
inline std::vector<std::string> DeviceEvents(const std::vector<std::string>& events) {
    std::vector<std::string> out;
    for (const std::string& e : events) {
        const bool frame = e == "move" || e == "render";
        if (frame && !out.empty() && out.back() == "frames") continue;
        out.push_back(frame ? "frames" : e);
    }
    return out;
}

// How often name stands in events.
inline long Count(const std::vector<std::string>& events, const std::string& name) {
    return static_cast<long>(std::count(events.begin(), events.end(), name));
}

}  // namespace testing_support
