#pragma once

// The basket-case ride's laundry counter: the laundry icon and the pieces still to
// collect, asked of the basket each frame; a change of a shown count above 0 pulses the
// number. The basket makes it when the hero boards and destroys it when the ride is over.

#include <cstdint>

#include "render/assets/SpriteImage.h"
#include "ui/UINode.h"

class BitmapFont;

class LaundryBitsHud : public UINode {
 public:
  static constexpr int32_t kIconX = 1548;
  static constexpr int32_t kIconY = 880;
  static constexpr float kCountX = 1725.0f;
  static constexpr float kCountY = 930.0f;
  // Radians a second: the pulse lasts pi / 16 s.
  static constexpr float kPulseRate = 16.0f;

  LaundryBitsHud();
  ~LaundryBitsHud() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  // One frame of dt seconds with the basket's answer.
  void Advance(int32_t answer, float dt);
  // What the basket answers; -1 without one.
  static int32_t AskBasket();
  // The count's scale this frame.
  float CountScale() const;

  BitmapFont* font = nullptr;
  SpriteImage icon;
  float pulse = -1.0f;
  int32_t shownCount = -1;
};
