// Device selection: every combination of adapter, device type, formats and windowed flag that
// the Direct3D object supports and the program accepts, and the best of them.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace platform::framework {

struct DeviceCandidate {
    UINT adapter;
    D3DDEVTYPE deviceType;
    D3DFORMAT adapterFormat;
    D3DFORMAT backBufferFormat;
    bool windowed;
    D3DCAPS9 caps;
};

// What the command line allows.
struct CandidateFilter {
    std::optional<UINT> adapter;
    bool halOnly = false;  // -forcehal
    bool refOnly = false;  // -forceref
};

// The program's device test: caps, adapter format, back-buffer format, windowed.
using AcceptDeviceTest = std::function<bool(D3DCAPS9*, D3DFORMAT, D3DFORMAT, bool)>;

// Asks accept about every supported combination the filter allows, in the order adapter,
// device type (HAL, then REF), back-buffer format, windowed; returns those it admitted.
std::vector<DeviceCandidate> EnumerateCandidates(IDirect3D9* d3d, const CandidateFilter& filter,
                                                 const AcceptDeviceTest& accept);

// The candidate to create: HAL before REF, then the wanted windowed flag, then a back buffer
// in the adapter's own format, then enumeration order. Null when there is none.
const DeviceCandidate* ChooseCandidate(const std::vector<DeviceCandidate>& candidates,
                                       bool windowed);

}  // namespace platform::framework
