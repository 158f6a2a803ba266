#pragma once

// The critters of the sausage works (beavers, mice and raccoons): heavy objects the
// hero carries on his back, and small creatures that idle, scurry about near home, and
// stay put chattering while a belt or the bucket line carries them. The grinder sends a
// delivered critter home; the caught sausage removes them all. The kinds differ only in
// their clips.

#include <array>
#include <cstdint>
#include <deque>

#include "foundation/AssetCache.h"
#include "objects/HeavyObjectMain.h"
#include "scene/WaveAsset.h"
#include "world/AnimationClip.h"

class SausageCritterMain : public HeavyObjectMain {
 public:
  enum State : int32_t {
    kStateIdle = 0,
    kStateHeld = 1,
    kStateStill = 2,
    kStateScurry = 3,
    kStateRiding = 4,
    kStateTalking = 5,
  };

  static constexpr int32_t kMessageGoHome = 25;
  static constexpr int32_t kMessageRemove = 26;
  static constexpr int32_t kDelayTimer = 0;
  // A contact counts as standing on a belt above this upward normal.
  static constexpr float kBeltNormalUp = 0.2f;

  struct Dialogue {
    AssetHandle<AnimationClip> clip;
    std::deque<AssetHandle<WaveAsset>> sounds;
  };
  // The clip names of one kind.
  struct ClipNames {
    const char* idle;
    const char* wiggle;
    const char* scurry;
    std::array<const char*, 3> dialogues;
  };

  explicit SausageCritterMain(TorvaSceneNode* node);
  ~SausageCritterMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void SetState(int32_t newState) override;

  // Whole seconds between the truncated bounds, drawn with the random number; a range
  // of 0 or less gives the truncated minimum.
  static uint32_t DelaySeconds(float minimum, float maximum, uint32_t random);

  std::deque<AssetHandle<AnimationClip>> idleClips;
  std::deque<AssetHandle<AnimationClip>> wiggleClips;
  std::deque<AssetHandle<AnimationClip>> scurryClips;
  std::array<Dialogue, 3> dialogues;
  // Touched a belt during the last frame.
  bool onBelt = false;

 protected:
  // The kinds' constructors: the clips, then the idle state.
  void Begin(const ClipNames& names);

 private:
  void PlayLooped(std::deque<AssetHandle<AnimationClip>>& clips);
  void PostDelay(float minimum, float maximum);
  // The world position at the start of the last update, and the speed the belt carried
  // the critter at, which it keeps when it leaves the belt.
  Vector3 lastPosition_;
  Vector3 rideVelocity_;
  bool hasLastPosition_ = false;
};

class BeaverMain : public SausageCritterMain {
 public:
  explicit BeaverMain(TorvaSceneNode* node);
  ~BeaverMain() override;
};

class MouseMain : public SausageCritterMain {
 public:
  explicit MouseMain(TorvaSceneNode* node);
  ~MouseMain() override;
};

class RaccoonMain : public SausageCritterMain {
 public:
  explicit RaccoonMain(TorvaSceneNode* node);
  ~RaccoonMain() override;
};
