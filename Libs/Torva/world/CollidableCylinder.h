#pragma once

// A collidable node shaped as an upright cylinder standing on its world position and
// rising along +Y.

#include "world/CollidableNode.h"

class CollidableCylinder : public CollidableNode {
 public:
  explicit CollidableCylinder(int32_t kind) : CollidableNode(kind) {}

  void Intersect(RefHandle<CollisionHit>& hit, const Vector3& start, const Vector3& end,
                 float radius) override;

  // Both keep the bounding radius at the half-height corner: sqrt(radius^2 + (height/2)^2).
  void SetHeight(float height);
  void SetRadius(float radius);
  float GetHeight() const { return height_; }
  float GetRadius() const { return radius_; }

 private:
  void UpdateBoundingRadius();

  float height_ = 0.0f;
  float radius_ = 0.0f;
};
