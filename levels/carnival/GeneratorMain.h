#pragma once

// A generator of the carnival's houses. Started, it spins its drum up to full speed over
// the spin time and hums with a looping run sound whose pitch follows the speed; stopped,
// it spins down again from wherever it is. The speed is the rate of the node's animation,
// always played forwards, and the texture scroll of both axes runs at the same rate.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class GatorNode;
class SoundNode;

class GeneratorMain : public CritterMain {
 public:
  enum State : int32_t { kStateStill = 0, kStateSpinningUp = 1, kStateRunning = 2, kStateSpinningDown = 3 };
  static constexpr int32_t kMessageStart = 20;
  static constexpr int32_t kMessageStop = 21;
  // The argument points to the new spin time, a float in seconds.
  static constexpr int32_t kMessageSetSpinTime = 22;
  static constexpr float kDefaultSpinTime = 5.0f;
  // The run loop's pitch in semitones at rest; full speed adds one.
  static constexpr float kRestPitch = -1.25f;

  explicit GeneratorMain(TorvaSceneNode* node);
  ~GeneratorMain() override;

  // Starts the generator as message 20 from itself does.
  void Activate() override;
  // Spins up or down by one frame's share of the spin time.
  void Update() override;
  // Start, stop and the spin time only: no message reaches the critter base.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Applies the zone's "state" (default 0); nothing of the bases is read.
  void LoadVariables(const TextData& section) override;
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> activeClip;
  float spinTime = kDefaultSpinTime;
  ChildLink<SoundNode> runSound;

 private:
  GatorNode* GetModelNode() const;
  // The speed the generator turns at now: its animation's rate, or with no animation the
  // texture scroll, which always follows it.
  float CurrentSpeed() const;
  // The speed, forwards, to the animation and both scroll axes.
  void WriteSpeed(float speed);
};
