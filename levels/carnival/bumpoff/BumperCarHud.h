#pragma once

// The bumper car's speedometer: a dial and a needle at (1500, 843) of the 1920 x 1080
// layout, scaled 0.75 and centred. The needle turns from -0.05 pi at rest to 1.05 pi at
// full scale and stops there. The car makes it when the hero boards and destroys it
// when he leaves.

#include "render/assets/SpriteImage.h"
#include "ui/UINode.h"

class BumperCarHud : public UINode {
 public:
  static constexpr int32_t kX = 1500;
  static constexpr int32_t kY = 843;
  static constexpr float kScale = 0.75f;
  static constexpr float kNeedleSweep = 3.455751993850178f;
  static constexpr float kNeedleRest = -0.1570796350201586f;

  BumperCarHud();
  ~BumperCarHud() override;

  void Render(const Matrix4& world) override;
  void LateUpdate() override;

  // The needle's angle in radians for the speed on a dial of that full scale.
  static float NeedleAngle(float speed, float fullScaleSpeed);

  SpriteImage dialSprite;
  SpriteImage needleSprite;
  float speed = 0.0f;
  float fullScaleSpeed = 1.0f;
};
