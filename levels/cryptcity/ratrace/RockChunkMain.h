#pragma once

// The rubble of the boss's stomp: a rock waits over its marker until its timer, falls
// under the rubble gravity, strikes the rider it comes down on, or breaks on the floor
// and leaves a short impact area that strikes the rat inside it. The boss hears once,
// when the last rock of a stomp is gone, however the rocks ended.

#include <cstdint>

#include "objects/CritterMain.h"
#include "objects/Weapon.h"
#include "objects/WeaponMain.h"

class RockChunkMain : public CritterMain {
 public:
  enum State : int32_t { kWaiting = 0, kFalling = 1 };
  static constexpr int32_t kFallTimer = 0;
  static constexpr float kShadowLift = 3.0f;
  static constexpr float kShadowScale = 0.75f;

  explicit RockChunkMain(TorvaSceneNode* node);
  ~RockChunkMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void SetState(int32_t newState) override;

  // The rocks alive now, in every zone.
  static int32_t LiveCount();

 private:
  void Impact();
};

// The impact area a rock leaves on the floor.
class RockImpactWeapon : public Weapon {};

class RockImpactWeaponMain : public WeaponMain {
 public:
  static constexpr const char* kAttackKind = "RockImpact";
  static constexpr float kLimit = 1.0f;
  static constexpr float kGrowth = 20.0f;

  explicit RockImpactWeaponMain(TorvaSceneNode* node);

  // The weapon's step; once the crash's effect has run its duration the area ends, its last
  // grit left to settle on its own.
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;
};
