#pragma once

// The hang from a ledge the probe found: the grab clip, then the hang, from which the
// player climbs up (stick forward or jump) or drops off (stick back). On a ledge that is
// part of an animated model he rides the ledge's bone. He cannot be hurt while he hangs;
// whatever is pushed over the hang ends it.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "scene/TorvaScript.h"
#include "world/AnimationClip.h"

class Taddo;

class TaddoHang : public TorvaScript {
 public:
  enum HangState : int32_t { kGrab = 1, kHanging = 2, kClimbing = 3, kClimbed = 4 };
  static constexpr uint8_t kNoBone = 255;

  explicit TaddoHang(TorvaSceneNode* node);

  void Update() override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  // Ends the hang and accepts the script.
  bool AcceptScript(const std::string& className) override;
  // However the hang ends, his shadow comes back.
  void Kill() override;

  AssetHandle<AnimationClip> hangClip;
  AssetHandle<AnimationClip> climbClip;
  AssetHandle<AnimationClip> grabClip;
  int32_t hangState = 0;
  // An event of the climb clip has passed: stick input may cut the climb short.
  bool eventSeen = false;
  uint8_t ledgeBone = kNoBone;
  // His pose in the frame of the ledge's bone.
  Vector3 boneOffset;
  Quaternion boneRotation;

 private:
  Taddo* GetTaddo() const;
  void EnterState(int32_t newState);
  // Whether the ledge still holds him; it may move him with its bone.
  bool FollowLedge(Taddo& hero);
  // The stick along his facing, as the camera turns it.
  static float ForwardInput(const Taddo& hero);
  void End();
};
