#pragma once

// The aiming crosshair: the "TargetingCrosshairs" texture, 64 pixels square, drawn
// over the screen centre (a little right of and below it, where the barrel points) while
// a level's aiming camera lives.

#include "ui/UINode.h"

struct ScreenRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

class AimingUI : public UINode {
 public:
  static constexpr float kSize = 64.0f;

  AimingUI();
  ~AimingUI() override;

  void Render(const Matrix4& world) override;

  // The quad on a screen of that size: (w / 2 - 35, h / 2 - 29) to (w / 2 + 29, h / 2 + 35).
  static ScreenRect GetQuad(float width, float height);
};
