/*
 * Builds and moves planes with unit normals, which PlaneDistance needs to give true distances. A
 * new plane gets its normal scaled first, then d = -n.p from a point it must contain.
 */
#include "foundation/math/Plane.h"

#include "foundation/math/MathFunctions.h"
#include "foundation/math/Matrix4.h"

Vector4 PlaneFromPointNormal(const Vector3& point, const Vector3& normal) {
  const Vector3 n = normal * ReciprocalSqrtFast(normal.LengthSquared());
  return {n, -n.Dot(point)};
}

Vector4 TransformPlane(const Vector4& plane, const Matrix4& matrix) {
  const Vector3 n = plane.XYZ();
  // Lies on the plane only when n is unit length, as n.p0 is -d times n.n.
  const Vector3 p0 = n * -plane.w;
  const Vector3 p0t = matrix.TransformPoint(p0);
  const Vector3 p1t = matrix.TransformPoint(p0 + n);
  Vector3 nt = p1t - p0t;
  nt *= ReciprocalSqrtFast(nt.LengthSquared());
  return {nt, -nt.Dot(p0t)};
}

void ExpandPlanesToPoints(Vector4 planes[4], const Vector4 referencePlanes[4], const Vector3& eye,
                          const Vector3 points[8]) {
  for (int i = 0; i < 8; ++i) {
    const Vector3& point = points[i];
    for (int j = 0; j < 4; ++j) {
      if (PlaneDistance(referencePlanes[j], point) <= 0.0f) {
        planes[j] = referencePlanes[j];
        continue;
      }
      const float w = PlaneDistance(planes[j], point);
      if (w >= -1e-5f) continue;
      const Vector3 q = point - planes[j].XYZ() * w;
      const Vector3 a = point - eye;
      const Vector3 b = q - eye;
      // The part of b at right angles to a: the new plane holds the eye and the point and still
      // faces its old way.
      Vector3 n = a.Cross(b).Cross(a);
      n *= ReciprocalSqrtFast(n.LengthSquared());
      planes[j] = {n, -n.Dot(eye)};
    }
  }
}
