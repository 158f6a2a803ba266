#pragma once

// The bakery's wall switch: pulled from its pad, it starts the blender; the blender sends
// it back up after a grind. Whether it was ever pulled is saved ("pulledonce").

#include <cstdint>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class WallSwitchMain : public CritterMain {
 public:
  enum State : int32_t { kUp = 0, kPulling = 1, kDown = 2, kReturning = 3 };
  static constexpr int32_t kMessageReturn = 20;
  // An int out: pulled once.
  static constexpr int32_t kMessageAskPulled = 21;
  static constexpr int32_t kMessageStartBlender = 20;

  explicit WallSwitchMain(TorvaSceneNode* node);

  // Offered in state 0 while his hands allow a switch; the pull acts on the same test,
  // so a worn thing stays in hand.
  bool IsActivatable() override;
  void Activate() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  int32_t pulledOnce = 0;

 private:
  AssetHandle<AnimationClip> leverClip_;
};
