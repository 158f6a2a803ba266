#pragma once

// A free-flying camera steered with the active pad: the right stick turns it,
// the left stick moves it, X puts it back at the hero camera. The level load
// registers one per zone as "DEBUGCAM"; it acts only while something makes it
// current. Its first activation in a zone starts it at the hero camera.

#include "objects/GameCam.h"

class DebugCam : public GameCam {
 public:
  // Units and radians per second at full stick.
  static constexpr float kMoveSpeed = 20.0f;
  static constexpr float kTurnSpeed = 2.5f;

  DebugCam();
  ~DebugCam() override;

  void Activate() override;
  void LateUpdate() override;

  // Set at program start and by the level load for every zone; the first
  // activation clears it.
  static bool IsPlacementPending();
  static void SetPlacementPending(bool pending);

 private:
  // Moves to the hero camera's local position; false when there is none.
  bool JumpToHeroCamera();
};
