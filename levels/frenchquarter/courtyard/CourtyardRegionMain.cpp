#include "levels/frenchquarter/courtyard/CourtyardRegionMain.h"

#include "core/CutsceneMusic.h"
#include "core/ZoneNameMap.h"
#include "levels/frenchquarter/courtyard/TrainingFrogMain.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaSceneNode.h"

TORVA_REGISTER_SCRIPT(CourtyardRegionMain);

CourtyardRegionMain::CourtyardRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {
  // The zone's frogs are made before this script and counted by the load's broadcast
  // after it: what an earlier stay counted must not carry over.
  TrainingFrogMain::ResetCounts();
}

void CourtyardRegionMain::OnEnter(TorvaSceneNode* node) {
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  bool fired = false;
  TorvaSceneNode* region = FindNodeInNameMap(kIconRegion);
  if (TorvaScript* script = region != nullptr ? region->GetScript() : nullptr) {
    TorvaScript::Deliver(*script, this, kMessageAskFired, &fired);
  }
  PlayCutsceneMusic(fired ? kMeetingMusic : kIconMusic, false);
}

bool CourtyardRegionMain::ShowProgressHint(int32_t /*index*/, const ProgressHint& /*hint*/) { return true; }
