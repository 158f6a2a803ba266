#pragma once

// Jimmy's script in the fan-boat race. It places the hero's boat at the start,
// counts down, clocks the race, counts both boats' laps from the finish line's
// messages, decides the winner, taunts, and keeps Jimmy's speed (the playback
// rate of his path clip) near a target that favours the trailing boat. After a
// race it sends the hero back to Jimmy's, plays the victory dance or offers
// another try.
// States: 0 waiting at the start (the countdown runs), 1 racing, 2 Jimmy won,
// 3 the hero won a race won before (or in a chapter replay), 4 the hero's first win.

#include <cstdint>
#include <deque>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class FanBoatWake;
class RacingHud;
class SoundNode;
class TextData;

class RacingOpponentMain : public CritterMain {
 public:
  enum State : int32_t { kStateStart = 0, kStateRacing = 1, kStateJimmyWon = 2, kStateWonAgain = 3, kStateFirstWin = 4 };
  enum Quip : int32_t { kQuipNone = 0, kQuipHeroLeads = 1, kQuipJimmyLeads = 2 };

  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageHeroLap = 20;
  static constexpr int32_t kMessageOpponentLap = 21;
  static constexpr int32_t kMessageShowGap = 22;
  static constexpr int32_t kMessageLost = 23;
  static constexpr int32_t kMessageRestart = 24;
  static constexpr int32_t kCountdownTimer = 0;
  static constexpr int32_t kCountdownSeconds = 4;
  // The first win's achievement event.
  static constexpr int32_t kAchievementRaceWon = 18;
  // The race clip's start point.
  static constexpr float kPathStartTime = 0.25f;
  static constexpr float kStartQuipCooldown = 10.0f;
  // Below this gap (seconds) a trailing hero hears Jimmy gloat.
  static constexpr float kGloatGap = 2.0f;

  explicit RacingOpponentMain(TorvaSceneNode* node);
  ~RacingOpponentMain() override;

  // A new race.
  void Activate() override;
  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  // Update with the game clock's step and the unscaled real step given.
  void Advance(float step, float realStep);
  // The three taunt lists from a damage file's "bayou" / "jimmysfanboat" / "quips";
  // each list is the values of its name, shuffled.
  void LoadQuips(const TextData* damage);
  // The HUD this script feeds; null once the scene has taken it.
  RacingHud* GetHud() const;

  AssetHandle<AnimationClip> idleClip;
  Vector3 lastPosition;
  int32_t countdown = 0;
  int32_t heroLapsDone = 0;
  int32_t opponentLapsDone = 0;
  float waterLevel = 0.0f;
  float targetSpeed = 0.0f;
  float raceClock = 0.0f;
  float lapClock = 0.0f;
  std::deque<std::string> taddoWinningLines;
  std::deque<std::string> jimmyWinningLines;
  std::deque<std::string> jimmyLosingLines;
  float quipCooldown = 0.0f;
  int32_t lastQuip = kQuipNone;

 private:
  void PlayLine(std::deque<std::string>& lines);
  void StopFanfare();
  // The wake trail lets go and is forgotten.
  void ReleaseWake();
  void SendHud(int32_t number, MessageArgument argument);
  // The hero's third lap came first.
  void FinishWon();

  NodeLink hud_;
  NodeLink startSound_;
  NodeLink wake_;
};
