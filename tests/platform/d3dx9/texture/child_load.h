// D3DXCreateTextureFromFileW run in a child process, so that a crash, a hang or a runaway
// allocation shows as such, with the time and peak memory the load took.
#pragma once

#include <string>

#include "platform/d3d9/d3d9.h"

namespace testing_support {

// What a child process made of one load.
struct Outcome {
    bool exited = false;  // by _exit, not by a signal
    int signal = 0;
    HRESULT hr = E_FAIL;
    bool textureLeft = false;  // a texture handed out (with a failure: a fault)
    std::string message;       // what it wrote on stderr
    double cpuSeconds = 0;     // the child's whole life, user and system
    long growthKiB = 0;        // peak memory during the load, above the peak before it
};

// Loads path on a recording device in a child process that is ended after 30 s. addressSpace > 0
// caps the child's address space that many bytes above what it already has. A folder makes the
// child load from there, as the game loads its media by bare name.
Outcome LoadInChild(const std::string& path, long addressSpace = 0, const std::string& folder = "");

}  // namespace testing_support
