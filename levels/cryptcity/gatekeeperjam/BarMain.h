#pragma once

// The gate of the gatekeeper jam is a harp: GateHarpMain is its frame and six bars
// "bar0".."bar5" its strings. A bar glows while the hero stands at it, flashes when the
// jazz guy plays its note and, struck by the hero, flashes with its own cue. Solved,
// the harp and its bars open and stay open.
//
// Bar states: 0 idle, 1 struck, 2 opening, 3 held open. Harp states: 0 closed,
// 1 opening, 2 held open. Both save "state".

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "render/models/ModelCache.h"
#include "world/AnimationClip.h"

class BarMain : public CritterMain {
 public:
  enum State : int32_t { kIdle = 0, kStruck = 1, kOpening = 2, kHeldOpen = 3 };
  static constexpr float kBarClipSpeed = 4.0f;

  explicit BarMain(TorvaSceneNode* node);
  ~BarMain() override;

  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Reads "state" (default 0) and enters it.
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> hitClip;
  AssetHandle<AnimationClip> openClip;
  ModelHandle baseModel;
  // Empty for a name too short to number the bar.
  ModelHandle glowModel;
  bool glowing = false;
  // Empty for a name too short to number the bar.
  std::string cueName;

 private:
  void ShowModel(bool glow);
};

class GateHarpMain : public CritterMain {
 public:
  enum State : int32_t { kClosed = 0, kOpening = 1, kHeldOpen = 2 };

  explicit GateHarpMain(TorvaSceneNode* node);
  ~GateHarpMain() override;

  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> openClip;
};

// Plays the clip from its end backwards and stops it there: the node holds the clip's
// last pose.
void HoldClipEndPose(TorvaSceneNode* node, const AssetHandle<AnimationClip>& clip);
