#include "world/CollidableCylinder.h"

#include <cmath>

void CollidableCylinder::SetHeight(float height) {
  height_ = height;
  UpdateBoundingRadius();
}

void CollidableCylinder::SetRadius(float radius) {
  radius_ = radius;
  UpdateBoundingRadius();
}

void CollidableCylinder::UpdateBoundingRadius() {
  const float halfHeight = height_ * 0.5f;
  SetBoundingRadius(std::sqrt(radius_ * radius_ + halfHeight * halfHeight));
}

void CollidableCylinder::Intersect(RefHandle<CollisionHit>& hit, const Vector3& start, const Vector3& end,
                                   float radius) {
  const Vector3 c = GetWorldPosition();
  const float r = radius;
  const double dx = double(end.x) - start.x;
  const double dy = double(end.y) - start.y;
  const double dz = double(end.z) - start.z;

  if (std::fabs(dy) < 1e-9) {
    // Level motion: the mover's sphere cuts a circle of radius u at the cylinder's end caps.
    if (start.y <= c.y - r || start.y >= c.y + height_ + r) {
      hit = MakeEmptyHit();
      return;
    }
    float u = r;
    if (start.y < c.y) {
      const float below = c.y - start.y;
      u = std::sqrt(r * r - below * below);
    } else if (start.y > c.y + height_) {
      const float above = start.y - c.y - height_;
      u = std::sqrt(r * r - above * above);
    }
    SweepAgainstSphere(hit, start, end, u, Vector3(c.x, start.y, c.z), radius_);
    return;
  }

  if (std::fabs(dx) < 1e-9 && std::fabs(dz) < 1e-9) {
    // Straight up or down: the side wall is reached only within r of the axis circle.
    const float hx = start.x - c.x;
    const float hz = start.z - c.z;
    const float e = std::sqrt(hx * hx + hz * hz) - radius_;
    if (e >= r) {
      hit = MakeEmptyHit();
      return;
    }
    const float u = e > 0.0f ? std::sqrt(r * r - e * e) : r;
    const float halfHeight = height_ * 0.5f;
    SweepAgainstSphere(hit, start, end, u, Vector3(start.x, c.y + halfHeight, start.z), halfHeight);
    return;
  }

  CollidableNode::Intersect(hit, start, end, radius);
}
