#pragma once

// The generator's wall switch behind the big mirror, the house of mirrors' goal: pulled
// once, it marks the house solved with the carnival's level script, shows the generator
// starting on its camera, lets the hero celebrate and takes him back to the land of rides.

#include <cstdint>

#include "shared/SwitchMain.h"

class Switch_GeneratorMain : public BasicWallSwitchMain {
 public:
  // To the level script: the house of mirrors is solved.
  static constexpr int32_t kLevelHouseSolved = 24;
  // To the generator: start.
  static constexpr int32_t kGeneratorStart = 20;
  static constexpr int32_t kCelebrateTimer = 1;
  static constexpr int32_t kLeaveTimer = 2;
  static constexpr float kGeneratorShotSeconds = 5.0f;
  static constexpr float kCelebrateSeconds = 3.0f;

  explicit Switch_GeneratorMain(TorvaSceneNode* node);
  ~Switch_GeneratorMain() override;

  void Activate() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
};
