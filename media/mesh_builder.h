// Collects flat-shaded triangles, winding each one so that it is front-facing from outside.
#pragma once

#include "media/mesh_model.h"

namespace media {

class MeshBuilder {
  public:
    // Material index given to the triangles added from now on.
    void SetMaterial(std::uint32_t material) { material_ = material; }

    // Adds a triangle wound clockwise as seen from the side that `outward` points to.
    void AddFacing(Vec3 a, Vec3 b, Vec3 c, Vec3 outward);
    // Adds a triangle facing away from `centre` (for convex parts).
    void AddAway(Vec3 a, Vec3 b, Vec3 c, Vec3 centre);
    // Adds a triangle that faces up (+y), for surfaces seen from above.
    void AddUp(Vec3 a, Vec3 b, Vec3 c) { AddFacing(a, b, c, {0, 1, 0}); }

    // Moves the collected faces into `mesh`, keeping its name and materials.
    void Finish(MeshModel& mesh);

  private:
    std::uint32_t PositionIndex(Vec3 p);
    std::uint32_t NormalIndex(Vec3 n);

    std::uint32_t material_ = 0;
    MeshModel mesh_;
};

}  // namespace media
