#pragma once

// Pellard's ship, a wreck reached by fan boat: the zone script and the ship's window,
// which a one-pull wall switch opens for good.

#include "core/LevelScript.h"
#include "objects/BasicDoorMain.h"
#include "shared/SwitchMain.h"

class PellardsShipRegionMain : public LevelScript {
 public:
  explicit PellardsShipRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}
  void OnEnter(TorvaSceneNode* node) override;
};

class Switch_ShipDoorMain : public BasicWallSwitchMain {
 public:
  explicit Switch_ShipDoorMain(TorvaSceneNode* node);
};

class WindowShipMain : public BasicDoorMain {
 public:
  explicit WindowShipMain(TorvaSceneNode* node);
};
