#pragma once

// The piston line of the sausage works: stopped at every load of the zone, started for
// good by its wall switch, shown on its own camera while the hero waits.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"

class AnimationClip;

class PistonLineMain : public CritterMain {
 public:
  enum State : int32_t { kStateRunning = 0, kStateStopped = 1 };
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kStartTimer = 0;
  static constexpr int32_t kReleaseTimer = 1;
  static constexpr float kStartDelay = 0.75f;
  static constexpr float kReleaseDelay = 1.0f;

  explicit PistonLineMain(TorvaSceneNode* node);
  ~PistonLineMain() override;

  // Only a stopped line starts: the pistons cannot be stopped again.
  void Activate() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Running plays the pistons' clip looped; stopped plays none.
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> runClip;
  AssetHandle<AnimationClip> stoppedClip;
};
