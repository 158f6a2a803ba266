/*
 * Takes hit records from the global pool in their nothing-hit state, which callers then fill in.
 */
#include "world/collision/CollisionHit.h"

#include "world/collision/CollisionHitPool.h"

RefHandle<CollisionHit> CollisionHit::Acquire() { return CollisionHitPool::Global().Acquire(); }

void CollisionHit::Reset(RefHandle<CollisionHit>& handle) {
  flags = 0;
  fraction = 1.0f;
  node = nullptr;
  plane = Vector4();
  bone = 0;
  moving = false;
  displacement = Vector3();
  handle = RefHandle<CollisionHit>(this);
}

RefHandle<CollisionHit> MakeEmptyHit() { return CollisionHit::Acquire(); }

RefHandle<CollisionHit> MakeNodeHit(TorvaSceneNode* node, float fraction) {
  // Flags stay 0 here, so IsHit recognises this hit only by a node that is not null.
  RefHandle<CollisionHit> hit = CollisionHit::Acquire();
  hit->node = node;
  hit->fraction = fraction;
  return hit;
}
