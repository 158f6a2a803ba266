#pragma once

// The two cutscenes at the museum gate: the musician's refusal, and the jam with the jazz
// musician's horn that ends with the gate opening.

#include <cstdint>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class GateCutscene : public CutsceneDriver {
 public:
  static constexpr int32_t kActorHero = 1;
  static constexpr int32_t kActorMusician = 2;

  explicit GateCutscene(TorvaSceneNode* node) : CutsceneDriver(node) {}

  NodeLink hero;
  NodeLink musician;
  bool savedWhammyReady = false;

 protected:
  // The actors on, the hero placed (at the locator, or the origin without one).
  void BeginActors(const char* heroLocator);
  // The view and the hero back; the musician's actor script off.
  void GiveBack(const char* finalCamera);
};

class GatekeeperNoOpenCutscene : public GateCutscene {
 public:
  static constexpr int32_t kStepCount = 4;
  explicit GatekeeperNoOpenCutscene(TorvaSceneNode* node);
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;
  void OnStepAnimationFinished(int32_t actor) override { AdvanceStep(actor, kStepCount); }
};

class GatekeeperIntroDinoBossCutscene : public GateCutscene {
 public:
  static constexpr int32_t kStepCount = 3;
  explicit GatekeeperIntroDinoBossCutscene(TorvaSceneNode* node);
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;
  void OnStepAnimationFinished(int32_t actor) override { AdvanceStep(actor, kStepCount); }
};
