#pragma once

// Dolly, the critter "dolly" the captain brings in: she brings her poodle along, idles and
// giggles with it, gives the hero his mission (the secret passage opens) and, once both
// puzzles of the manor are solved, thanks him (the poodle goes, the third floor opens).
// Before that she is not happy when he asks.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "objects/MonsterMain.h"
#include "player/NodeLink.h"

class WaveAsset;

class DollyMain : public CritterMain {
 public:
  enum State : int32_t { kStateIdle = 0, kStateGiggle = 1, kStateNotHappy = 2 };
  static constexpr float kGiggleNear = 2.0f;
  static constexpr float kGiggleFar = 10.0f;
  // One-shot and positional.
  static constexpr uint32_t kGiggleSoundFlags = 10;
  // The achievement event of all of Dolly's quests.
  static constexpr int32_t kAchievementDollyAllQuests = 17;

  explicit DollyMain(TorvaSceneNode* node);
  ~DollyMain() override;

  void Activate() override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;
  void SetState(int32_t newState) override;

  // The poodle's clip for one of Dolly's not-happy clips: "poodle_" and the part of its name
  // after the first '_' (the whole name when it has none).
  static std::string PoodleClipName(std::string_view dollyClip);
  // A critter's idle clip; empty for anything else.
  static AssetHandle<AnimationClip> IdleOf(TorvaSceneNode* node);

  int32_t idleRepeats = 0;
  NodeLink poodle;
  bool missionGiven = false;
  AssetHandle<AnimationClip> giggleClip;
  AssetHandle<AnimationClip> poodleGiggleClip;
  ClipList notHappyClips;
  std::deque<AssetHandle<WaveAsset>> giggleSounds;

 private:
  void RestartIdleCount();
  void RemovePoodle();
  // The end of the not-happy scene: control and the view back, idling again.
  void EndNotHappy();
  void OnZoneLoaded();
  void OnMissionGiven();
};
