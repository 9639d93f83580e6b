#include "platform/d3dx9/mesh/mesh.h"

namespace platform {

namespace {

// Position layouts beyond XYZ and XYZRHW: XYZW and XYZ with one to five blend weights.
constexpr DWORD kFvfXyzw = 0x4002;
constexpr DWORD kFvfXyzB1 = 0x006;
constexpr DWORD kFvfXyzB5 = 0x00E;
constexpr DWORD kFvfLastBetaUByte4 = 0x1000;
constexpr DWORD kFvfLastBetaD3DColor = 0x8000;
constexpr DWORD kFvfKnownBits = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE |
                                D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK |
                                kFvfLastBetaUByte4 | kFvfLastBetaD3DColor | 0xFFFF0000u;

}  // namespace

UINT FvfVertexSize(DWORD fvf) {
    if (fvf & ~kFvfKnownBits) return 0;
    UINT size = 0;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZ) {
        size = 12;
    } else if (position == D3DFVF_XYZRHW || position == kFvfXyzw) {
        size = 16;
    } else if (position >= kFvfXyzB1 && position <= kFvfXyzB5 && (position & 1) == 0) {
        size = 12 + 4 * ((position - kFvfXyzB1) / 2 + 1);
    } else {
        return 0;
    }
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    const DWORD texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 8) return 0;
    for (DWORD i = 0; i < texCount; ++i) {
        // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static constexpr UINT kFloats[4] = {2, 3, 4, 1};
        size += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
    }
    return size;
}

}  // namespace platform
