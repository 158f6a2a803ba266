#pragma once

// The square's clock tower turntable. The hero walking on it spins it; every radian it
// turns moves the square's time of day, which the clock hands and figures, the sky and
// the store doors follow. While he rides it a digital clock on the HUD shows the time.

#include <cstdint>
#include <string>

#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "player/TaddoMain.h"
#include "scene/TorvaSceneNode.h"

class BitmapFont;
class TorvaSky;

// Whether a store is open at hour t: open <= t < close, or past midnight (close <= open)
// for t after the opening or before the closing.
bool IsStoreOpenAt(float t, float open, float close);

// Whether a turn of the clock from `before` to `after` passes the hour: before < hour <=
// after turning forwards, after < hour <= before backwards, taken the short way round the
// clock, so a turn across midnight crosses hour 0.
bool IsHourCrossed(float before, float after, float hour);

// The clock-figure table index a turn from `before` to `after` brings out: the table
// walked from its last entry, the first whose hour the turn crosses; -1 for none.
int32_t FindCrossedFigure(float before, float after);

// Hours in [0, 24); anything not finite becomes `fallback`.
float WrapHours(float hours, float fallback);

class ClockPlatform : public Critter {};

class ClockPlatformMain;

// The digital clock: "curtime" and the time, outlined, centred low on the screen; it
// fades in while shown and out otherwise.
class DigitalClockHud : public TorvaSceneNode {
 public:
  static constexpr float kLineTop = 848.25f;
  static constexpr float kScreenWidth = 1920.0f;

  DigitalClockHud();
  ~DigitalClockHud() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  BitmapFont* font = nullptr;
  bool showClock = false;
  float clockAlpha = 0.0f;
  // The platform that owns the display; it clears this as it goes.
  ClockPlatformMain* platform = nullptr;

 private:
  // The time's line, written again only when the minute it shows changes.
  std::u16string timeText_;
  int shownHour_ = -1;
  int shownMinute_ = -1;
};

class ClockPlatformMain : public CritterMain {
 public:
  static constexpr int32_t kMessageShowClock = 20;
  static constexpr int32_t kMessageHideClock = 21;
  // Argument: an int32_t that receives touchedonce.
  static constexpr int32_t kMessageTouchedOnce = 22;
  static constexpr int32_t kTimerBell = 0;
  static constexpr int32_t kTimerHideClock = 1;
  static constexpr float kTwoPi = 6.28318531f;
  static constexpr float kKnockOffScale = 1.2f;

  explicit ClockPlatformMain(TorvaSceneNode* node);
  // The clock display goes with the platform.
  ~ClockPlatformMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t kind, TorvaSceneNode* mover, CollisionHit* hit) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  void SetTimeOfDay(float hours);
  void UpdateHands();
  void UpdateStoreDoors();
  void SetRiding(bool riding);
  void KnockOffHero();
  void OpenClockDoors();
  void CloseClockDoors(TorvaScript* sender);

  bool heroRiding = false;
  float platformAngle = 0.0f;
  float platformSpin = 0.0f;
  float timeOfDay = 0.0f;
  bool firstTurn = true;
  TorvaSky* skyNode = nullptr;
  DigitalClockHud* clockHud = nullptr;
  int32_t touchedonce = 0;

 private:
  // What the turning clock reaches every frame, held rather than looked up each time.
  NodeLink hands_[2];
  NodeLink storeDoors_[5];
};

// The hero on the platform: he walks in place and his steps spin it.
class TaddoClockPlatform : public TaddoMain {
 public:
  static constexpr float kDismountFallSpeed = -0.5f;
  static constexpr float kUseReachScale = 8.0f;
  static constexpr float kMinWalkRadiusShare = 0.2f;

  explicit TaddoClockPlatform(TorvaSceneNode* node);

  void Update() override;
  void Kill() override;

 private:
  NodeLink platformNode_;
};

// The square's day-night sky needs no script of its own: the platform drives it.
class Sky_TheSquare_DayNightSkyMain : public CritterMain {
 public:
  explicit Sky_TheSquare_DayNightSkyMain(TorvaSceneNode* node) : CritterMain(node) {}
  void LoadVariables(const TextData& section) override;
};
