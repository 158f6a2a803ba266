#pragma once

// The base of every game camera: the engine's camera with a screen shake and the
// two flags the camera manager and camera paths use. The camera manager calls
// Activate when a camera becomes current and Deactivate when another replaces it.

#include "scene/TorvaCamera.h"

class GameCam : public TorvaCamera {
 public:
  // The field of view starts at the tuning value CAM_FOV.
  GameCam();
  ~GameCam() override;

  // The camera step, then the shake counts down on the game clock. A shake of
  // negative magnitude never counts down: it lasts until the next StartShake.
  void LateUpdate() override;
  // The world position plus the shake's random offset (none while input is
  // suspended).
  void GetEyePosition(Vector3& out) override;
  virtual void Activate();
  virtual void Deactivate();

  // A negative duration becomes |magnitude| x 0.5.
  void StartShake(float magnitude, float duration);
  // The pose, lens, path and shake of another camera, and its two flags. Never
  // the child list, parent or scripts: the copy must not share the scene's nodes.
  void CopyFrom(const GameCam& other);

  float shakeMagnitude = 0.0f;
  float shakeDuration = 0.0f;
  float shakeRemaining = 0.0f;
  // Written every frame by the camera manager.
  bool isCurrent = false;
  // The camera flies its camera path when activated.
  bool playsPath = false;
};
