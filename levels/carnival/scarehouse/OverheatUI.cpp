/*
 * Draws the heat gauge and the hat icon from two public values, heat and overheated, which are
 * read afresh on each Render. Below overheating, a black gauge is covered from the bottom by a
 * tinted slice of the same image; overheated, the whole gauge is drawn twice. The icon goes on
 * last in both cases.
 */
#include "levels/carnival/scarehouse/OverheatUI.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/Color.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "scene/ScriptManager.h"
#include "ui/HUDUI.h"

namespace {

constexpr Vector3 kOverheatRed{0.831f, 0.259f, 0.259f};

// NaN is tested first because std::clamp would let it through.
float HeatWithin(float heat) { return std::isnan(heat) ? 0.0f : std::clamp(heat, 0.0f, 1.0f); }

}  // namespace

OverheatUI::OverheatUI() {
  SetName("overheatui");
  SetFlyInOffset(Vector3());
  icon.SetTextureByName("needlehat_icon");
  meter.SetTextureByName("needlehat_iconmeter");
  for (SpriteImage* sprite : {&icon, &meter}) {
    sprite->x = kX;
    sprite->y = kY;
    sprite->scaleX = kScale;
    sprite->scaleY = kScale;
  }
}

OverheatUI::~OverheatUI() = default;

// At heat 0.5, height 100, y 800 and scale 1.75, f is 0.355: the slice starts at image row 35 and
// is drawn at y 862. Only the offset in dest is scaled; its width and height stay in image pixels.
// At heat 0 the lowest 29% is still covered.
void OverheatUI::FillRegion(int32_t width, int32_t height, float heat, int32_t x, int32_t y, float scale,
                            SpriteImage::Rect& source, SpriteImage::Rect& dest) {
  const float f = kFillSpan * (1.0f - HeatWithin(heat));
  const auto top = static_cast<int32_t>(std::trunc(static_cast<float>(height) * f));
  source = {0, top, width, height - top};
  dest = {x, static_cast<int32_t>(std::trunc(static_cast<float>(height) * scale * f + static_cast<float>(y))), width,
          height - top};
}

uint32_t OverheatUI::FillColour(float heat) {
  const float h = HeatWithin(heat);
  // Blends linearly from (0.098, 0.388, 0.58) at 0 to (0.831, 0.259, 0.259) at 1, which equals
  // kOverheatRed.
  return Vector3ToColor(Vector3(0.098f + 0.733f * h, 0.388f - 0.129f * h, 0.58f - 0.321f * h));
}

void OverheatUI::Render(const Matrix4& /*world*/) {
  const HUDUI* hud = HUDUI::Get();
  if (hud != nullptr && hud->fadeActive) return;
  const Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr || hero->killDone || hero->health <= 0) return;
  // The overheated branch leaves a partial alpha behind, so it is reset on each draw.
  meter.alpha = 1.0f;
  if (!overheated) {
    // The empty gauge, then the fill over it.
    meter.colour = 0;
    meter.Draw();
    SpriteImage::Rect source;
    SpriteImage::Rect dest;
    FillRegion(meter.GetWidth(), meter.GetHeight(), heat, meter.x, meter.y, kScale, source, dest);
    meter.colour = FillColour(heat) & 0xFFFFFFu;
    meter.DrawRegion(source, dest);
  } else {
    meter.colour = 0xFFFFFFu;
    meter.Draw();
    meter.colour = Vector3ToColor(kOverheatRed) & 0xFFFFFFu;
    // The fraction of the game clock is the opacity: at 12.25 s it is 0.25, rising towards 1 and
    // then dropping back to 0.
    meter.alpha = static_cast<float>(std::fmod(static_cast<double>(ScriptManager::GetGameTime()), 1.0));
    meter.Draw();
  }
  icon.Draw();
}
