#pragma once

// The front porch, where the hero arrives at the manor: its zone script prepares the
// arrival scene's music and keeps the porch's hints to itself once Chicory sleeps (and
// repeats the second one until then); the glowberry tangle's zone script is a plain one;
// the arrival scene walks the hero in under two shots.

#include <cstdint>

#include "core/LevelScript.h"
#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class FrontPorchRegionMain : public LevelScript {
 public:
  // The hint that comes back while Chicory is awake.
  static constexpr int32_t kRepeatedHint = 1;

  explicit FrontPorchRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;
};

class GlowberryTangleRegionMain : public LevelScript {
 public:
  explicit GlowberryTangleRegionMain(TorvaSceneNode* node);
};

class TaddoArrivalFrontPorchCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 1 };
  static constexpr int32_t kStepCount = 2;
  // The billboard mark a cutscene clears on the hero's model.
  static constexpr uint32_t kBillboardFlag = 0x200;

  explicit TaddoArrivalFrontPorchCutscene(TorvaSceneNode* node);

  // The camera's path ends a step; the hero's walk ending first leaves him idling.
  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink hero;
  bool savedWhammyReady = false;
};
