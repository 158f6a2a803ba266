#include "foundation/math/Matrix4.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "foundation/math/MathFunctions.h"
#include "foundation/math/Quaternion.h"

namespace {

// v / |v|, or v unchanged when its length is zero.
Vector3 DivideByLength(const Vector3& v) {
  const float length = std::sqrt(v.LengthSquared());
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

Matrix4 ViewMatrix(const Vector3& eye, const Vector3& target, Vector3 up, float nudge) {
  const Vector3 f = DivideByLength(target - eye);
  if (std::fabs(up.Dot(f)) == 1.0f) up.z += nudge;
  const Vector3 s = DivideByLength(up.Cross(f));
  const Vector3 u = DivideByLength(f.Cross(s));

  Matrix4 r;
  const Vector3 axes[3] = {s, u, f};
  for (int c = 0; c < 3; ++c) {
    r.m[0][c] = axes[c].x;
    r.m[1][c] = axes[c].y;
    r.m[2][c] = axes[c].z;
    r.m[3][c] = -eye.Dot(axes[c]);
  }
  r.m[0][3] = r.m[1][3] = r.m[2][3] = 0.0f;
  r.m[3][3] = 1.0f;
  return r;
}

template <typename T>
Matrix4 EulerMatrix(T sx, T cx, T sy, T cy, T sz, T cz) {
  Matrix4 r;
  r.m[0][0] = static_cast<float>(cz * cy);
  r.m[0][1] = static_cast<float>(sz * cy);
  r.m[0][2] = static_cast<float>(-sy);
  r.m[1][0] = static_cast<float>(sy * sx * cz - sz * cx);
  r.m[1][1] = static_cast<float>(sy * sx * sz + cz * cx);
  r.m[1][2] = static_cast<float>(cy * sx);
  r.m[2][0] = static_cast<float>(sy * cx * cz + sz * sx);
  r.m[2][1] = static_cast<float>(sy * cx * sz - cz * sx);
  r.m[2][2] = static_cast<float>(cy * cx);
  return r;
}

Matrix4 Zero() {
  Matrix4 r;
  for (auto& row : r.m) std::fill(row, row + 4, 0.0f);
  return r;
}

}  // namespace

bool Matrix4::FromBytes(const uint8_t* bytes, size_t size, Matrix4& out) {
  if (bytes == nullptr || size < 64) return false;
  for (int i = 0; i < 16; ++i) {
    const uint8_t* b = bytes + 4 * i;
    const uint32_t word = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                          static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    out.m[i / 4][i % 4] = std::bit_cast<float>(word);
  }
  return true;
}

Matrix4 Matrix4::FromTranslation(const Vector3& t) {
  Matrix4 r;
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

Matrix4 Matrix4::FromQuaternion(const Quaternion& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Matrix4 r;
  r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
  r.m[0][1] = 2.0f * (x * y + w * z);
  r.m[0][2] = 2.0f * (x * z - w * y);
  r.m[1][0] = 2.0f * (x * y - w * z);
  r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
  r.m[1][2] = 2.0f * (y * z + w * x);
  r.m[2][0] = 2.0f * (x * z + w * y);
  r.m[2][1] = 2.0f * (y * z - w * x);
  r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
  return r;
}

Matrix4 Matrix4::FromEulerAngles(float x, float y, float z) {
  const long double lx = x, ly = y, lz = z;
  return EulerMatrix(std::sin(lx), std::cos(lx), std::sin(ly), std::cos(ly), std::sin(lz),
                     std::cos(lz));
}

Matrix4 Matrix4::FromYawPitch(float pitch, float yaw, float roll) {
  return FromEulerAngles(pitch, yaw, roll);
}

Matrix4 Matrix4::FromEulerAnglesFloat(float x, float y, float z) {
  return EulerMatrix(std::sin(x), std::cos(x), std::sin(y), std::cos(y), std::sin(z),
                     std::cos(z));
}

Matrix4 Matrix4::FromEulerAnglesAboutPoint(float x, float y, float z, const Vector3& point) {
  // T(-p) * R * T(p): the translation is p - p * R.
  Matrix4 r = FromEulerAngles(x, y, z);
  const Vector3 moved = r.TransformPoint(-point);
  r.m[3][0] = moved.x + point.x;
  r.m[3][1] = moved.y + point.y;
  r.m[3][2] = moved.z + point.z;
  return r;
}

Matrix4 Matrix4::FromDirection(const Vector3& forward, const Vector3& up) {
  const Vector3 f = forward * ReciprocalSqrtFast(forward.LengthSquared());
  Vector3 u = up - f * up.Dot(f);
  u *= ReciprocalSqrtFast(u.LengthSquared());
  const Vector3 s = u.Cross(f);
  Matrix4 r;
  const Vector3 rows[3] = {s, u, f};
  for (int i = 0; i < 3; ++i) {
    r.m[i][0] = rows[i].x;
    r.m[i][1] = rows[i].y;
    r.m[i][2] = rows[i].z;
  }
  return r;
}

Matrix4 Matrix4::FromReflectionPlane(const Vector4& plane) {
  const float n[3] = {plane.x, plane.y, plane.z};
  const float k = -2.0f * plane.w * (n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  Matrix4 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = (i == j ? 1.0f : 0.0f) - 2.0f * n[i] * n[j];
    r.m[3][i] = n[i] * k;
  }
  return r;
}

Matrix4 Matrix4::LookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
  return ViewMatrix(eye, target, up, 1e-6f);
}

Matrix4 Matrix4::LookToward(const Vector3& eye, const Vector3& target, const Vector3& up) {
  return ViewMatrix(eye, target, DivideByLength(up), 1e-5f);
}

Matrix4 Matrix4::OrthographicFromExtent(float left, float right, float bottom, float top,
                                        float nearZ, float farZ) {
  Matrix4 r = Zero();
  r.m[0][0] = 2.0f / (right - left);
  r.m[1][1] = 2.0f / (top - bottom);
  r.m[2][2] = 1.0f / (farZ - nearZ);
  r.m[3][2] = -nearZ / (farZ - nearZ);
  r.m[3][3] = 1.0f;
  return r;
}

Matrix4 Matrix4::OrthographicFromBounds(float left, float right, float bottom, float top,
                                        float nearZ, float farZ) {
  Matrix4 r = Zero();
  r.m[0][0] = 2.0f / (right - left);
  r.m[1][1] = 2.0f / (top - bottom);
  r.m[2][2] = 1.0f / (farZ - nearZ);
  r.m[3][0] = (left + right) / (left - right);
  r.m[3][1] = (top + bottom) / (bottom - top);
  r.m[3][2] = nearZ / (nearZ - farZ);
  r.m[3][3] = 1.0f;
  return r;
}

void Matrix4::Multiply(const Matrix4& a, const Matrix4& b, Matrix4& out) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
    }
  }
  out = r;
}

