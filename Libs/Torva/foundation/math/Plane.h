#pragma once

#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

struct Matrix4;

// A plane is (n.x, n.y, n.z, d); p is in front when n.p + d > 0.
inline float PlaneDistance(const Vector4& plane, const Vector3& p) {
  return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

Vector4 PlaneFromPointNormal(const Vector3& point, const Vector3& normal);
Vector4 TransformPlane(const Vector4& plane, const Matrix4& matrix);
// Turns each of four planes about the eye until the eight points lie on or in front of it;
// a plane goes back to its reference plane for any point behind that reference.
void ExpandPlanesToPoints(Vector4 planes[4], const Vector4 referencePlanes[4], const Vector3& eye,
                          const Vector3 points[8]);
