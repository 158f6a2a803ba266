#include "world/CollidableNode.h"

#include <cmath>

#include "foundation/math/Intersection.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector4.h"

CollidableNode::CollidableNode(int32_t kind) : TorvaSceneNode(kind) {
  SetFlags(kFlagCollidable, true, false);
}

void CollidableNode::Intersect(RefHandle<CollisionHit>& hit, const Vector3& start, const Vector3& end,
                               float radius) {
  SweepAgainstSphere(hit, start, end, radius, GetWorldPosition(), boundingRadius_);
}

bool CollidableNode::AcceptsContact(TorvaSceneNode* /*mover*/, const Vector3& /*motion*/) { return true; }

bool CollidableNode::ShouldCollideWith(CollidableNode* /*candidate*/, bool /*horizontal*/) { return true; }

void CollidableNode::GetBonePoseMatrix(uint32_t /*bone*/, Matrix4& out) const { out = Matrix4(); }

bool CollidableNode::GetPreviousBonePoseMatrix(uint32_t /*bone*/, Matrix4& /*out*/) const { return false; }

void CollidableNode::GetPreviousTransform(Quaternion& rotation, Vector3& position) {
  rotation = GetWorldRotation();
  position = GetWorldPosition();
}

void CollidableNode::SweepAgainstSphere(RefHandle<CollisionHit>& hit, const Vector3& start,
                                        const Vector3& end, float radius, const Vector3& centre,
                                        float sphereRadius) {
  const Vector3 d = end - start;
  // Also catches a zero motion, so the length below is never 0.
  if ((centre - start).Dot(d) <= 0.0f) {
    hit = MakeEmptyHit();
    return;
  }
  const float length = std::sqrt(d.LengthSquared());
  float entry = 0.0f;
  float exit = 0.0f;
  if (!IntersectRaySphere(Vector4(centre, radius + sphereRadius), start, d * (1.0f / length), entry, exit)) {
    hit = MakeEmptyHit();
    return;
  }
  const float fraction = entry / length;
  if (!(fraction < 1.0f)) {
    hit = MakeEmptyHit();
    return;
  }
  hit = MakeNodeHit(this, fraction);
  Vector3 n = start + d * fraction - centre;
  // A sweep starting on the centre has no contact direction: face the motion.
  if (n.LengthSquared() < 1e-20f) n = -d;
  n *= 1.0f / std::sqrt(n.LengthSquared());
  hit->plane = Vector4(n, -n.Dot(centre + n * sphereRadius));
}
