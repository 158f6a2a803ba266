#pragma once

// The hero's first meeting with Crawdad Jimmy, who asks for onions, sausage and
// a crawdaddy. Its end shows Jimmy's use pad.

#include "levels/bayou/JimmyCutscene.h"

class TaddoMeetsJimmyCutscene : public JimmyCutscene {
 public:
  static constexpr int32_t kStepCount = 9;

  explicit TaddoMeetsJimmyCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;
};
