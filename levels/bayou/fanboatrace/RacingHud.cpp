/*
 * Draws the race screen from fields that are filled elsewhere. RacingHudMain turns messages into
 * those fields, LateUpdate takes the place from the shared race state and advances the pulse and
 * the fade, and Render draws the result. The place is stored at the end of LateUpdate, so its
 * pulse starts one update later.
 */
#include "levels/bayou/fanboatrace/RacingHud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/FontManager.h"
#include "core/LocalizedStrings.h"
#include "levels/bayou/fanboatrace/FanboatRaceRecords.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "render/assets/BitmapFont.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"

namespace {

// Zero without an engine or input manager, so the pulse and the fade then stand still.
float RacingHudFrameStep() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  return input != nullptr ? input->step : 0.0f;
}

const char16_t* RacingHudText(const char* key) { return GetLocalizedStrings().GetString(key, false); }

void DrawRacingHudNarrow(BitmapFont* font, float x, float y, uint32_t colour, const std::string& text, uint32_t flags) {
  if (font != nullptr) font->DrawTextNarrow(x, y, colour, text.c_str(), flags, 0.0f);
}

void DrawRacingHudWide(BitmapFont* font, float x, float y, uint32_t colour, const char16_t* text) {
  if (font != nullptr) font->DrawText(x, y, colour, text, 0, 0.0f);
}

void ScaleRacingHudFont(BitmapFont* font, float scale) {
  if (font != nullptr) font->SetScale(scale, scale);
}

}  // namespace

RacingHud::RacingHud() {
  FontManager& fonts = FontManager::Get();
  labelFont = fonts.GetFont("pauseCounters");
  numberFont = fonts.GetFont("counters");
  AttachScript(new RacingHudMain(this));
}

RacingHud::~RacingHud() = default;

void RacingHud::LateUpdate() {
  const float step = RacingHudFrameStep();
  // A new race sets place and shownPlace to 0 together, so the reset starts no pulse; the first
  // known leader does.
  if (place != shownPlace) {
    shownPlace = place;
    placePulse = 0.0f;
  }
  if (placePulse >= 0.0f) {
    placePulse += step * 16.0f;
    // A pulse is half a sine wave: at 16 radians a second it passes pi after about 0.2 seconds,
    // and -1 marks it as over.
    if (placePulse > std::numbers::pi_v<float>) placePulse = -1.0f;
  }
  if (gapFade > 0.0f) gapFade = std::max(0.0f, gapFade - step);
  const int32_t leader = GetFanboatRaceState().leader;
  // With no leader known the last place stays on screen.
  if (leader != 0) place = leader == 1 ? 1 : 2;
}

// Grows from 2 to 2.5 at a phase of pi/2 and is back at 2 by pi, so the pulse ends without a jump.
float RacingHud::GetPlaceScale() const { return placePulse >= 0.0f ? 2.0f + 0.5f * std::sin(placePulse) : 2.0f; }

uint32_t RacingHud::GetGapColour() const {
  // The fade starts at 2 seconds, which gives 510; without the clamp that would not fit the eight
  // alpha bits. With 0.5 seconds left the alpha is 127.
  const float level = std::clamp(gapFade * 255.0f, 0.0f, 255.0f);
  const auto alpha = static_cast<uint32_t>(level);
  return (alpha << 24) | (shownGap < 0.0f ? kGapRed : kGapWhite);
}

void RacingHud::Render(const Matrix4& /*world*/) {
  const HUDUI* hud = HUDUI::Get();
  if (hud != nullptr && hud->fadeActive) return;

  if (place != 0) {
    const float scale = GetPlaceScale();
    char number[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(place));
    ScaleRacingHudFont(numberFont, scale);
    DrawRacingHudNarrow(numberFont, 122.0f, 50.0f, kOpaqueWhite, number, 0);
    ScaleRacingHudFont(labelFont, scale);
    DrawRacingHudWide(labelFont, 177.0f, 50.0f, kOpaqueWhite, RacingHudText(place == 1 ? "first" : "second"));
    // Back to 1 for the time lines below, which set no scale of their own.
    ScaleRacingHudFont(numberFont, 1.0f);
    ScaleRacingHudFont(labelFont, 1.0f);
  }

  DrawRacingHudWide(labelFont, 122.0f, 325.0f, kLabelColour, RacingHudText("jfblaps"));
  DrawRacingHudNarrow(labelFont, 122.0f, 380.0f, kOpaqueWhite, FormatRecordTime(hudLastLap), 0);
  DrawRacingHudWide(labelFont, 122.0f, 470.0f, kLabelColour, RacingHudText("jfbrace"));
  DrawRacingHudNarrow(labelFont, 122.0f, 525.0f, kOpaqueWhite, FormatRaceTime(hudRaceTime), 0);

  // A furthest lap of 0 shows 1/3; the cap keeps the counter from passing the total after the last
  // lap.
  const int32_t lapsShown = std::min(GetFanboatRaceState().heroFurthestLap + 1, kRaceLaps);
  char laps[16];
  std::snprintf(laps, sizeof laps, "%d/3", static_cast<int>(lapsShown));
  ScaleRacingHudFont(labelFont, 2.0f);
  DrawRacingHudWide(labelFont, 1550.0f, 50.0f, kLabelColour, RacingHudText("jfblaps"));
  ScaleRacingHudFont(numberFont, 2.0f);
  DrawRacingHudNarrow(numberFont, 1720.0f, 50.0f, kOpaqueWhite, laps, 0);
  ScaleRacingHudFont(labelFont, 1.0f);
  ScaleRacingHudFont(numberFont, 1.0f);

  DrawRacingHudNarrow(labelFont, 850.0f, 190.0f, GetGapColour(), FormatRaceGap(shownGap), BitmapFont::kAlignCentre);
}

RacingHudMain::RacingHudMain(TorvaSceneNode* node) : UIMain(node) {}

RacingHudMain::~RacingHudMain() = default;

void RacingHudMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  auto* hud = dynamic_cast<RacingHud*>(GetNode());
  if (hud == nullptr) {
    UIMain::HandleMessage(sender, number, argument);
    return;
  }
  switch (number) {
    case kMessageNewRace:
      hud->hudRaceTime = 0.0f;
      hud->hudLastLap = 0.0f;
      hud->place = 0;
      hud->shownPlace = 0;
      return;
    case kMessageLapTime:
      // The value is copied out during the call, so the sender may pass the address of a local.
      if (argument.PointsTo<float>()) hud->hudLastLap = *argument.As<float>();
      return;
    case kMessageGap:
      if (argument.PointsTo<float>()) {
        hud->shownGap = *argument.As<float>();
        hud->gapFade = kGapShowSeconds;
      }
      return;
    default:
      UIMain::HandleMessage(sender, number, argument);
      return;
  }
}
