/*
 * Ties the playroom to the shared egg-zone helpers and records the hero's way out. The zone script
 * passes its one hud link to EnterEggZone on entry and to LeaveEggZone on destruction, so both
 * work on the same link. The exit region sets kExitedTR when the hero leaves, then lets the base
 * class handle the exit.
 */
#include "levels/manorhouse/playroom/PlayroomRegionMain.h"

#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(PlayroomRegionMain);
TORVA_REGISTER_SCRIPT(AreaLoad_Playroom2TumblerRoomRegionMain);

PlayroomRegionMain::PlayroomRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

PlayroomRegionMain::~PlayroomRegionMain() { LeaveEggZone(hud); }

void PlayroomRegionMain::OnEnter(TorvaSceneNode* node) { EnterEggZone(*this, node, hud); }

bool PlayroomRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  return ShowEggZoneHint(kFewestEggsForHints, index, hint);
}

AreaLoad_Playroom2TumblerRoomRegionMain::AreaLoad_Playroom2TumblerRoomRegionMain(TorvaSceneNode* node)
    : AreaLoadRegionMain(node) {}

AreaLoad_Playroom2TumblerRoomRegionMain::~AreaLoad_Playroom2TumblerRoomRegionMain() = default;

void AreaLoad_Playroom2TumblerRoomRegionMain::OnExit(TorvaSceneNode* node) {
  // Other nodes leaving the region skip the flag but still reach the base class below.
  if (node != nullptr && node == GetCritterManagerInterface().GetHero()) {
    ManorHouseLevelMain::Set(ManorHouseLevelMain::kExitedTR);
  }
  AreaLoadRegionMain::OnExit(node);
}
