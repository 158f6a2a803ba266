#pragma once

// The blender at the centre of the bakery's puzzle: the wall switch spins it up, the hero
// jumps in and is ground, and the grind's area attack finishes the gingerdead men, stops
// the oven, knocks the flour sack down and retires the switch's pad. Anything else that
// falls in goes back home.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class Critter;
class FireFlyNode;
class SoundNode;
class TaddoGiblets;

class BlenderMain : public CritterMain {
 public:
  enum State : int32_t { kIdle = 0, kSpinningUp = 1, kSpinning = 2, kGrinding = 3 };
  static constexpr int32_t kMessageStart = 20;
  // A bool out: grinding.
  static constexpr int32_t kMessageAskGrinding = 21;
  // To the hero in the blender.
  static constexpr int32_t kMessageComeOut = 20;
  static constexpr int32_t kMessageGroundComeOut = 21;
  // To the switch, the weapon, the oven and the pad.
  static constexpr int32_t kMessageSwitchReturn = 20;
  static constexpr int32_t kMessageWeaponFire = 23;
  static constexpr int32_t kMessageOvenStop = 20;
  static constexpr int32_t kMessagePadRetire = 20;
  enum Timer : int32_t { kTimerLetOut = 0, kTimerCameraBack = 1, kTimerShake = 2, kTimerAttack = 3 };
  static constexpr float kIdleLetOut = 0.5f;
  static constexpr float kGroundLetOut = 3.0f;
  static constexpr float kCameraTime = 3.0f;
  static constexpr float kShakeAfter = 1.0f;
  static constexpr float kAttackAfter = 0.1f;
  static constexpr float kStartPitch = -2.0f;
  static constexpr float kTopPitch = -1.0f;
  static constexpr float kStartVolume = 0.25f;
  static constexpr float kTopVolume = 1.0f;
  static constexpr uint32_t kMotorFlags = 9;
  static constexpr uint32_t kGrindFlags = 5;
  static constexpr float kMotorMinDistance = 3.0f;
  static constexpr float kMotorMaxDistance = 15.0f;

  explicit BlenderMain(TorvaSceneNode* node);
  ~BlenderMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;

  SoundNode* GetMotor() const;
  TaddoGiblets* GetGiblets() const;
  FireFlyNode* GetSmoke() const;
  Critter* GetWeapon() const { return weapon_; }
  bool IsHeroGround() const { return heroGround_; }

 private:
  void Start();
  void Grind();
  void DestroyMotor();

  bool heroGround_ = false;
  AssetHandle<AnimationClip> spinStartClip_;
  AssetHandle<AnimationClip> spinCycleClip_;
  AssetHandle<AnimationClip> spinTaddoClip_;
  SoundNode* motor_ = nullptr;
  Critter* weapon_ = nullptr;
  TaddoGiblets* giblets_ = nullptr;
  FireFlyNode* smoke_ = nullptr;
};
