#pragma once

// The one record of Jimmy's fan-boat race: which gate and lap each boat has reached,
// who leads and by how much, the race clock's readings at every gate, the wrong-way
// warning and the best times. The gate and finish regions move it on as the boats
// cross them; the racing opponent starts, clocks and ends each race. Main thread only.

#include <cstdint>
#include <string_view>
#include <vector>

struct FanboatRaceState {
  bool wrongWayShown = false;
  // A win or loss screen is due or shown; the pause page hides its options.
  bool raceOver = false;
  // The last gate passed within the current lap; negative after backing over gate 0.
  int32_t heroGate = 0;
  int32_t opponentGate = 0;
  int32_t heroLap = 0;
  int32_t opponentLap = 0;
  // The largest heroLap since the reset.
  int32_t heroFurthestLap = 0;
  // 0 level, 1 the hero leads, 2 the opponent leads.
  int32_t leader = 0;
  // Counted once per race by CountRaceGates.
  int32_t gateCount = 0;
  // Seconds; written every frame by the opponent while racing.
  float raceTime = 0.0f;
  float heroLastGateTime = 0.0f;
  float opponentLastGateTime = 0.0f;
  // Seconds the hero leads by (negative: trails).
  float gap = 0.0f;
  // Best times in seconds, 0 = none. Saved, and kept through resets.
  float bestLap = 0.0f;
  float bestRace = 0.0f;
  // The race pause page's option: 0 restart, 1 quit.
  int32_t pauseSelection = 0;
  // raceTime at each gate of each of the three laps, by race progress
  // (lap * gateCount + gate).
  std::vector<float> opponentGateTimes;
  std::vector<float> heroGateTimes;
};

// The largest number of gates a track may have; a boat's leader position is
// lap * kMaxRaceGates + gate.
inline constexpr int32_t kMaxRaceGates = 82;
// The laps of a race.
inline constexpr int32_t kRaceLaps = 3;

FanboatRaceState& GetFanboatRaceState();

// Zeroes every field except wrongWayShown, the best times and the time vectors.
void ResetFanboatRaceState();
// Everything back to its start-up value, the best times too (a new game, tests).
void ClearFanboatRaceState();
// When gateCount is 0: counts the scene's named nodes "gate00_", "gate01_", ...
// up to the first missing one, then sizes both time vectors to three laps of
// gates, all 0.
void CountRaceGates();
// A boat passed gate `index`: records the time and works out the gap and leader.
// A passage outside the three laps records nothing.
void SetHeroGate(int32_t index);
void SetOpponentGate(int32_t index);
void SetHeroLap(int32_t lap);
void SetOpponentLap(int32_t lap);
void UpdateRaceLeader();
// Shows ("jfbwrongway", held on screen) or hides the wrong-way warning.
void ShowWrongWay(bool show);

// The gate number of a gate region's instance name: "gate" then two digits then
// '_', 0 to 81. -1 for any other name.
int32_t ParseRaceGateIndex(std::string_view instanceName);
