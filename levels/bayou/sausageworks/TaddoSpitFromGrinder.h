#pragma once

// The hero's state while the grinder's funnel flings him out: up and off to a random
// side, falling, without control, until he lands or the time runs out.

#include "objects/CritterMain.h"

class TaddoSpitFromGrinder : public CritterMain {
 public:
  static constexpr float kUpSpeed = 4.0f;
  static constexpr float kSideSpeed = 2.0f;
  static constexpr float kDuration = 2.0f;

  explicit TaddoSpitFromGrinder(TorvaSceneNode* node);

  void Update() override;

  float timeLeft = kDuration;
};
