#include "foundation/math/BoundingBox.h"

#include <algorithm>

void BoundingBox::AddPoint(const Vector3& p) {
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void BoundingBox::Merge(const BoundingBox& other) {
  AddPoint(other.min);
  AddPoint(other.max);
}

void BoundingBox::GetCorners(Vector3 out[8]) const {
  for (int i = 0; i < 8; ++i) {
    out[i] = {(i & 1) ? min.x : max.x, (i & 2) ? min.y : max.y, (i & 4) ? min.z : max.z};
  }
}
