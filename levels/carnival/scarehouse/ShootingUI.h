#pragma once

// The crosshair of the scare-house ride: a 64 x 64 picture of "TargetingCrosshairs"
// centred on its position in the 1920 x 1080 layout, blended over the scene with the
// depth test off. The ride camera makes it while it is current and moves it.

#include "render/assets/TextureAsset.h"
#include "ui/UINode.h"

class ShootingUI : public UINode {
 public:
  static constexpr const char* kTexture = "TargetingCrosshairs";
  static constexpr float kHalfSize = 32.0f;

  ShootingUI();
  ~ShootingUI() override;

  // Nothing while the hero is dead.
  void Render(const Matrix4& world) override;

  float x = 0.0f;
  float y = 0.0f;
  TextureHandle texture;
};