void Matrix4::MultiplyAffine(const Matrix4& a, const Matrix4& b, Matrix4& out) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    }
  }
  for (int j = 0; j < 3; ++j) r.m[3][j] += b.m[3][j];
  out = r;
}

void Matrix4::TransformPoints(const Vector3* in, Vector3* out, size_t count) const {
  const Matrix4 local = *this;
  for (size_t i = 0; i < count; ++i) {
    const Vector3 p = in[i];
    out[i] = local.TransformPoint(p);
  }
}

void Matrix4::RotateX(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  for (int j = 0; j < 3; ++j) {
    const float r1 = m[1][j];
    const float r2 = m[2][j];
    m[1][j] = c * r1 + s * r2;
    m[2][j] = c * r2 - s * r1;
  }
}

void Matrix4::ScaleAndTranslate(const Vector3& scale, const Vector3& translation) {
  const float factors[3] = {scale.x, scale.y, scale.z};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) m[i][j] *= factors[i];
  }
  m[3][0] += translation.x;
  m[3][1] += translation.y;
  m[3][2] += translation.z;
}

Vector3 Matrix4::ToEulerAngles() const {
  float r[3][3];
  for (int i = 0; i < 3; ++i) {
    const float* row = m[i];
    const float f =
        ReciprocalSqrtFast(row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
    for (int j = 0; j < 3; ++j) r[i][j] = row[j] * f;
  }
  // asin(-r02) by way of atan2: near y = +-pi/2 the fast normalisation leaves |r02| an ulp
  // off 1, which asin would turn into an error of 3e-4 (or NaN) and miss the fold below.
  const float y = std::atan2(-r[0][2], std::sqrt(r[0][0] * r[0][0] + r[0][1] * r[0][1]));
  if (std::fabs(std::cos(y)) < 1e-7f) return {std::atan2(r[1][0], r[1][1]), y, 0.0f};
  return {std::atan2(r[1][2], r[2][2]), y, std::atan2(r[0][1], r[0][0])};
}

void Matrix4::Invert() {
  const float a00 = m[0][0], a01 = m[0][1], a02 = m[0][2], a03 = m[0][3];
  const float a10 = m[1][0], a11 = m[1][1], a12 = m[1][2], a13 = m[1][3];
  const float a20 = m[2][0], a21 = m[2][1], a22 = m[2][2], a23 = m[2][3];
  const float a30 = m[3][0], a31 = m[3][1], a32 = m[3][2], a33 = m[3][3];

  // 2x2 minors of the top two rows and of the bottom two rows.
  const float s0 = a00 * a11 - a10 * a01;
  const float s1 = a00 * a12 - a10 * a02;
  const float s2 = a00 * a13 - a10 * a03;
  const float s3 = a01 * a12 - a11 * a02;
  const float s4 = a01 * a13 - a11 * a03;
  const float s5 = a02 * a13 - a12 * a03;
  const float c5 = a22 * a33 - a32 * a23;
  const float c4 = a21 * a33 - a31 * a23;
  const float c3 = a21 * a32 - a31 * a22;
  const float c2 = a20 * a33 - a30 * a23;
  const float c1 = a20 * a32 - a30 * a22;
  const float c0 = a20 * a31 - a30 * a21;

  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  float r = ReciprocalEstimate(det);
  r = 2.0f * r - det * r * r;

  const float adj[4][4] = {
      {a11 * c5 - a12 * c4 + a13 * c3, -a01 * c5 + a02 * c4 - a03 * c3,
       a31 * s5 - a32 * s4 + a33 * s3, -a21 * s5 + a22 * s4 - a23 * s3},
      {-a10 * c5 + a12 * c2 - a13 * c1, a00 * c5 - a02 * c2 + a03 * c1,
       -a30 * s5 + a32 * s2 - a33 * s1, a20 * s5 - a22 * s2 + a23 * s1},
      {a10 * c4 - a11 * c2 + a13 * c0, -a00 * c4 + a01 * c2 - a03 * c0,
       a30 * s4 - a31 * s2 + a33 * s0, -a20 * s4 + a21 * s2 - a23 * s0},
      {-a10 * c3 + a11 * c1 - a12 * c0, a00 * c3 - a01 * c1 + a02 * c0,
       -a30 * s3 + a31 * s1 - a32 * s0, a20 * s3 - a21 * s1 + a22 * s0}};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) m[i][j] = adj[i][j] * r;
  }
}

