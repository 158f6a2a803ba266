#pragma once

// The hurricane zone of the bayou, the arena of the fight with Hannah (the critter
// "hannah"): the zone script that readies the cutscene music, the region that starts
// and stops the battle, the fan switches and the entrance wall that falls when the
// fight is over. The fans and the windmill have files of their own.

#include <cstdint>

#include "core/LevelScript.h"
#include "objects/BasicDoorMain.h"
#include "shared/SwitchMain.h"

class Critter;
class TorvaScript;

namespace hurricane {

// Hannah's messages from the arena's objects.
inline constexpr int32_t kHannahHit = 0;
inline constexpr int32_t kHannahFanHit = 20;
inline constexpr int32_t kHannahBattleStart = 23;
inline constexpr int32_t kHannahBattleStop = 24;
inline constexpr int32_t kHannahEndOfFight = 30;

// Hannah's critter while she is in the zone, or null.
Critter* FindHannah();
// Her top script, or null.
TorvaScript* FindHannahScript();
// Sends Hannah's top script the message when she has one.
void TellHannah(TorvaScript* sender, int32_t number);

}  // namespace hurricane

class HurricaneHannahRegionMain : public LevelScript {
 public:
  // The arrival locator answers whether its fly-through has been seen.
  static constexpr int32_t kMessageAskFlythrough = 25;

  explicit HurricaneHannahRegionMain(TorvaSceneNode* node);

  // Only the first entry: the base's, then the music of the cutscene to come: the
  // death one once the arrival from the hub has been seen, else the prelude.
  void OnEnter(TorvaSceneNode* node) override;
};

// Starts the battle once the hero who entered stands on the ground; leaving stops it.
class HannahStartBattleRegionMain : public TorvaScript {
 public:
  explicit HannahStartBattleRegionMain(TorvaSceneNode* node);
  ~HannahStartBattleRegionMain() override;

  void Update() override;
  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
};

// A fan's wall switch: pulled by the hero, it stays down until the fan it drives
// spins down and hands it back.
class SwitchTorvaMain : public BasicWallSwitchMain {
 public:
  explicit SwitchTorvaMain(TorvaSceneNode* node);
  ~SwitchTorvaMain() override;
};

// The wall over the zone's exit: falls on message 20 and stays fallen (saved).
class EntranceWallMain : public BasicDoorMain {
 public:
  explicit EntranceWallMain(TorvaSceneNode* node);
  ~EntranceWallMain() override;
};
