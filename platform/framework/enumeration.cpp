#include "platform/framework/enumeration.h"

namespace platform::framework {

namespace {

// The desktop is always 32-bit here; back buffers are tried from the richest format down.
constexpr D3DFORMAT kAdapterFormat = D3DFMT_X8R8G8B8;
constexpr D3DFORMAT kBackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                            D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
constexpr D3DDEVTYPE kDeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};

bool Allowed(const CandidateFilter& filter, UINT adapter, D3DDEVTYPE type) {
    if (filter.adapter && *filter.adapter != adapter) return false;
    if (filter.halOnly && type != D3DDEVTYPE_HAL) return false;
    if (filter.refOnly && type != D3DDEVTYPE_REF) return false;
    return true;
}

int Rank(const DeviceCandidate& c, bool windowed) {
    int rank = 0;
    if (c.deviceType == D3DDEVTYPE_HAL) rank += 4;
    if (c.windowed == windowed) rank += 2;
    if (c.backBufferFormat == c.adapterFormat) rank += 1;
    return rank;
}

}  // namespace

std::vector<DeviceCandidate> EnumerateCandidates(IDirect3D9* d3d, const CandidateFilter& filter,
                                                 const AcceptDeviceTest& accept) {
    std::vector<DeviceCandidate> accepted;
    const UINT adapters = d3d->GetAdapterCount();
    for (UINT adapter = 0; adapter < adapters; ++adapter) {
        for (D3DDEVTYPE type : kDeviceTypes) {
            if (!Allowed(filter, adapter, type)) continue;
            D3DCAPS9 caps{};
            if (FAILED(d3d->GetDeviceCaps(adapter, type, &caps))) continue;
            for (D3DFORMAT backBuffer : kBackBufferFormats) {
                for (bool windowed : {false, true}) {
                    if (FAILED(d3d->CheckDeviceType(adapter, type, kAdapterFormat, backBuffer,
                                                    windowed ? TRUE : FALSE)))
                        continue;
                    // The program may read the caps but must not change ours.
                    D3DCAPS9 shown = caps;
                    if (accept && !accept(&shown, kAdapterFormat, backBuffer, windowed)) continue;
                    accepted.push_back({adapter, type, kAdapterFormat, backBuffer, windowed, caps});
                }
            }
        }
    }
    return accepted;
}

const DeviceCandidate* ChooseCandidate(const std::vector<DeviceCandidate>& candidates,
                                       bool windowed) {
    const DeviceCandidate* best = nullptr;
    for (const DeviceCandidate& c : candidates) {
        if (!best || Rank(c, windowed) > Rank(*best, windowed)) best = &c;
    }
    return best;
}

}  // namespace platform::framework
