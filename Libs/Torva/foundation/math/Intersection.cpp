#include "foundation/math/Intersection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/math/MathFunctions.h"

bool IntersectRaySphere(const Vector4& sphere, const Vector3& origin, const Vector3& direction,
                        float& nearDistance, float& farDistance) {
  const Vector3 centre = sphere.XYZ();
  const float r2 = sphere.w * sphere.w;
  if (r2 >= (origin - centre).LengthSquared()) {
    nearDistance = farDistance = 0.0f;
    return true;
  }
  const Vector3 l = centre - origin;
  const float t = l.Dot(direction);
  const float disc = t * t - l.LengthSquared() + r2;
  if (disc <= 1e-9f) return false;
  const float s = disc * ReciprocalSqrtFast(disc);
  const float exit = t + s;
  if (exit <= 1e-9f) return false;
  farDistance = exit;
  nearDistance = std::clamp(t - s, 0.0f, FLT_MAX);
  return true;
}

bool TestCylinderOverlap(const UprightCylinder& a, const UprightCylinder& b) {
  if (std::fabs(b.y - a.y) > a.halfHeight + b.halfHeight) return false;
  const float reach = a.radius + b.radius;
  const float dx = b.x - a.x;
  const float dz = b.z - a.z;
  return reach * reach >= dx * dx + dz * dz;
}
