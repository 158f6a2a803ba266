#pragma once

// Vexmo's floating head shows itself to the hero as he first comes into the sarcophagus
// hustle: four shots, the head coming in on the second and fading away during the last.
// The arrival locator starts it by name; its music is the one the zone script readied.

#include <cstdint>

#include "levels/common/VexmoHeadCutscene.h"
#include "player/NodeLink.h"

class VexmoAppearsSarHusCutscene : public VexmoHeadCutscene {
 public:
  static constexpr int32_t kStepCount = 4;
  static constexpr int32_t kFadeStep = 3;
  static constexpr float kFadeDelay = 3.0f;

  explicit VexmoAppearsSarHusCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink hero;
  bool savedWhammyReady = false;
};
