#pragma once

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

// Five inward-facing planes: two opposite side pairs (0 with 2, 1 with 3) and a fifth facing
// along the view, from which an optional far limit is measured. Tests return true when the
// volume may be visible; a far limit of 0 means none.
struct Frustum {
  Vector4 planes[5];

  bool TestSphere(const Vector3& centre, float radius, float farLimit) const;
  // The box's bounding sphere; its radius uses the unrefined estimate, which may come out a
  // hair small.
  bool TestBoxSphere(const BoundingBox& box, float farLimit) const;
  bool TestCorners(const Vector3 corners[8], float farLimit) const;
  // Side planes swapped with their opposites and negated; the fifth plane kept.
  static Frustum CopyFlipped(const Frustum& frustum);
};
