#pragma once

// The bayou's ambient bird: the shared bird's behaviour with its own clips and
// much wider distances. Each time it settles it draws a new startle radius, so
// two birds rarely take off together.

#include <cstdint>

#include "shared/AmbientBirdMain.h"

class TorvaBirdMain : public AmbientBirdMain {
 public:
  static constexpr float kReturnDistance = 30.0f;
  static constexpr float kStartleRadiusMin = 5.0f;
  static constexpr float kStartleRadiusSpread = 15.0f;

  explicit TorvaBirdMain(TorvaSceneNode* node);
  void SetState(int32_t newState) override;
  void OnAnimationFinished() override;
};
