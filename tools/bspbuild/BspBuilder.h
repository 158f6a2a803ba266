#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/math/Vector3.h"
#include "tools/bspbuild/BspImage.h"

// Compiles a triangle soup into a collision tree image.
//
// A triangle's front is the side its normal (p1 - p0) x (p2 - p0) points to; only that side
// is solid to segment traces. Each node splits space by the plane of its first triangle
// and holds every triangle that lies in that plane facing the same way; triangles that
// straddle a node plane are cut into pieces that keep the original plane and flags.
// Degenerate (zero-area) triangles are dropped; an empty soup gives an image without
// nodes, which loads as an empty tree.
class BspBuilder {
 public:
  void AddTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2, uint32_t flags);
  size_t TriangleCount() const { return input_.size(); }

  // The image's parts; the triangles it holds (pieces included) are image.triangles.
  BspImage Build() const;

 private:
  struct InputTriangle {
    Vector3 corners[3];
    uint32_t flags;
  };
  std::vector<InputTriangle> input_;
};
