#pragma once

// The safe over the docks and the switch that drops it. The pig's charge presses the
// switch; the rope drops the safe, and a hero standing in its circle is flattened and
// the pig beaten. The rope then lifts the safe back and tells the switch, which comes up
// once nothing has leant on it for a second.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class SafeHookRopeMain : public CritterMain {
 public:
  enum State : int32_t { kStateHanging = 0, kStateDropping = 1, kStateLifting = 3 };
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageDrop = 20;
  // To the switch once the safe is back up.
  static constexpr int32_t kMessageSafeUp = 20;
  // To the hero: let go, be flattened for so many seconds, then celebrate.
  static constexpr int32_t kMessageHeroDrop = 23;
  static constexpr int32_t kMessageFlatRecover = 20;
  static constexpr int32_t kMessageFlatCelebrate = 22;
  static constexpr int32_t kFlatSeconds = 5;
  static constexpr float kSweepDepth = 100.0f;
  static constexpr int32_t kDustPuffs = 20;
  static constexpr float kCameraSeconds = 3.0f;
  static constexpr float kBandBelow = 0.1f;

  explicit SafeHookRopeMain(TorvaSceneNode* node);
  ~SafeHookRopeMain() override;

  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override { state = newState; }
  // The hero gets his collidable flag back if the rope goes in mid-drop.
  void Kill() override;

  // Whether the safe landing at the landing point catches the hero.
  bool CatchesHero() const;
  void Land();

  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> dropClip;
  AssetHandle<AnimationClip> liftClip;
  Vector3 landingPoint;
  bool heroWasCollidable = false;

 private:
  void RestoreHeroCollidable();
};

class SwitchSafeMain : public CritterMain {
 public:
  enum State : int32_t { kStateReady = 0, kStatePressed = 2, kStateReturning = 4 };
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageSafeUp = 20;
  static constexpr int32_t kTimerReturn = 0;
  static constexpr int32_t kTimerLine = 1;
  static constexpr float kReturnDelay = 1.0f;
  static constexpr float kLineDelay = 4.0f;

  explicit SwitchSafeMain(TorvaSceneNode* node);
  ~SwitchSafeMain() override;

  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void SetState(int32_t newState) override { state = newState; }

  AssetHandle<AnimationClip> onClip;
  AssetHandle<AnimationClip> offClip;
};
