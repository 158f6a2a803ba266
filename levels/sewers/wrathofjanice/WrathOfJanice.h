#pragma once

// Ethel's lab and Janice's arena ("wrathofjanice"): the zone script choosing the music and
// the delivered items shown from the level's progress, and the pieces the fight, Ethel and
// the cutscenes switch: the battle-start region, the three bridges, the entrance debris,
// the wall platforms, the arrival from the main tunnel and the exit to the crypt city.

#include <array>
#include <cstdint>
#include <string>

#include "core/LevelScript.h"
#include "objects/BasicDoorMain.h"
#include "objects/CritterMain.h"
#include "objects/LocatorMain.h"

namespace wrathofjanice {

// What the zone prepares on its first entry.
struct ArenaEntry {
  // The hero's first arrival: only the drops-in cutscene's music is prepared.
  bool dropsIn = false;
  // The song requested; empty for none.
  std::string song;
  // The next cutscene's music prepared; empty for none but the drops-in one.
  std::string cutsceneMusic;
};
ArenaEntry ChooseArenaEntry(bool visited, bool replay, bool ethelPresent, bool janicePresent);

// The basket, the propeller and the fuel shown to Ethel: only while she is there.
std::array<bool, 3> DeliveredItemsShown(bool ethelPresent, bool basket, bool propeller, bool fuel);

}  // namespace wrathofjanice

class WrathOfJaniceRegionMain : public LevelScript {
 public:
  explicit WrathOfJaniceRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}
  void OnEnter(TorvaSceneNode* node) override;
};

class StartJaniceBattleRegionMain : public TorvaScript {
 public:
  explicit StartJaniceBattleRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}
  void OnEnter(TorvaSceneNode* node) override;
};

class ArenaMainBridgeMain : public BasicDoorMain {
 public:
  explicit ArenaMainBridgeMain(TorvaSceneNode* node);
};

// Opened again at every respawn, so a hero beaten in the fight can walk back out.
class BridgeMainTunnelMain : public BasicDoorMain {
 public:
  explicit BridgeMainTunnelMain(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class BridgeStealthRoomMain : public BasicDoorMain {
 public:
  explicit BridgeStealthRoomMain(TorvaSceneNode* node);
};

class EntranceDebrisMain : public CritterMain {
 public:
  explicit EntranceDebrisMain(TorvaSceneNode* node) : CritterMain(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class WallPlatformsMain : public TorvaScript {
 public:
  static constexpr uint32_t kMoveSoundFlags = 9;
  explicit WallPlatformsMain(TorvaSceneNode* node);
  // Only start and stop; everything else is ignored.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class LoadFromMainTunnelLowerLocatorMain : public AreaLoadLocatorMain {
 public:
  explicit LoadFromMainTunnelLowerLocatorMain(TorvaSceneNode* node) : AreaLoadLocatorMain(node) {}
  // A chapter replay arrives as a repeated arrival.
  void Activate() override;
};

// The way out of the sewers after the boss: its pad shows once Janice is gone.
class TaddoExitGasCanisterMain : public CritterMain {
 public:
  explicit TaddoExitGasCanisterMain(TorvaSceneNode* node);
  bool IsActivatable() override;
  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

 private:
  void Leave();
};
