#pragma once

// The hero's fall into a bottomless pit: three seconds under gravity, slid clear of the
// pit's walls, then a respawn with the fade-in.

#include "objects/CritterMain.h"

class TaddoFallOfDoom : public CritterMain {
 public:
  static constexpr float kSeconds = 3.0f;

  explicit TaddoFallOfDoom(TorvaSceneNode* node);
  void Update() override;
  // Control back (and the cursor hidden).
  void Kill() override;

  float timeLeft = kSeconds;
  // The radius of the sweeps that push him off the walls; grows to 0.1.
  float wallPushRadius = 0.0f;
};
