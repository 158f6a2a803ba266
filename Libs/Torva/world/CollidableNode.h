#pragma once

// The base of every scene node that collision queries can hit. A plain collidable node
// is a sphere of its bounding radius about its world position; subclasses give their own
// swept test (Intersect), and a model node with per-bone collision trees exposes them
// through the bone-tree operations below so the queries can sweep them in bone space.

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "scene/TorvaSceneNode.h"
#include "world/collision/CollisionHit.h"

class CollisionBsp;
struct Matrix4;
struct Quaternion;

class CollidableNode : public TorvaSceneNode {
 public:
  // Marks a node the collidable lists take in.
  static constexpr uint32_t kFlagCollidable = 0x10000000;

  explicit CollidableNode(int32_t kind);

  // The node's own swept test of a sphere of radius from start to end; a nothing-hit
  // when it is missed, and always when start is end (queries rely on that to skip it).
  virtual void Intersect(RefHandle<CollisionHit>& hit, const Vector3& start, const Vector3& end,
                         float radius);
  // Asked of a candidate node: false makes the query ignore it for this mover.
  virtual bool AcceptsContact(TorvaSceneNode* mover, const Vector3& motion);
  // Asked of the mover: true makes a contact with candidate stop it; false lets it pass
  // and only tells both scripts.
  virtual bool ShouldCollideWith(CollidableNode* candidate, bool horizontal);
  // False for a class whose AcceptsContact turns down every sweep with a vertical part from
  // a mover that does not lead vertical contacts (below), whatever else it is asked; a class
  // that overrides AcceptsContact says again what holds for it. With only such nodes about,
  // the queries leave them out of those sweeps unasked.
  virtual bool TakesVerticalContacts() const { return true; }
  // Asked of a mover: false when no node that turns down vertical contacts would take one
  // from it.
  virtual bool LeadsVerticalContacts() { return true; }

  // Bone trees of a model node. A node that has them goes in the first collidable list
  // and is swept through its bone trees instead of Intersect.
  virtual bool HasCollisionParts() const { return false; }
  virtual uint32_t GetCollisionBoneCount() const { return 0; }
  // Null for a bone without a tree.
  virtual const CollisionBsp* GetBoneCollisionTree(uint32_t /*bone*/) const { return nullptr; }
  // The bone's current pose matrix, model space.
  virtual void GetBonePoseMatrix(uint32_t bone, Matrix4& out) const;
  // Swept against the previous placement in moving-platform queries.
  virtual bool IsMovingPlatform() const { return false; }
  // The bone's pose matrix of the previous frame; false when the node keeps no previous
  // pose for every bone (the current pose then stands in).
  virtual bool GetPreviousBonePoseMatrix(uint32_t bone, Matrix4& out) const;
  // The world rotation and position the node cached on the previous frame.
  virtual void GetPreviousTransform(Quaternion& rotation, Vector3& position);
  // A value that changes whenever anything the bone-tree operations above give may have
  // changed, so that the queries can keep what they worked out from them; 0 when the node
  // keeps no such value, and they read them again for every move.
  virtual uint64_t GetCollisionPlacementStamp() const { return 0; }

  // Sweep start->end with radius against the sphere at centre of radius sphereRadius; a
  // hit on this node whose plane touches that sphere, else a nothing-hit.
  void SweepAgainstSphere(RefHandle<CollisionHit>& hit, const Vector3& start, const Vector3& end,
                          float radius, const Vector3& centre, float sphereRadius);

  float GetBoundingRadius() const { return boundingRadius_; }
  void SetBoundingRadius(float radius) {
    boundingRadius_ = radius;
    NotifyTransformWatcher();
  }
  bool IsCollisionEnabled() const { return collisionEnabled_; }
  void SetCollisionEnabled(bool enabled) {
    collisionEnabled_ = enabled;
    NotifyTransformWatcher();
  }
  // True when the position the node reports moves with its animation as well as with
  // its transform: a spatial index cannot keep such a node in place.
  virtual bool ReportsAnimatedPosition() const { return false; }
  // The node's place in the collision grid that watches it.
  uint32_t GetGridSlot() const { return gridSlot_; }
  void SetGridSlot(uint32_t slot) { gridSlot_ = slot; }

 protected:
  float boundingRadius_ = 0.0f;
  bool collisionEnabled_ = true;
  uint32_t gridSlot_ = UINT32_MAX;
};
