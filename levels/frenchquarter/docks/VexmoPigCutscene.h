#pragma once

// The docks' arrival: the hero walks onto the docks and Vexmo's floating head introduces
// the big pig, fading away near the end of his speech.

#include <cstdint>

#include "levels/common/VexmoHeadCutscene.h"
#include "player/NodeLink.h"

class VexmoPigCutscene : public VexmoHeadCutscene {
 public:
  static constexpr int32_t kStepCount = 2;
  static constexpr float kFadeDelay = 17.5f;
  static constexpr float kPigFadeStart = 0.8f;
  static constexpr float kPigFadeRate = 0.5f;

  explicit VexmoPigCutscene(TorvaSceneNode* node);

  void OnTimer(int32_t id) override;
  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink heroNode;
  bool savedWhammyReady = false;
};
