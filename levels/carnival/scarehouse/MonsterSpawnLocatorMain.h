#pragma once

// A locator of the scare house that monsters spring out of. The ride car's path clip
// names it in an event (message 24), and it releases a burst: "monstercount" monsters,
// "monsterfrequency" a second, each a "scarehousemonster" of the model
// "monster<name>_base" playing the clip "monster<name>_attack<anim>" at "monsterspeed".
// Its five values come from the zone's Locators section and are saved back with it.

#include <cstdint>
#include <string>

#include "objects/LocatorMain.h"

class Critter;
class ScareHouseMonsterMain;

class MonsterSpawnLocatorMain : public LocatorMain {
 public:
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageStartBurst = 24;
  static constexpr int32_t kTimerSpawn = 0;
  static constexpr const char* kMonsterClass = "scarehousemonster";
  static constexpr const char* kMonsterType = "scarehouse";
  // The most monsters one burst releases, whatever the level data asks.
  static constexpr int32_t kMaxBurst = 64;

  explicit MonsterSpawnLocatorMain(TorvaSceneNode* node);
  ~MonsterSpawnLocatorMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnTimer(int32_t id) override;

  // Seconds between the monsters of a burst: 1 / frequency, and 1 for a frequency that is
  // not a positive number (or so small that its reciprocal is not finite).
  float GetSpawnDelay() const;
  // Monsters a burst releases: at least 1, at most kMaxBurst.
  int32_t GetBurstSize() const;
  // The clip's play rate; 1 when the data's is not a number.
  float GetClipSpeed() const;
  // The ride car, when it is still the one the zone load found.
  Critter* GetCar() const;

  // Spawns the next monster of the burst; null when none was made.
  ScareHouseMonsterMain* SpawnMonster();

  bool active = false;
  int32_t count = 0;
  std::string monsterName;
  float frequency = 1.0f;
  float speed = 1.0f;
  int32_t countPerBurst = 1;
  int32_t clipNumber = 0;
  Critter* car = nullptr;
};
