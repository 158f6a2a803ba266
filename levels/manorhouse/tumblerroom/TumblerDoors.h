#pragma once

// The tumbler room's smaller pieces that follow the level's flags or the butler: the foyer
// door (open once the second floor is unlocked), the window to the playroom (open once the
// hero came out of the playroom), the third floor's two waypoints that tell the butler when
// the hero leaves them, and the ghost bridge, a hidden path shown round the butler.

#include <string>

#include "levels/manorhouse/PathHidden.h"
#include "objects/BasicDoorMain.h"
#include "objects/HealthWaypointRegionMain.h"

class DoorFoyerMain : public BasicDoorMain {
 public:
  explicit DoorFoyerMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class WindowToPlayroomMain : public BasicDoorMain {
 public:
  explicit WindowToPlayroomMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class HWThirdFloorBRegionMain : public HealthWaypointRegionMain {
 public:
  static constexpr int32_t kMessageHeroLeft = 23;

  explicit HWThirdFloorBRegionMain(TorvaSceneNode* node);

  void OnExit(TorvaSceneNode* node) override;
};

class HWThirdFloorDRegionMain : public HWThirdFloorBRegionMain {
 public:
  using HWThirdFloorBRegionMain::HWThirdFloorBRegionMain;
};

class GhostBridge : public PathHidden {};

class GhostBridgeMain : public PathHiddenMain {
 public:
  using PathHiddenMain::PathHiddenMain;

  std::string GetRevealerName() const override { return "ButlerTumblerRoom"; }
};
