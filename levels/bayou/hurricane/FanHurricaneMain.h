#pragma once

// A hurricane fan of the arena. Its wall switch turns it on; it spins up for one second
// and then counts as one hit on Hannah. When she attacks she spins every fan down
// (message 20), which hands the switch back. Its motor sound rises from -2 to -1
// semitones as it spins up and falls back as it stops.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class SoundNode;

class FanHurricaneMain : public CritterMain {
 public:
  enum State : int32_t { kStateStopped = 0, kStateRunning = 1 };
  static constexpr int32_t kMessageLink = 7;
  static constexpr int32_t kMessageSpinDown = 20;
  static constexpr int32_t kMessageAskRunning = 21;
  static constexpr float kLowPitch = -2.0f;
  static constexpr float kHighPitch = -1.0f;

  explicit FanHurricaneMain(TorvaSceneNode* node);
  ~FanHurricaneMain() override;

  void Activate() override;
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  AssetHandle<AnimationClip> spinClip;
  // 0 at rest, 1 at full speed; the clip plays at this speed.
  float spin = 0.0f;
  // Semitones of the motor.
  float pitch = kLowPitch;
  // The switch that drives it, told when the fan spins down.
  std::string switchName;
  ChildLink<SoundNode> motor;
};
