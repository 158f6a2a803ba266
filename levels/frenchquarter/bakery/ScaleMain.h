#pragma once

// The scale by the storage room: the hero's weight opens the door a little while he
// stands on it; the flour sack, put on it from its pad, presses it down for good and
// opens the door fully. The hero's first landing draws a remark, saved as "taddoLanded".

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class ScaleMain : public CritterMain {
 public:
  enum State : int32_t { kUp = 0, kGoingDown = 1, kDown = 2, kComingUp = 3, kUnderSack = 4 };
  static constexpr int32_t kTimerRise = 1;
  static constexpr float kRiseAfter = 0.3f;
  static constexpr int32_t kMessageDoorPartly = 20;
  static constexpr int32_t kMessageDoorFully = 21;
  static constexpr int32_t kMessageDoorClose = 22;
  static constexpr int32_t kMessageSackOnScale = 25;
  static constexpr int32_t kMessagePadRetire = 20;
  static constexpr const char* kFirstLandingLine = "taddo_q_b_02";
  static constexpr float kTossUp = 3.0f;

  explicit ScaleMain(TorvaSceneNode* node);

  bool IsActivatable() override;
  void Activate() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  bool heroWeight = false;
  bool heroLanded = false;

 private:
  void Play(const AssetHandle<AnimationClip>& clip);

  AssetHandle<AnimationClip> taddoOn_;
  AssetHandle<AnimationClip> taddoOff_;
  AssetHandle<AnimationClip> sackOn_;
  AssetHandle<AnimationClip> sackOff_;
};
