#pragma once

// The all-seeing eye's camera, at the hero's eyes. While it is current the
// player turns it (and the hero with it) with the left stick or the mouse;
// while the power's button is held and the hero has the power, the UI's eye
// overlay darkens the screen and reveals the pickups through walls. The
// hero's node registers it as "EYECAM". A duration, timer or path of the base
// camera are not used.

#include "objects/AnimCam.h"

class EyeCam : public AnimCam {
 public:
  // Looking no further up or down than this forward-axis height.
  static constexpr float kPitchLimit = 0.9f;
  // Radians a frame-second at full stick.
  static constexpr float kTurnRate = 2.5f;
  static constexpr float kMouseScale = 0.025f;
  static constexpr int32_t kEyeUsedEvent = 3;

  EyeCam();
  // The overlay is the UI's once this camera goes: Deactivate or the next
  // render has already removed it.
  ~EyeCam() override;

  // Draws nothing; drops an overlay left behind once the camera is no longer current.
  void Render(const Matrix4& world) override;
  // The overlay while the button is held, the look, and the place at the hero's eyes.
  void LateUpdate() override;
  // The lens and the hero's pose; hides an object worn on his head.
  void Activate() override;
  // Shows his carried object as it was, and removes the overlay.
  void Deactivate() override;

  TorvaSceneNode* GetOverlay() const { return overlay_; }
  bool carriedWasVisible = false;

 private:
  void ShowOverlay();
  void RemoveOverlay();

  TorvaSceneNode* overlay_ = nullptr;
};
