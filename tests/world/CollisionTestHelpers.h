#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"
#include "tools/bspbuild/BspBuilder.h"
#include "tools/bspbuild/BspImage.h"
#include "world/collision/CollisionBsp.h"

namespace collision_test {

inline CollisionBsp LoadTree(const BspImage& image) {
  const std::vector<uint8_t> bytes = image.Serialize();
  return CollisionBsp(bytes.data(), bytes.size());
}

inline CollisionBsp LoadTree(const BspBuilder& builder) { return LoadTree(builder.Build()); }

// Corners a, b, c, d in order round the quad; its front is where (b - a) x (c - a) points.
inline void AddQuad(BspBuilder& builder, const Vector3& a, const Vector3& b, const Vector3& c,
                    const Vector3& d, uint32_t flags) {
  builder.AddTriangle(a, b, c, flags);
  builder.AddTriangle(a, c, d, flags);
}

// Square floor [-5, 5] x [-5, 5] at y = 0, solid from above.
inline void AddFloor(BspBuilder& builder, uint32_t flags) {
  AddQuad(builder, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, flags);
}

// Cube [-1, 1]^3 solid from outside; face i gets flags 1 << i
// (order -x, +x, -y, +y, -z, +z).
inline void AddCube(BspBuilder& builder) {
  const Vector3 p[8] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                        {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
  AddQuad(builder, p[0], p[4], p[6], p[2], 1u << 0);
  AddQuad(builder, p[1], p[3], p[7], p[5], 1u << 1);
  AddQuad(builder, p[0], p[1], p[5], p[4], 1u << 2);
  AddQuad(builder, p[2], p[6], p[7], p[3], 1u << 3);
  AddQuad(builder, p[0], p[2], p[3], p[1], 1u << 4);
  AddQuad(builder, p[4], p[5], p[7], p[6], 1u << 5);
}

// Appends a triangle with its own plane to a hand-made image; returns its index.
inline uint32_t AddRawTriangle(BspImage& image, const Vector3& p0, const Vector3& p1,
                               const Vector3& p2, uint32_t flags) {
  Vector3 n = (p1 - p0).Cross(p2 - p0);
  n *= 1.0f / std::sqrt(n.LengthSquared());
  const uint32_t first = static_cast<uint32_t>(image.points.size());
  image.points.insert(image.points.end(), {p0, p1, p2});
  image.planes.push_back(Vector4(n, -n.Dot(p0)));
  image.triangles.push_back({{first, first + 1, first + 2},
                             static_cast<uint32_t>(image.planes.size() - 1), flags});
  return static_cast<uint32_t>(image.triangles.size() - 1);
}

// A node holding one triangle.
inline BspImage::Node LeafNode(uint32_t triangle, bool front = false, uint32_t back = 0) {
  return {1, static_cast<uint16_t>(front ? 1 : 0), triangle, back};
}

}  // namespace collision_test
