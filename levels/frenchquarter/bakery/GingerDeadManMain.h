#pragma once

// A gingerdead man: rides out of the oven, roams round the place the oven gave it,
// growls now and then and lunges at the hero in front of it. Blows kill it at once; the
// blender's attack makes it play its blended clip first.

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "objects/MonsterMain.h"

class SoundNode;

class GingerDeadManMain : public MonsterMain {
 public:
  enum State : int32_t { kRiding = 1, kRoam = 2, kRecover = 3, kHurt = 4, kBlended = 5, kLunge = 6 };
  enum Timer : int32_t { kTimerLungeEnd = 0, kTimerRecovered = 1, kTimerGrowl = 2 };
  static constexpr int32_t kMessageOvenRiderOut = 21;
  static constexpr int32_t kMessageOvenStop = 22;
  static constexpr int32_t kMessageOvenStart = 23;
  static constexpr int32_t kMessageOvenManDied = 24;
  static constexpr float kLungeTime = 0.75f;
  static constexpr float kRecoverTime = 0.5f;
  static constexpr float kBlendTime = 0.1f;
  static constexpr float kTurnRate = 4.0f;
  static constexpr float kRoamSpeed = 0.25f;
  static constexpr float kLungeSpeed = 0.5f;
  static constexpr uint32_t kAttackSoundFlags = 13;
  static constexpr uint32_t kGrowlFlags = 0x28;

  explicit GingerDeadManMain(TorvaSceneNode* node);
  ~GingerDeadManMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;
  void Explode() override;
  void Kill() override;

  // Whether a hero at offset d from a man facing f is in his lunge: ahead (0 < d·f < range)
  // and nearer than the range.
  static bool InLungeReach(const Vector3& d, const Vector3& f, float range);
  // The size factor for variance s and a random number r in [0, 1).
  static float SizeFactor(float variance, float random) { return (1.0f - variance) + 2.0f * variance * random; }

  SoundNode* GetAttackSound() const;

 private:
  void StopAttackSound();
  void Die(bool notifyHero);
  void PlayClip(const ClipHandle& clip, bool loop);
  bool HeroLungeable() const;

  ClipHandle ovenClip_;
  ClipHandle idleClip_;
  ClipHandle walkClip_;
  ClipHandle damageClip_;
  ClipHandle blendedClip_;
  ClipHandle attackClip_;
  SoundNode* attackSound_ = nullptr;
  int32_t previousState_ = -1;
};
