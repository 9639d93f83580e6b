// D3DXLoadMeshFromXW run in a child process, so that a crash, a hang or a runaway allocation
// fails the case that caused it, with the time and the peak memory the load took.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace xtest {

// What a child process made of one load.
struct Outcome {
    std::string failure;  // why the child did not report, or "" when it did
    HRESULT hr = E_FAIL;
    bool outputsNull = false;
    bool nothingLeft = false;  // no object of the load still alive
    std::vector<float> firstVertex;
    DWORD faces = 0;
    std::string messages;  // what it wrote on stderr
    double seconds = 0;
    long growthKiB = 0;  // its peak resident size above this process's at the fork
};

// Loads path with D3DXLoadMeshFromXW and D3DXMESH_MANAGED, as the game does, in a child that
// runs `prepare` first (to lower a limit), is ended after 20 s and, unless AddressSanitizer
// reserves its own shadow of everything, may map at most 2 GiB beyond what it starts with.
Outcome LoadInChild(IDirect3DDevice9* device, const std::string& path,
                    const std::function<void()>& prepare = {});

}  // namespace xtest
