#pragma once

// The collision queries every moving thing asks: sweep a sphere (a segment with radius
// 0) through the world tree and the collidable nodes and return the nearest contact.
// Contacts that the mover lets pass, and the contact a query ends with, are told to the
// scripts of both nodes. Main thread only.

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "world/collision/CollisionHit.h"

class CollidableNode;
class TorvaSceneNode;

// Bits of a query's flags.
enum CollideFlags : uint32_t {
  // Leave out the bone-tree models, except those swept as moving platforms.
  kCollideSkipModels = 0x01,
  // Sweep moving-platform models against their previous frame's placement.
  kCollideMovingPlatforms = 0x02,
  // With kCollideMovingPlatforms: take the end point in the previous placement too.
  kCollidePreviousEnd = 0x04,
  // Skip triangles flagged 0x2000 or 0x4000.
  kCollideSkipMarkedTriangles = 0x10,
  // Without kCollideSkipMarkedTriangles: skip no triangle (else 0x4000 ones are skipped).
  kCollideAllTriangles = 0x20,
  // Leave the world tree out.
  kCollideNoWorld = 0x40,
};

// Sweeps a sphere of radius from start to end; mover (may be null) is never hit, and
// without a mover only the world and the bone-tree models are tested. Fills and returns
// result.
RefHandle<CollisionHit>& Collide(RefHandle<CollisionHit>& result, const Vector3& start, const Vector3& end,
                                 float radius, TorvaSceneNode* mover, uint32_t flags);

// Sweeps an upright capsule standing on base by motion.
RefHandle<CollisionHit>& CollideCapsule(RefHandle<CollisionHit>& result, const Vector3& base, float height,
                                        float radius, const Vector3& motion, TorvaSceneNode* mover,
                                        uint32_t flags);

// Sweeps an upright capsule standing on base straight up (distance >= 0) or down. The
// fraction measures the requested travel, so a contact within the capsule's own first
// half height gives a negative one.
RefHandle<CollisionHit>& CollideCapsuleVertical(RefHandle<CollisionHit>& result, const Vector3& base,
                                                float height, float distance, float radius,
                                                TorvaSceneNode* mover, uint32_t flags);

// A capsule standing on base that does not move, swept as CollideCapsule sweeps it; then,
// when it met nothing, the vertical sweep of a capsule standing on verticalBase as
// CollideCapsuleVertical sweeps it, both asking the models in one pass: true with both
// filled. False with only capsule filled when it met something, as a script told of it may
// have moved anything: the caller sweeps the second itself.
bool CollideStillCapsuleThenVertical(RefHandle<CollisionHit>& capsule, RefHandle<CollisionHit>& vertical,
                                     const Vector3& base, float height, float radius, const Vector3& verticalBase,
                                     float verticalHeight, float distance, float verticalRadius,
                                     TorvaSceneNode* mover, uint32_t flags);

// Opened around the queries of one move. Between them nothing else runs, so a model's
// placement and bone matrices, once read in full, are taken as they stand for the rest
// of the move instead of being read and compared again by every query. Whatever may
// change the scene in between (a script told of a contact, the mover turning) runs
// inside a Pause, after which everything is read afresh. Scopes nest; a query run
// outside any scope, or inside a pause, reads everything.
class CollisionQueryBatch {
 public:
  CollisionQueryBatch();
  // The batch of one mover's move, whose queries then know it as a collidable node
  // without looking it up.
  explicit CollisionQueryBatch(CollidableNode* mover);
  ~CollisionQueryBatch();
  CollisionQueryBatch(const CollisionQueryBatch&) = delete;
  CollisionQueryBatch& operator=(const CollisionQueryBatch&) = delete;

  class Pause {
   public:
    Pause();
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
  };

 private:
  CollidableNode* outerMover_ = nullptr;
};
