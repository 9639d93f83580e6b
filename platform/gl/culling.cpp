#include "platform/gl/culling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/backend_objects.h"
#include "platform/gl/matrix_math.h"

namespace platform::gl {

const D3DMATRIX& ViewProjectionCache::Get(const DeviceState& st) {
    if (!valid_ || std::memcmp(&view_, &st.view, sizeof view_) != 0 ||
        std::memcmp(&projection_, &st.projection, sizeof projection_) != 0) {
        view_ = st.view;
        projection_ = st.projection;
        Multiply(view_, projection_, product_);
        valid_ = true;
    }
    return product_;
}

bool OutsideView(const DeviceState& st, ViewProjectionCache& viewProjection, VertexBuffer* vb,
                 UINT first, UINT count) {
    if ((st.fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || count == 0) return false;
    auto* object = static_cast<GlBufferObject*>(vb->State().Backend());
    if (!object) return false;
    const UINT offset = st.streamOffset, stride = st.streamStride;
    if (object->boundsVersion != vb->State().Version() || object->boundsOffset != offset ||
        object->boundsStride != stride || object->boundsFirst != first ||
        object->boundsCount != count) {
        for (int k = 0; k < 3; ++k) {
            object->boundsMin[k] = INFINITY;
            object->boundsMax[k] = -INFINITY;
        }
        for (UINT i = 0; i < count; ++i) {
            float p[3];
            std::memcpy(p, vb->Data() + offset + static_cast<std::size_t>(first + i) * stride,
                        sizeof p);
            for (int k = 0; k < 3; ++k) {
                object->boundsMin[k] = std::min(object->boundsMin[k], p[k]);
                object->boundsMax[k] = std::max(object->boundsMax[k], p[k]);
            }
        }
        object->boundsVersion = vb->State().Version();
        object->boundsOffset = offset;
        object->boundsStride = stride;
        object->boundsFirst = first;
        object->boundsCount = count;
    }
    D3DMATRIX all;
    Multiply(st.world, viewProjection.Get(st), all);
    const float px = 1.0f / static_cast<float>(std::max<DWORD>(st.viewport.Width, 1));
    const float py = 1.0f / static_cast<float>(std::max<DWORD>(st.viewport.Height, 1));
    // Bit k set while every corner is beyond plane k; a margin keeps borderline draws.
    unsigned outside = 0x3F;
    for (int corner = 0; corner < 8 && outside; ++corner) {
        const D3DVECTOR v = {corner & 1 ? object->boundsMax[0] : object->boundsMin[0],
                             corner & 2 ? object->boundsMax[1] : object->boundsMin[1],
                             corner & 4 ? object->boundsMax[2] : object->boundsMin[2]};
        float c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = v.x * all.m[0][k] + v.y * all.m[1][k] + v.z * all.m[2][k] + all.m[3][k];
        const float w = c[3], margin = 1e-3f * std::fabs(w) + 1e-6f;
        const float x = c[0] + w * px, y = -c[1] + w * py, z = 2 * c[2] - w;
        unsigned beyond = 0;
        if (x > w + margin) beyond |= 1;
        if (x < -w - margin) beyond |= 2;
        if (y > w + margin) beyond |= 4;
        if (y < -w - margin) beyond |= 8;
        if (z > w + margin) beyond |= 16;
        if (z < -w - margin) beyond |= 32;
        outside &= beyond;
    }
    return outside != 0 && std::isfinite(all._44);
}

}  // namespace platform::gl
