#pragma once

// Vexmo's floating head shows itself to the hero in the tumbler room: four shots, the head
// coming in on the second and fading out during the last.

#include <cstdint>

#include "levels/common/VexmoHeadCutscene.h"
#include "player/NodeLink.h"

class VexmoAppearsTumblerCutscene : public VexmoHeadCutscene {
 public:
  static constexpr int32_t kStepCount = 4;
  static constexpr int32_t kFadeStep = 3;
  static constexpr float kFadeDelay = 4.9f;

  explicit VexmoAppearsTumblerCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink hero;
  bool savedWhammyReady = false;
};
