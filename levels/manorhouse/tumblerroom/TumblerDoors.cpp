/*
 * Opens the tumbler room's door and window according to the level's flags and tells the butler
 * when the hero leaves a waypoint. The door and window check their flag each time kDoorZoneLoaded
 * arrives, after the base class has handled the message, and open themselves by sending
 * kMessageSetOpen. Nothing about the flags is kept here; ManorHouseLevelMain is asked afresh.
 */
#include "levels/manorhouse/tumblerroom/TumblerDoors.h"

#include "core/ZoneNameMap.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "objects/CritterManagerInterface.h"
#include "scene/RegionTrigger.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(DoorFoyerMain);
TORVA_REGISTER_SCRIPT(WindowToPlayroomMain);
TORVA_REGISTER_SCRIPT(HWThirdFloorBRegionMain);
TORVA_REGISTER_SCRIPT(HWThirdFloorDRegionMain);
TORVA_REGISTER_NODE_TYPE(GhostBridge);
TORVA_REGISTER_SCRIPT(GhostBridgeMain);

namespace {

constexpr int32_t kDoorZoneLoaded = 6;

}  // namespace

DoorFoyerMain::DoorFoyerMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = level_common::Clip("doorFoyer_open");
}

void DoorFoyerMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  BasicDoorMain::HandleMessage(sender, number, argument);
  if (number != kDoorZoneLoaded || !ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSecondFloorUnlocked)) return;
  TorvaScript::Deliver(*this, this, kMessageSetOpen, 0);
  // The hint about the locked door has no use once the door is open; a missing region is passed
  // over.
  if (auto* hint = dynamic_cast<RegionTrigger*>(FindNodeInNameMap("DialogueUGDoorHint"))) hint->SetEnabled(false);
}

WindowToPlayroomMain::WindowToPlayroomMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = level_common::Clip("windowToPlayroom_open");
}

void WindowToPlayroomMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  BasicDoorMain::HandleMessage(sender, number, argument);
  if (number == kDoorZoneLoaded && ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskExitedTR)) {
    TorvaScript::Deliver(*this, this, kMessageSetOpen, 0);
  }
}

HWThirdFloorBRegionMain::HWThirdFloorBRegionMain(TorvaSceneNode* node) : HealthWaypointRegionMain(node) {}

void HWThirdFloorBRegionMain::OnExit(TorvaSceneNode* node) {
  // Other nodes leaving are ignored, so the butler hears of the hero alone. The D waypoint
  // inherits this unchanged.
  if (node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  level_common::SendTo("ButlerTumblerRoom", this, kMessageHeroLeft);
}
