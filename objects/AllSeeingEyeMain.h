#pragma once

// The jug that teaches the all-seeing eye (power bit 6, 0x40): a potion of
// knowledge drawn as a small white glow quad instead of its model.

#include "objects/PotionOfKnowledgeMain.h"

class AllSeeingEyeMain : public PotionOfKnowledgeMain {
 public:
  static constexpr int32_t kPowerIndex = 6;

  explicit AllSeeingEyeMain(TorvaSceneNode* node);
  ~AllSeeingEyeMain() override;
};
