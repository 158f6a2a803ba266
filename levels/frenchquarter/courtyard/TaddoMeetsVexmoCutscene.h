#pragma once

// The hero meets Vexmo: Vexmo's head and hand with Jeb's head, as billboard puppets,
// over 21 steps, until the hero pops the head with his pin. The translucent pass
// order goes back to drawing alpha nodes first at the end, played or skipped.

#include <cstdint>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class TaddoMeetsVexmoCutscene : public CutsceneDriver {
 public:
  static constexpr int32_t kStepCount = 21;
  static constexpr int32_t kActorHero = 1;
  static constexpr int32_t kActorVexmoHead = 2;
  static constexpr int32_t kActorVexmoHand = 3;
  static constexpr int32_t kActorJebHead = 4;
  static constexpr float kMusicOffset = 0.35f;
  static constexpr float kPuppetScale = 0.75f;

  explicit TaddoMeetsVexmoCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink hero;
  NodeLink vexmoHead;
  NodeLink vexmoHand;
  NodeLink jebHead;
  bool savedWhammyReady = false;

 private:
  GatorNode* MakePuppet(int32_t actor, const char* model);
};
