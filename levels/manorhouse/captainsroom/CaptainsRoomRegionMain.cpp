/*
 * Chooses the cutscene music on entering the zone, by asking the region named "cutscene" whether
 * it has already played.
 */
#include "levels/manorhouse/captainsroom/CaptainsRoomRegionMain.h"

#include "core/CutsceneMusic.h"
#include "core/ZoneNameMap.h"
#include "levels/manorhouse/captainsroom/CaptainsRoomMessages.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaSceneNode.h"

TORVA_REGISTER_SCRIPT(CaptainsRoomRegionMain);

CaptainsRoomRegionMain::CaptainsRoomRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

bool CaptainsRoomRegionMain::RegionTriggered(const char* name) {
  TorvaSceneNode* region = FindNodeInNameMap(name);
  TorvaScript* script = region != nullptr ? region->GetScript() : nullptr;
  bool triggered = false;
  // The region writes its answer through the pointer to this local, so it must answer during the
  // call; with no answer the result stays false.
  if (script != nullptr) TorvaScript::Deliver(*script, nullptr, captainsroom::kRegionAskTriggered, &triggered);
  return triggered;
}

void CaptainsRoomRegionMain::OnEnter(TorvaSceneNode* node) {
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  PlayCutsceneMusic(RegionTriggered("cutscene") ? "dollythankstaddo" : "dollygmission", false);
}
