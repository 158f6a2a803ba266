#pragma once

// The frog gate trap of main street's side yard: the first time the hero walks in, the two
// gates slam shut, a cut-away shows the trap and frogs drop in at their spots; the last
// frog's death opens the gates, shows the reward and solves the trap for good. The hero
// dying inside resets it.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "shared/PitFrogMain.h"
#include "shared/PowerIconMain.h"
#include "world/AnimationClip.h"

class GatesRegionMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageHeroRespawned = 2;
  static constexpr int32_t kMessageFrogDied = 20;
  static constexpr int32_t kCutawayTimer = 0;
  static constexpr float kCutawaySeconds = 2.0f;
  // Frogs are lettered a.. and each needs its locator.
  static constexpr int32_t kMinFrogs = 1;
  static constexpr int32_t kMaxFrogs = 20;
  static constexpr const char* kCamera = "cutaway_ratTrapCamera";

  explicit GatesRegionMain(TorvaSceneNode* node);
  ~GatesRegionMain() override;

  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnEnter(TorvaSceneNode* node) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // The frog at "locator_<name>"; false (nothing spawned) when the locator is missing.
  bool SpawnGateFrog(const std::string& name);
  // The frog count the tuning asks for, within 1..20.
  static int32_t TrapFrogCount();

  bool solved = false;
  int32_t frogs = 0;
};

class GateTrapMain : public CritterMain {
 public:
  enum State : int32_t { kStateOpen = 0, kStateShut = 1, kStateOpening = 2, kStateShutting = 3 };
  static constexpr int32_t kMessageShut = 20;
  static constexpr int32_t kMessageOpen = 21;
  static constexpr int32_t kMessageReset = 22;

  explicit GateTrapMain(TorvaSceneNode* node);
  ~GateTrapMain() override;

  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  AssetHandle<AnimationClip> openClip;

 private:
  void StandOpen();
};

class GateFrogMain : public PitFrogMain {
 public:
  explicit GateFrogMain(TorvaSceneNode* node);
  ~GateFrogMain() override;

  // A death is passed on to the trap's region "gates".
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class RewardGateFrogMain : public RewardPowerIconMain {
 public:
  explicit RewardGateFrogMain(TorvaSceneNode* node) : RewardPowerIconMain(node) {}
};
