#pragma once

// The region scripts laid along the race track. A region calls OnEnter when a node
// passes into it and OnExit when it passes out; the regions lie across the track so
// that going forward enters the gates and right-way regions and leaves the finish
// line. Only the boats count, told by their exact names.

#include <cstdint>
#include <string>

#include "scene/TorvaScript.h"

class TextData;
class TorvaSceneNode;

namespace fanboat_race {
inline constexpr const char* kHeroBoatName = "fanboat";
inline constexpr const char* kOpponentName = "racingopponent";
inline constexpr const char* kFinishName = "raceend";
// To the opponent's script: the hero completed a lap, the opponent did, and a
// "showtime" gate's gap (argument: pointer to a float).
inline constexpr int32_t kMessageHeroLap = 20;
inline constexpr int32_t kMessageOpponentLap = 21;
inline constexpr int32_t kMessageShowGap = 22;
// To the fan boat's script.
inline constexpr int32_t kMessageSpeedBoost = 20;
inline constexpr int32_t kMessageSeatHero = 18;

bool IsHeroBoat(const TorvaSceneNode* node);
bool IsOpponentBoat(const TorvaSceneNode* node);
// Takes the wrong-way text down (when it is up) without going through ShowWrongWay.
void ClearWrongWay();
}  // namespace fanboat_race

// A numbered gate ("gate07_..." is gate 7); every gate region of the track.
class LeadIndicatorRegionMain : public TorvaScript {
 public:
  explicit LeadIndicatorRegionMain(TorvaSceneNode* node);
  ~LeadIndicatorRegionMain() override;

  void LoadVariables(const TextData& section) override;
  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;

  // -1 when the instance name is no gate's: the region then does nothing.
  int32_t gateIndex = -1;
  // Passing it sends the opponent the gap to show.
  bool showtime = false;
};

// Clears the wrong-way text going forward, shows it going back.
class RightWayRegionMain : public TorvaScript {
 public:
  explicit RightWayRegionMain(TorvaSceneNode* node);
  ~RightWayRegionMain() override;
  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
};

// The finish line ("raceend"): counts the laps of both boats.
class RaceEndRegionMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageReset = 6;
  static constexpr int32_t kMessageArm = 20;

  explicit RaceEndRegionMain(TorvaSceneNode* node);
  ~RaceEndRegionMain() override;
  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;

  // Set by the mid-point; nothing reads it.
  bool armed = false;
};

// Half-way round: arms the finish line.
class RaceMidPointRegionMain : public TorvaScript {
 public:
  explicit RaceMidPointRegionMain(TorvaSceneNode* node);
  ~RaceMidPointRegionMain() override;
  void OnEnter(TorvaSceneNode* node) override;
};

// The start line; it has no behaviour of its own.
class RaceBeginRegionMain : public TorvaScript {
 public:
  explicit RaceBeginRegionMain(TorvaSceneNode* node);
  ~RaceBeginRegionMain() override;
};

// Gives the fan boat a speed boost.
class SpeedBoostRegionMain : public TorvaScript {
 public:
  explicit SpeedBoostRegionMain(TorvaSceneNode* node);
  ~SpeedBoostRegionMain() override;
  void OnEnter(TorvaSceneNode* node) override;
};

// The shortcut's switch: opens the gate critter it names.
class SwitchGateRaceRegionMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageOpen = 20;

  explicit SwitchGateRaceRegionMain(TorvaSceneNode* node);
  ~SwitchGateRaceRegionMain() override;
  void OnEnter(TorvaSceneNode* node) override;

  // The gate critter's name ("target").
  std::string target;
};
