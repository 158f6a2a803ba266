#include "foundation/math/Frustum.h"

#include "foundation/math/MathFunctions.h"
#include "foundation/math/Plane.h"

bool Frustum::TestSphere(const Vector3& centre, float radius, float farLimit) const {
  for (const Vector4& plane : planes) {
    if (PlaneDistance(plane, centre) <= -radius) return false;
  }
  if (farLimit != 0.0f && PlaneDistance(planes[4], centre) >= radius + farLimit) return false;
  return true;
}

bool Frustum::TestBoxSphere(const BoundingBox& box, float farLimit) const {
  const Vector3 centre = (box.min + box.max) * 0.5f;
  const float m = (box.max - centre).LengthSquared();
  const float radius = m > 0.0f ? m * ReciprocalSqrtEstimate(m) : 0.0f;
  return TestSphere(centre, radius, farLimit);
}

bool Frustum::TestCorners(const Vector3 corners[8], float farLimit) const {
  for (const Vector4& plane : planes) {
    bool anyInFront = false;
    for (int i = 0; i < 8 && !anyInFront; ++i) anyInFront = PlaneDistance(plane, corners[i]) > 0.0f;
    if (!anyInFront) return false;
  }
  if (farLimit != 0.0f) {
    for (int i = 0; i < 8; ++i) {
      if (PlaneDistance(planes[4], corners[i]) < farLimit) return true;
    }
    return false;
  }
  return true;
}

Frustum Frustum::CopyFlipped(const Frustum& frustum) {
  Frustum r;
  for (int i = 0; i < 4; ++i) r.planes[i] = -frustum.planes[(i + 2) % 4];
  r.planes[4] = frustum.planes[4];
  return r;
}
