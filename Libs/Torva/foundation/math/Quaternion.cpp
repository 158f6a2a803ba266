/*
 * Makes rotations from angles, directions and matrices, blends them and applies them to vectors.
 * Hamilton is the one product behind Rotate and Multiply. ToMatrix lays out its rows for row
 * vectors, so for a unit quaternion Matrix4::TransformDirection turns a vector as Rotate does, and
 * FromMatrix reads the same signs back.
 */
#include "foundation/math/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/MathFunctions.h"
#include "foundation/math/Matrix4.h"

namespace {

Quaternion Hamilton(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

}  // namespace

Quaternion Quaternion::FromAxisAngle(const Vector3& axis, float angle) {
  const Vector3 n = axis * ReciprocalSqrtFast(axis.LengthSquared());
  const float s = std::sin(angle * 0.5f);
  return {n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f)};
}

Quaternion Quaternion::FromEulerAngles(float x, float y, float z) {
  const float sx = std::sin(x * 0.5f), cx = std::cos(x * 0.5f);
  const float sy = std::sin(y * 0.5f), cy = std::cos(y * 0.5f);
  const float sz = std::sin(z * 0.5f), cz = std::cos(z * 0.5f);
  return {cy * sx * cz - sy * cx * sz,
          sy * cx * cz + cy * sx * sz,
          cy * cx * sz - sy * sx * cz,
          sy * sx * sz + cy * cx * cz};
}

Quaternion Quaternion::FromDirection(const Vector3& direction) {
  const Vector3 n = direction * ReciprocalSqrtFast(direction.LengthSquared());
  const Vector3 axis(-n.y, n.x, 0.0f);
  float c = n.z;
  // The axis, +Z cross n, vanishes when n lies along Z and could not be divided by its length.
  // Straight back becomes a half turn about Y.
  if (std::fabs(axis.x) < 1e-9f && std::fabs(axis.y) < 1e-9f && std::fabs(axis.z) < 1e-9f) {
    return c > 0.0f ? Quaternion(0.0f, 0.0f, 0.0f, 1.0f) : Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
  }
  c = std::clamp(c, -1.0f, 1.0f);
  // Half-angle sine over the axis length: direction (1, 0, 0) gives axis (0, 1, 0), c = 0 and the
  // quaternion (0, 0.707, 0, 0.707).
  const float scale = std::sqrt((1.0f - c) * 0.5f) / std::sqrt(axis.LengthSquared());
  return {axis.x * scale, axis.y * scale, axis.z * scale, std::sqrt((1.0f + c) * 0.5f)};
}

Quaternion Quaternion::FromMatrix(const Matrix4& matrix) {
  float m[3][3];
  for (int r = 0; r < 3; ++r) {
    const float* row = matrix.m[r];
    const float f =
        ReciprocalSqrtFast(row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
    for (int c = 0; c < 3; ++c) m[r][c] = row[c] * f;
  }

  Quaternion q;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  // For a rotation the trace is 4 * w * w - 1, so s is 2w and above 1 here.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f);
    const float f = 0.5f / s;
    q.w = 0.5f * s;
    q.x = (m[1][2] - m[2][1]) * f;
    q.y = (m[2][0] - m[0][2]) * f;
    q.z = (m[0][1] - m[1][0]) * f;
    return q;
  }

  // w may be 0 here, so the largest diagonal element picks the component to divide by. A half turn
  // about X has the diagonal 1, -1, -1: i = 0, s = 2, x = 1 and the rest 0.
  int i = 0;
  if (m[1][1] > m[0][0]) i = 1;
  if (m[2][2] > m[i][i]) i = 2;
  const int j = (i + 1) % 3;
  const int k = (j + 1) % 3;
  const float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
  const float f = std::fabs(s) < 1e-9f ? s : 0.5f / s;
  float* v[3] = {&q.x, &q.y, &q.z};
  *v[i] = 0.5f * s;
  q.w = (m[j][k] - m[k][j]) * f;
  *v[j] = (m[i][j] + m[j][i]) * f;
  *v[k] = (m[i][k] + m[k][i]) * f;
  return q;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  Quaternion to = b;
  float d = a.Dot(b);
  // q and -q are the same rotation; negating one end keeps the arc to at most a half turn.
  if (d < 0.0f) {
    to = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  float s0 = 1.0f - t;
  float s1 = t;
  // Nearly equal ends keep the linear weights, since sinTheta would be close to 0; this also keeps
  // a d above 1 out of acos.
  if (1.0 - static_cast<double>(d) > static_cast<double>(1e-7f)) {
    const double theta = std::acos(static_cast<double>(d));
    const double sinTheta = std::sin(theta);
    s0 = static_cast<float>(std::sin((1.0 - t) * theta) / sinTheta);
    s1 = static_cast<float>(std::sin(t * theta) / sinTheta);
  }
  return {a.x * s0 + to.x * s1, a.y * s0 + to.y * s1, a.z * s0 + to.z * s1, a.w * s0 + to.w * s1};
}

Vector3 Quaternion::Rotate(const Vector3& v) const {
  const Quaternion r = Hamilton(Hamilton(*this, Quaternion(v.x, v.y, v.z, 0.0f)),
                                Quaternion(-x, -y, -z, w));
  return {r.x, r.y, r.z};
}

void Quaternion::Multiply(const Quaternion& other) { *this = Hamilton(*this, other); }

Matrix4 Quaternion::ToMatrix() const {
  const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
  Matrix4 r;
  r.m[0][0] = ww + xx - yy - zz;
  r.m[0][1] = 2.0f * (x * y + w * z);
  r.m[0][2] = 2.0f * (x * z - w * y);
  r.m[0][3] = 0.0f;
  r.m[1][0] = 2.0f * (x * y - w * z);
  r.m[1][1] = ww - xx + yy - zz;
  r.m[1][2] = 2.0f * (y * z + w * x);
  r.m[1][3] = 0.0f;
  r.m[2][0] = 2.0f * (x * z + w * y);
  r.m[2][1] = 2.0f * (y * z - w * x);
  r.m[2][2] = ww - xx - yy + zz;
  r.m[2][3] = 0.0f;
  r.m[3][0] = 0.0f;
  r.m[3][1] = 0.0f;
  r.m[3][2] = 0.0f;
  // The rotation part grows with the squared norm too: (0, 0, 0, 2) gives 4 all along the
  // diagonal. TransformPoint does not divide by this corner.
  r.m[3][3] = ww + xx + yy + zz;
  return r;
}
