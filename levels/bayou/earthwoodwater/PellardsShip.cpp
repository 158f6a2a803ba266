/*
 * Sets up the ship's zone on first entry, reusing the fan-boat start of the earth-wood-and-water
 * zone, and joins a wall switch to the window by name.
 */
#include "levels/bayou/earthwoodwater/PellardsShip.h"

#include "levels/bayou/earthwoodwater/EarthWoodWaterZone.h"
#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(PellardsShipRegionMain);
TORVA_REGISTER_SCRIPT(Switch_ShipDoorMain);
TORVA_REGISTER_SCRIPT(WindowShipMain);

void PellardsShipRegionMain::OnEnter(TorvaSceneNode* node) {
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  earthwoodwater::StartFanBoatZone();
}

Switch_ShipDoorMain::Switch_ShipDoorMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  SetDownAnimation("SwitchTorva_down");
  SetUpAnimation("");
  resetTime = -1.0f;
  singleUse = true;
  // Names the window's critter, so the instance in the zone must be called "windowShip".
  target = "windowShip";
}

WindowShipMain::WindowShipMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("windowShip_open");
  openCamera = "camera_shipDoor";
}
