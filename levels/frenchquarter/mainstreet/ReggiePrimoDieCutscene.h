#pragma once

// The gas pumps blow up: the cutscene the burning hero sets off in the gas puddle. Both
// pumps wind up and burst, the gas can falls into the street, the fight's reward shows and
// Reggie's wreckage is left lying there, still talking whenever the hero comes near.

#include <cstdint>
#include <deque>
#include <utility>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"
#include "shared/PowerIconMain.h"
#include "world/AnimationClip.h"

class WaveAsset;

class ReggiePrimoDieCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 3, kActorCan = 4, kActorWreckage = 5, kActorReggie = 6, kActorPrimo = 7 };
  static constexpr int32_t kStepCount = 4;
  static constexpr int32_t kBlastTimer = 0;
  static constexpr float kBlastSeconds = 4.0f;
  static constexpr float kClearRadius = 10.0f;
  static constexpr int32_t kAchievementEvent = 15;
  // The street's blowing debris, hidden while the cutscene runs.
  static constexpr const char* kDebrisPrefix = "debrisBlowing06";

  explicit ReggiePrimoDieCutscene(TorvaSceneNode* node);

  void OnTimer(int32_t id) override;
  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  // Whether a model file is one whose critters may not stand in the blast.
  static bool IsClearedModel(std::string_view modelName);

  NodeLink hero;
  NodeLink reggie;
  NodeLink primo;
  NodeLink canGas;
  NodeLink wreckage;
  NodeLink reggieRemains;
  NodeLink primoRemains;
  NodeLink buildUp;
  bool savedWhammyReady = false;
  bool blasted = false;

 private:
  // Deletes both pumps and shows what is left of them.
  void BlowUpPumps();
};

// Reggie's wreckage: now and then, while the hero is near, a talking clip and a line.
class ReggieWreckageMain : public CritterMain {
 public:
  using TalkPair = std::pair<AssetHandle<AnimationClip>, AssetHandle<WaveAsset>>;
  static constexpr int32_t kTalkTimer = 0;
  static constexpr float kEventSoundDistance = 8.0f;
  static constexpr float kBlendSeconds = 0.25f;
  static constexpr uint32_t kTalkSoundFlags = 10;

  explicit ReggieWreckageMain(TorvaSceneNode* node);
  ~ReggieWreckageMain() override;

  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnScriptAboveRemoved(TorvaScript* removed) override;

  // The next pair: the first, or on a random bit the second; it goes to the back.
  TalkPair DrawPair();

  std::deque<TalkPair> deck;
};

class RewardReggiePrimoMain : public RewardPowerIconMain {
 public:
  explicit RewardReggiePrimoMain(TorvaSceneNode* node) : RewardPowerIconMain(node) {}
};
