#pragma once

// The race HUD: the hero's place (pulsing when it changes), the last lap and race
// times, the lap counter and, for two seconds after a "showtime" gate, the gap to
// Jimmy. The racing opponent makes it and feeds it through RacingHudMain's messages.

#include <cstdint>

#include "ui/UINode.h"

class BitmapFont;

class RacingHud : public UINode {
 public:
  // Colours: the labels, and the gap line's red (alpha from its fade).
  static constexpr uint32_t kLabelColour = 0xFF7AACFFu;
  static constexpr uint32_t kGapRed = 0x00C23E42u;
  static constexpr uint32_t kGapWhite = 0x00FFFFFFu;

  RacingHud();
  ~RacingHud() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  // The place number's scale this frame.
  float GetPlaceScale() const;
  // The gap line's colour this frame.
  uint32_t GetGapColour() const;

  float hudRaceTime = 0.0f;
  float hudLastLap = 0.0f;
  // Phase of the place pulse in radians; negative when none runs.
  float placePulse = -1.0f;
  BitmapFont* labelFont = nullptr;
  BitmapFont* numberFont = nullptr;
  // 1 first, 2 second, 0 not known yet.
  int32_t place = 0;
  int32_t shownPlace = 0;
  // Seconds the gap line has left; fully visible above 1.
  float gapFade = 0.0f;
  float shownGap = 0.0f;
};

class RacingHudMain : public UIMain {
 public:
  // A new race: clock, last lap and place to 0.
  static constexpr int32_t kMessageNewRace = 28;
  // Argument: pointer to the float lap time.
  static constexpr int32_t kMessageLapTime = 29;
  // Argument: pointer to the float gap; shows it for two seconds.
  static constexpr int32_t kMessageGap = 30;
  static constexpr float kGapShowSeconds = 2.0f;

  explicit RacingHudMain(TorvaSceneNode* node);
  ~RacingHudMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};
