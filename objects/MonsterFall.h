#pragma once

// Pushed over a monster's script when it steps onto a kill surface: the monster
// drops straight down at gravity, without collision, for two seconds; then its
// script hears of its death (message 20, argument -1) and the critter is killed.

#include <cstdint>

#include "scene/TorvaScript.h"

class MonsterFall : public TorvaScript {
 public:
  static constexpr float kFallSeconds = 2.0f;
  static constexpr int32_t kTimerDone = 0;

  explicit MonsterFall(TorvaSceneNode* node);

  void Update() override;
  void OnTimer(int32_t id) override;
};
