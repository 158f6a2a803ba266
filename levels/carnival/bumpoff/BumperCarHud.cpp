/*
 * Draws a dial and a needle whose angle LateUpdate derives from the public speed and full-scale
 * fields. Both sprites share one position and scale, which keeps them aligned.
 */
#include "levels/carnival/bumpoff/BumperCarHud.h"

#include <algorithm>

#include "ui/HUDUI.h"

BumperCarHud::BumperCarHud() {
  SetName("bumpercarhud");
  for (SpriteImage* sprite : {&dialSprite, &needleSprite}) {
    sprite->x = kX;
    sprite->y = kY;
    sprite->scaleX = kScale;
    sprite->scaleY = kScale;
    sprite->centred = true;
  }
  dialSprite.SetTextureByName("speedometer");
  needleSprite.SetTextureByName("speedometerneedle");
  needleSprite.rotation = NeedleAngle(0.0f, fullScaleSpeed);
}

BumperCarHud::~BumperCarHud() = default;

float BumperCarHud::NeedleAngle(float speed, float fullScaleSpeed) {
  // A full scale of zero gives the resting angle instead of a division by zero. Half of full scale
  // gives 0.5 * 3.456 - 0.157, about 1.571 radians.
  const float r = fullScaleSpeed != 0.0f ? std::min(1.0f, speed / fullScaleSpeed) : 0.0f;
  return r * kNeedleSweep + kNeedleRest;
}

void BumperCarHud::LateUpdate() { needleSprite.rotation = NeedleAngle(speed, fullScaleSpeed); }

void BumperCarHud::Render(const Matrix4& /*world*/) {
  const HUDUI* hud = HUDUI::Get();
  if (hud != nullptr && hud->IsHidden()) return;
  dialSprite.Draw();
  // Drawn after the dial so that the needle lies on top.
  needleSprite.Draw();
}
