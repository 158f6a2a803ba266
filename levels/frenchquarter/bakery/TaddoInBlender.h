#pragma once

// The hero inside the blender: hidden in the jar until the blender lets him out, then the
// exit clip and, when he was ground, a dazed reaction before play resumes.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "player/TaddoShared.h"
#include "world/AnimationClip.h"

class TaddoInBlender : public TaddoShared {
 public:
  static constexpr int32_t kMessageComeOut = 20;
  static constexpr int32_t kMessageGroundComeOut = 21;
  static constexpr const char* kSeatBone = "locator_taddoblender";
  static constexpr float kSeatDrop = 1.0f;
  static constexpr float kSeatProbeRadius = 0.01f;

  explicit TaddoInBlender(TorvaSceneNode* node);

  void OnAnimationFinished() override;
  bool AcceptScript(const std::string& className) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  bool IsGround() const { return ground_; }

 private:
  void ComeOut();

  AssetHandle<AnimationClip> exitClip_;
  AssetHandle<AnimationClip> reactionClip_;
  bool ground_ = false;
};
