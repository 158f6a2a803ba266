#pragma once

// The hero squashed flat by a hazard: he lies flattened, out of everything's
// way, until the hazard tells him when to pop back up (message 20 with the
// seconds); without that he stays flat.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "scene/TorvaScript.h"
#include "world/AnimationClip.h"

class TaddoFlat : public TorvaScript {
 public:
  // With a whole number of seconds: he recovers after that long.
  static constexpr int32_t kMessageRecoverAfter = 20;
  // He says a line as he recovers.
  static constexpr int32_t kMessageSayOnRecover = 21;
  // He celebrates once he has recovered.
  static constexpr int32_t kMessageCelebrateAfter = 22;
  static constexpr int32_t kTimerRecover = 0;

  explicit TaddoFlat(TorvaSceneNode* node);
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  AssetHandle<AnimationClip> flattenClip;
  AssetHandle<AnimationClip> recoverClip;
  bool recovering = false;
  bool sayOnRecover = false;
  bool celebrateAfter = false;
  // The hit timer and invincibility he was flattened with, held while he lies flat.
  float heldHitTimer = 0.0f;
  float heldInvincibility = 0.0f;
};
