#pragma once

// After the race: Vexmo's head shows itself to Jimmy, a storm rises and blows
// Jimmy and the hero away; its end sends the hero on to the hurricane.

#include "levels/bayou/JimmyCutscene.h"
#include "player/NodeLink.h"

class JimmyEvilPlanCutscene : public JimmyCutscene {
 public:
  static constexpr int32_t kStepCount = 14;
  // The step whose hero line is followed by one extra line.
  static constexpr int32_t kExtraLineStep = 7;

  explicit JimmyEvilPlanCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  // Held weakly: a zone unload may take them first.
  NodeLink vane;
  NodeLink head;
  NodeLink storm;
  bool extraLinePlayed = false;
};
