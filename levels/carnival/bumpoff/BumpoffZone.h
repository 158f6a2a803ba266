#pragma once

// The bump-off zone's scripts: the zone script that readies the arena on entry, the
// start-battle regions and the exit door they open, and the area load that takes the
// hero inside the robot once its head is beaten.

#include <cstdint>

#include "core/LevelScript.h"
#include "objects/AreaExitRegion.h"
#include "objects/BasicDoorMain.h"
#include "scene/TorvaScript.h"

// The hero leaving any start-battle region opens the exit door once per battle; a
// respawn closes it and re-arms every region. Only the lettered regions are registered.
class BcboStartBattleRegionMain : public TorvaScript {
 public:
  static constexpr const char* kDoorName = "doorexitbumpoff";
  static constexpr int32_t kMessageHeroRespawned = 2;
  static constexpr int32_t kMessageDoorOpen = 20;
  static constexpr int32_t kMessageDoorClose = 21;

  // Every start-battle region of the program shares it; a region made (a zone load)
  // re-arms them all.
  static bool battleStarted;

  explicit BcboStartBattleRegionMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnExit(TorvaSceneNode* node) override;

 private:
  // HandleMessage on the door's top script; nothing when there is no door.
  void TellDoor(int32_t number);
};

class BcboStartBattleARegionMain : public BcboStartBattleRegionMain {
 public:
  explicit BcboStartBattleARegionMain(TorvaSceneNode* node) : BcboStartBattleRegionMain(node) {}
};
class BcboStartBattleBRegionMain : public BcboStartBattleRegionMain {
 public:
  explicit BcboStartBattleBRegionMain(TorvaSceneNode* node) : BcboStartBattleRegionMain(node) {}
};
class BcboStartBattleCRegionMain : public BcboStartBattleRegionMain {
 public:
  explicit BcboStartBattleCRegionMain(TorvaSceneNode* node) : BcboStartBattleRegionMain(node) {}
};

// The zone script: its first entry of a zone load sends the bumper car home, shuts the
// exit door and readies the prelude's music.
class BumpercarBumpoffRegionMain : public LevelScript {
 public:
  static constexpr const char* kCarName = "bumpercar";
  static constexpr const char* kPreludeTrack = "vexmobotPrelude";

  explicit BumpercarBumpoffRegionMain(TorvaSceneNode* node);
  ~BumpercarBumpoffRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
};

class DoorExitBumpoffMain : public BasicDoorMain {
 public:
  static constexpr const char* kOpenClip = "doorexitbumpoff_open";
  explicit DoorExitBumpoffMain(TorvaSceneNode* node);
};

class AreaLoad_insideVexmobotRegionMain : public AreaLoadRegionMain {
 public:
  explicit AreaLoad_insideVexmobotRegionMain(TorvaSceneNode* node) : AreaLoadRegionMain(node) {}
};
