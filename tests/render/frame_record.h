// One frame as the device saw it: the clears, the scene bracket and the draws, each draw with the
// state in force when it reached the device. Built from the fakes' draws and the recording
// device's log, so tests compare outcomes rather than the sequence of state-setting calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/render/fake_d3dx.h"

namespace frame_record {

struct Clear {
    DWORD rects;
    DWORD flags;
    D3DCOLOR color;
    float z;
    DWORD stencil;
    std::size_t drawsBefore;  // draws of the same frame that reached the device before it
};

struct Frame {
    std::vector<Clear> clears;
    int beginSceneCalls = 0;
    int endSceneCalls = 0;
    std::vector<fake::Draw> draws;
    // The texts drawn, in order.
    std::vector<std::string> Texts() const;
};

// Runs frame on the scene's device and records what reached it.
Frame Record(fake::Scene& scene, const std::function<void()>& frame);

// A line naming a draw, for failure messages.
std::string Describe(const fake::Draw& draw);
// The fields in which actual differs from expected, with both values; empty when none.
std::string Difference(const fake::Draw& expected, const fake::Draw& actual);

}  // namespace frame_record
