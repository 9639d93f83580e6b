// Whole-draw culling on the CPU: most of the game's 512 ammo meshes are off screen on any frame.
#pragma once

#include "platform/d3d9/state_device.h"

namespace platform::gl {

// View times projection, worked out again only when either changes: the camera moves once a
// frame, and the culling asks for every draw.
class ViewProjectionCache {
  public:
    const D3DMATRIX& Get(const DeviceState& st);

  private:
    bool valid_ = false;
    D3DMATRIX view_{}, projection_{}, product_{};
};

// True when every vertex of count from first in vb (as st's stream, format and transforms place
// them) lies beyond one clip plane, so the draw covers no pixel; false when unsure. Keeps the
// range's bounds on vb's GL buffer object, which must exist.
bool OutsideView(const DeviceState& st, ViewProjectionCache& viewProjection, VertexBuffer* vb,
                 UINT first, UINT count);

}  // namespace platform::gl
