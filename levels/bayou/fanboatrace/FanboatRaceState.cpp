/*
 * Holds the race's single state and derives gap and leader from each passage. CountRaceGates has
 * to size the time vectors before gate times can be stored. The gate setters then write raceTime
 * at lap * gateCount + gate and compare the boats, while the lap setters store no time.
 */
#include "levels/bayou/fanboatrace/FanboatRaceState.h"

#include <cstdio>

#include "core/GameUiInterface.h"
#include "core/ZoneNameMap.h"

FanboatRaceState& GetFanboatRaceState() {
  static FanboatRaceState state;
  return state;
}

void ResetFanboatRaceState() {
  FanboatRaceState& race = GetFanboatRaceState();
  FanboatRaceState fresh;
  fresh.wrongWayShown = race.wrongWayShown;
  fresh.bestLap = race.bestLap;
  fresh.bestRace = race.bestRace;
  // The vectors keep the last race's times for now. gateCount is back to 0, so the next
  // CountRaceGates counts again and zeroes them.
  fresh.opponentGateTimes.swap(race.opponentGateTimes);
  fresh.heroGateTimes.swap(race.heroGateTimes);
  race = std::move(fresh);
}

void ClearFanboatRaceState() { GetFanboatRaceState() = FanboatRaceState(); }

void CountRaceGates() {
  FanboatRaceState& race = GetFanboatRaceState();
  if (race.gateCount != 0) return;
  int32_t count = 0;
  while (count < kMaxRaceGates) {
    char name[16];
    std::snprintf(name, sizeof name, "gate%02d_", static_cast<int>(count));
    // The first missing number ends the count, so gates must be numbered without gaps: "gate00_"
    // to "gate29_" gives 30 gates and 90 slots per boat.
    if (FindNodeInNameMap(name) == nullptr) break;
    ++count;
  }
  race.gateCount = count;
  const auto size = static_cast<size_t>(kRaceLaps * count);
  race.heroGateTimes.assign(size, 0.0f);
  race.opponentGateTimes.assign(size, 0.0f);
}

void SetHeroGate(int32_t index) {
  FanboatRaceState& race = GetFanboatRaceState();
  race.heroGate = index;
  const int64_t i = static_cast<int64_t>(index) + static_cast<int64_t>(race.gateCount) * race.heroLap;
  // heroGate has moved even when there is no slot. Finishing the third lap of 30 gates gives index
  // 90 of 90, so this call leaves times, gap and leader alone.
  if (i < 0 || static_cast<uint64_t>(i) >= race.heroGateTimes.size()) return;
  race.heroGateTimes[static_cast<size_t>(i)] = race.raceTime;
  const int64_t o = static_cast<int64_t>(race.opponentLap) * race.gateCount + race.opponentGate;
  if (i < o) {
    // Trailing: the time of the hero's last gate for every gate behind.
    race.gap = -(race.raceTime - race.heroLastGateTime) * static_cast<float>(o - i);
  } else if (i == o) {
    // Level: the opponent here at 50.0 and the hero at 51.5 gives -1.5. With the hero ahead
    // neither branch runs, and the opponent's next gate updates the gap.
    race.gap = race.opponentGateTimes[static_cast<size_t>(i)] - race.heroGateTimes[static_cast<size_t>(i)];
  }
  race.heroLastGateTime = race.raceTime;
  UpdateRaceLeader();
}

void SetOpponentGate(int32_t index) {
  FanboatRaceState& race = GetFanboatRaceState();
  race.opponentGate = index;
  const int64_t j = static_cast<int64_t>(index) + static_cast<int64_t>(race.gateCount) * race.opponentLap;
  if (j < 0 || static_cast<uint64_t>(j) >= race.opponentGateTimes.size()) return;
  race.opponentGateTimes[static_cast<size_t>(j)] = race.raceTime;
  const int64_t h = static_cast<int64_t>(race.heroLap) * race.gateCount + race.heroGate;
  // The opponent's latest gate interval stands for each gate it trails by: 2.0 seconds and three
  // gates give 6.0. If it is ahead, the gap is left to SetHeroGate.
  if (j <= h) race.gap = (race.raceTime - race.opponentLastGateTime) * static_cast<float>(h - j);
  race.opponentLastGateTime = race.raceTime;
  UpdateRaceLeader();
}

void SetHeroLap(int32_t lap) {
  FanboatRaceState& race = GetFanboatRaceState();
  race.heroLap = lap;
  if (lap > race.heroFurthestLap) race.heroFurthestLap = lap;
  UpdateRaceLeader();
}

void SetOpponentLap(int32_t lap) {
  GetFanboatRaceState().opponentLap = lap;
  UpdateRaceLeader();
}

void UpdateRaceLeader() {
  FanboatRaceState& race = GetFanboatRaceState();
  const int64_t hp = static_cast<int64_t>(race.heroLap) * kMaxRaceGates + race.heroGate;
  const int64_t op = static_cast<int64_t>(race.opponentLap) * kMaxRaceGates + race.opponentGate;
  // A lap weighs 82 gates whatever the track's own count, so lap 1, gate 0 (82) beats lap 0, gate
  // 81 (81).
  race.leader = hp > op ? 1 : (op > hp ? 2 : 0);
}

void ShowWrongWay(bool show) {
  FanboatRaceState& race = GetFanboatRaceState();
  if (show == race.wrongWayShown) return;
  GameUiInterface& ui = CoreServices::GetGameUi();
  ui.ClearOnScreenText(false);
  if (show) ui.AddOnScreenText("jfbwrongway", 0);
  // Held, so the warning stays until the boat turns round.
  ui.SetOnScreenTextHold(show);
  race.wrongWayShown = show;
}

int32_t ParseRaceGateIndex(std::string_view instanceName) {
  // "gateNN_", and whatever follows the underscore.
  if (instanceName.size() < 7 || instanceName.substr(0, 4) != "gate" || instanceName[6] != '_') return -1;
  const char tens = instanceName[4];
  const char units = instanceName[5];
  if (tens < '0' || tens > '9' || units < '0' || units > '9') return -1;
  const int32_t index = (tens - '0') * 10 + (units - '0');
  // "gate07_" gives 7, while "gate82_" is well formed but out of range and gives -1.
  return index < kMaxRaceGates ? index : -1;
}
