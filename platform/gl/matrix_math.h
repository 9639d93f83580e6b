// The few matrix operations the device does on the CPU, in Direct3D's row-vector convention.
// Inline: they run for every draw.
#pragma once

#include <cmath>

#include "platform/d3d9/d3d9.h"

namespace platform::gl {

// Row vector times matrix, as Direct3D multiplies.
inline void TransformPoint(const D3DMATRIX& m, const D3DVECTOR& v, float w, float out[3]) {
    for (int c = 0; c < 3; ++c)
        out[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + w * m.m[3][c];
}

// out = a times b; out is neither a nor b.
inline void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                          a.m[r][3] * b.m[3][c];
}

// The inverse transpose of m's upper 3x3, which carries normals; m itself when singular.
inline void NormalMatrix(const D3DMATRIX& m, float out[3][3]) {
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31,
                h = m._32, i = m._33;
    const float co[3][3] = {{e * i - f * h, f * g - d * i, d * h - e * g},
                            {c * h - b * i, a * i - c * g, b * g - a * h},
                            {b * f - c * e, c * d - a * f, a * e - b * d}};
    const float det = a * co[0][0] + b * co[0][1] + c * co[0][2];
    if (det == 0.0f || !std::isfinite(det)) {
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) out[r][k] = m.m[r][k];
        return;
    }
    // (M^-1)^T is the cofactor matrix over the determinant.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) out[r][k] = co[r][k] / det;
}

}  // namespace platform::gl
