#pragma once

// Jimmy, his gumbo complete, challenges the hero to the fan-boat race; the
// timber gate to the course opens in its last step.

#include "levels/bayou/JimmyCutscene.h"

class JimmyChallengeCutscene : public JimmyCutscene {
 public:
  static constexpr int32_t kStepCount = 4;

  explicit JimmyChallengeCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;
};
