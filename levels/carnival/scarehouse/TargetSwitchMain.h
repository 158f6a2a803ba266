#pragma once

// A target switch of the scare house ("scareSwitchA", "scareSwitchB"): a needle that hits
// it flips it and tells the ride car which switch it was. It can be hit again once its
// clip has ended.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

// The target's node (object type "targetSwitch"): only a needle strikes it. Anything else
// passes, so the car and its rider never run into a target beside the track, and a target
// needs no kind that would make it solid.
class TargetSwitch : public Critter {
 public:
  bool AcceptsContact(TorvaSceneNode* mover, const Vector3& motion) override;
  bool TakesVerticalContacts() const override { return true; }
};

class TargetSwitchMain : public CritterMain {
 public:
  enum State : int32_t { kStateReady = 0, kStateHit = 1 };
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageHit = 20;
  // Argument: the car node.
  static constexpr int32_t kMessageCar = 21;

  explicit TargetSwitchMain(TorvaSceneNode* node);
  ~TargetSwitchMain() override;

  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> hitClip;
  TorvaSceneNode* car = nullptr;
};