void Matrix4::InvertGeneral(Matrix4& out) const {
  const Matrix4 input = *this;
  float a[4][8];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      a[i][j] = input.m[i][j];
      a[i][j + 4] = i == j ? 1.0f : 0.0f;
    }
  }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int i = col + 1; i < 4; ++i) {
      if (std::fabs(a[i][col]) > std::fabs(a[pivot][col])) pivot = i;
    }
    if (a[pivot][col] == 0.0f) {
      out = input;
      return;
    }
    if (pivot != col) {
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
    }
    const float p = a[col][col];
    for (int j = 0; j < 8; ++j) a[col][j] /= p;
    for (int i = 0; i < 4; ++i) {
      if (i == col) continue;
      const float f = a[i][col];
      if (f == 0.0f) continue;
      for (int j = 0; j < 8; ++j) a[i][j] -= f * a[col][j];
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) out.m[i][j] = a[i][j + 4];
  }
}

void Matrix4::InvertRigid() {
  std::swap(m[0][1], m[1][0]);
  std::swap(m[0][2], m[2][0]);
  std::swap(m[1][2], m[2][1]);
  const Vector3 t(m[3][0], m[3][1], m[3][2]);
  for (int j = 0; j < 3; ++j) m[3][j] = -(t.x * m[0][j] + t.y * m[1][j] + t.z * m[2][j]);
}
