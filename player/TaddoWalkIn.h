#pragma once

// The hero walks in through an entrance: the walk-in clip his main script stored
// plays once, pivoting on his body, standing on the ground below him. Nothing
// may be pushed over it; when it ends he has control again.

#include <cstdint>
#include <string>

#include "scene/TorvaScript.h"

class TaddoWalkIn : public TorvaScript {
 public:
  // How far below him the ground is looked for.
  static constexpr float kGroundSearch = 10.0f;
  static constexpr float kHudFadeSeconds = 0.25f;

  explicit TaddoWalkIn(TorvaSceneNode* node);
  // Ends the walk-in at once when there was no clip to end it.
  void Update() override;
  void OnAnimationFinished() override;
  bool AcceptScript(const std::string& className) override;

  int32_t savedPivotBone = 0;
  bool clipPlaying = false;
};
