#pragma once

// The hero on the boomerang's rope from a swing hook. He first flies on from the hop
// toward the hook until he falls within the swing angle below it, then swings as a
// pendulum of fixed amplitude whose plane the player turns; the hero camera frames the
// swing with a wider view. Jump launches him off the rope; a hit or a wall drops him.

#include <array>
#include <cstdint>

#include "foundation/AssetCache.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class Taddo;

class TaddoSwing : public CritterMain {
 public:
  enum SwingState : int32_t { kApproach = 0, kSwinging = 1 };
  static constexpr int32_t kMessageSwingCount = 20;
  static constexpr int kRopeEffects = 20;
  // 72 degrees either side of straight down.
  static constexpr float kMaxSwingAngle = 1.2566371f;

  explicit TaddoSwing(TorvaSceneNode* node);

  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;

  AssetHandle<AnimationClip> flipClip;
  AssetHandle<AnimationClip> swingForwardClip;
  AssetHandle<AnimationClip> swingBackClip;
  bool swingingBack = true;
  TorvaSceneNode* hookNode = nullptr;
  // Links: a level's unload may destroy the effects first.
  std::array<NodeLink, kRopeEffects> ropeEffects;
  // Horizontal, from the hook toward the hero; he faces its reverse.
  Vector3 swingPlane;
  Vector3 pivot;
  float ropeLength = 0.0f;
  float hookRopeLength = 1.0f;
  float omega = 0.0f;
  float phase = 0.0f;
  // From straight down.
  float swingAngle = 0.0f;
  float maxSwingAngle = kMaxSwingAngle;
  Vector3 launchVelocity;
  Vector3 savedCameraPosition;
  Quaternion savedCameraRotation;
  float savedFieldOfView = 0.0f;
  float cameraBlend = 0.0f;
  int32_t swingCount = 0;

 private:
  Taddo* GetTaddo() const;
  void StartSwing(Taddo& hero);
  void Approach(Taddo& hero, float dt);
  void Swing(Taddo& hero, float dt);
  void Dismount(Taddo& hero);
  void FaceHook(Taddo& hero);
  void PlaceRope(Taddo& hero);
  void EndRope();
  bool ropeEnded_ = false;
};
