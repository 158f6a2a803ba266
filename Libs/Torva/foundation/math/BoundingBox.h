#pragma once

#include <cfloat>

#include "foundation/math/Vector3.h"

// Axis-aligned box. The default box is empty (min FLT_MAX, max -FLT_MAX), so the first
// point added becomes the whole box.
struct BoundingBox {
  Vector3 min{FLT_MAX, FLT_MAX, FLT_MAX};
  Vector3 max{-FLT_MAX, -FLT_MAX, -FLT_MAX};

  constexpr BoundingBox() = default;
  constexpr BoundingBox(const Vector3& min_, const Vector3& max_) : min(min_), max(max_) {}

  void AddPoint(const Vector3& p);
  // Grows to hold both corner points of other. Merging an empty box makes this unbounded,
  // so callers skip empty boxes.
  void Merge(const BoundingBox& other);
  // Corner i takes min on each axis whose bit is set in i (bit 0 x, 1 y, 2 z):
  // corner 0 is max, corner 7 is min.
  void GetCorners(Vector3 out[8]) const;
};
