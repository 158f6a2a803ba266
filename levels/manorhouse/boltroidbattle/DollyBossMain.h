#pragma once

// The doll boss, the critter "dollyboss": she stands in the arena's middle, turns and tilts
// after the hero, fires her gun when he comes near, throws homing poodle grenades after a
// taunt, and is hurt only by a train ridden into her; the third hit beats her.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "objects/MonsterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class DollyBossMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateInactive = 0,
    kStateWaiting = 1,
    kStateIdle = 2,
    kStateHeadSpin = 3,
    kStateGunUp = 4,
    kStateGunDown = 5,
    kStateGunAttack = 6,
    kStatePoodleAttack = 7,
    kStateTaunt = 8,
    kStateDamaged = 9,
    kStateHit = 10,
    kStateDead = 11,
  };
  enum Action : int32_t {
    kIdle = 0, kHeadSpin, kGunAttack, kPoodleAttack, kGunUp, kGunDown, kTaunt, kDamage, kActionCount
  };
  static constexpr int32_t kLevels = 3;
  static constexpr float kBlendSeconds = 0.2f;
  static constexpr float kHitWaitSeconds = 2.0f;
  // The gun is held this far below her forward axis; her bullets fly along it.
  static constexpr float kGunTiltDegrees = 18.5f;
  static constexpr float kTargetsClearedReach = 8.0f;
  static constexpr int32_t kAchievementDollyBeaten = 23;
  static constexpr uint32_t kHoverSoundFlags = 9;
  static constexpr uint32_t kCueFlags = 0x20;

  explicit DollyBossMain(TorvaSceneNode* node);
  ~DollyBossMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  // The base name of an action's clips at an injury level; empty for the damage clips at
  // level 0, which has none.
  static std::string ClipBaseName(int32_t action, int32_t level);
  // The radius a "trigger_blowup<radius>" event names: the number after the 14-letter
  // prefix (any case); 0 for no prefix, no number, trailing text or anything not above 0.
  static float BlowupRadius(std::string_view eventName);
  // The attack roll: the taunt for r in 0..chance while the hero can be damaged, else the
  // head spin.
  static int32_t RollAttack(uint32_t random, float chance, bool heroDamageable);

  ClipList clips[kActionCount][kLevels];
  AssetHandle<AnimationClip> deathClip;
  int32_t injuryLevel = 0;
  NodeLink voice;
  std::deque<std::string> giggleLines;
  std::deque<std::string> tauntLines;

 private:
  void PlayAction(int32_t action, bool blend, bool loop);
  void Track(float dt);
  void FireBullet();
  void ThrowGrenade();
  void SayLine(std::deque<std::string>& lines);
  void BlowUpTargets(float radius);
  void GiveHeroBack();
  void EndOfBattle();
  void ShowAndHover();
};
