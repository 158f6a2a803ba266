#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"
#include "world/collision/RefHandle.h"

class TorvaSceneNode;

// The result of every collision query: a pooled record handed out through RefHandle.
struct CollisionHit {
  std::atomic<int32_t> count{0};
  // Surface flags of the hit triangle; 0 when no triangle was hit.
  uint32_t flags = 0;
  // Where along the query's start->end the contact happens; 1 when nothing was hit.
  float fraction = 1.0f;
  // The scene node that was hit; null for the world and for nothing.
  TorvaSceneNode* node = nullptr;
  // Contact plane in world space: unit normal and d, n.p + d = 0 on the plane.
  Vector4 plane;
  // Model bone whose collision tree was hit.
  uint8_t bone = 0;
  // Set for a hit on a model swept as a moving platform; the two fields below then hold
  // how far the contact point moved and how the platform bone turned since the last frame.
  bool moving = false;
  Vector3 displacement;
  Quaternion rotation;

  // The contact plane's unit normal.
  Vector3 Normal() const { return Vector3(plane.x, plane.y, plane.z); }

  // A reset record from the global pool (main thread only).
  static RefHandle<CollisionHit> Acquire();

  // Clears the result fields (the rotation stays as it was) and makes handle refer to
  // this record, adding a reference.
  void Reset(RefHandle<CollisionHit>& handle);

  // A contact is a triangle hit or a node hit.
  bool IsHit() const { return flags != 0 || node != nullptr; }
};

// The nothing-hit: fraction 1, no flags, no node.
RefHandle<CollisionHit> MakeEmptyHit();
// A hit on node at fraction, bone 0.
RefHandle<CollisionHit> MakeNodeHit(TorvaSceneNode* node, float fraction);
// Another handle to the same hit (one more reference).
inline RefHandle<CollisionHit> CopyHitHandle(const RefHandle<CollisionHit>& hit) { return hit; }
