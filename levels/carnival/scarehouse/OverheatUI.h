#pragma once

// The needle hat's heat meter on the scare-house ride: the hat's icon over a gauge at
// (1700, 800) of the 1920 x 1080 layout, scaled 1.75. The gauge fills from below, blue
// when cold to red at full heat; overheated it is white with a red flash each second.

#include <cstdint>

#include "render/assets/SpriteImage.h"
#include "ui/UINode.h"

class OverheatUI : public UINode {
 public:
  static constexpr int32_t kX = 1700;
  static constexpr int32_t kY = 800;
  static constexpr float kScale = 1.75f;
  // The share of the gauge, from its top, over which the fill moves.
  static constexpr float kFillSpan = 0.71f;

  OverheatUI();
  ~OverheatUI() override;

  // Nothing while the screen fades or the hero is dead.
  void Render(const Matrix4& world) override;
  void LateUpdate() override {}

  // The part of a gauge image of that size the fill covers at the heat fraction (taken
  // within 0..1), and where it is drawn for a sprite at (x, y) with that scale.
  static void FillRegion(int32_t width, int32_t height, float heat, int32_t x, int32_t y, float scale,
                         SpriteImage::Rect& source, SpriteImage::Rect& dest);
  // The fill's colour at the heat fraction (0xFFRRGGBB).
  static uint32_t FillColour(float heat);

  bool overheated = false;
  float heat = 0.0f;
  SpriteImage icon;
  SpriteImage meter;
};
