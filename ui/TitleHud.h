#pragma once

// An overlay of one centred picture and one localized text line that fades in while
// visible and out otherwise, at one unit a second of the game clock: the title logo
// and credit texts of the title flight, and the press-start title. Its maker adds it
// to the scene and sets picture, text, font and visibility directly.

#include <string>

#include "render/assets/SpriteImage.h"
#include "ui/UINode.h"

class BitmapFont;

class TitleHud : public UINode {
 public:
  TitleHud();
  ~TitleHud() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  // The overlay's opacity (the picture's).
  float GetOpacity() const { return picture.alpha; }

  SpriteImage picture;
  bool visible = false;
  std::string textKey;
  float textY = 0.0f;
  BitmapFont* countersFont = nullptr;
  BitmapFont* menusFont = nullptr;
  BitmapFont* textFont = nullptr;
};
