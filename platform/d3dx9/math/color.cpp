// D3DXCOLOR to and from a packed A8R8G8B8 D3DCOLOR.
#include "platform/d3dx9/d3dx9.h"

namespace {

// 255 at or above 1, 0 at or below 0 (and for NaN, which has no sensible channel value).
DWORD PackChannel(float v) {
    if (v >= 1.0f) return 255;
    if (!(v > 0.0f)) return 0;
    return static_cast<DWORD>(v * 255.0f + 0.5f);
}

float UnpackChannel(D3DCOLOR argb, int shift) {
    return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
}

}  // namespace

D3DXCOLOR::D3DXCOLOR(D3DCOLOR argb)
    : r(UnpackChannel(argb, 16)),
      g(UnpackChannel(argb, 8)),
      b(UnpackChannel(argb, 0)),
      a(UnpackChannel(argb, 24)) {}

D3DXCOLOR::operator D3DCOLOR() const {
    return (PackChannel(a) << 24) | (PackChannel(r) << 16) | (PackChannel(g) << 8) | PackChannel(b);
}
