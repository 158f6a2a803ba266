/*
 * Turns the hero's movements through the arena into messages for the doll, the hatch and the
 * trains, and picks the zone's music. Whether the prelude has played decides both the track and
 * whether crossing the battle region starts the fight. The scripts hold no pointers to one
 * another: targets are looked up by the names in ArenaMessages.h at each use.
 */
#include "levels/manorhouse/boltroidbattle/ArenaRegions.h"

#include "core/CutsceneMusic.h"
#include "core/ZoneNameMap.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/boltroidbattle/ArenaMessages.h"
#include "objects/BasicDoorMain.h"
#include "objects/CritterManagerInterface.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaSceneNode.h"

TORVA_REGISTER_SCRIPT(BoltroidBattleRegionMain);
TORVA_REGISTER_SCRIPT(BattleBeginRegionMain);
TORVA_REGISTER_SCRIPT(TrainCollideRegionMain);

// The region answers by writing through the pointer during Deliver, so the bool must start false:
// that is the result when nobody answers.
bool PreludeTriggered() {
  TorvaSceneNode* region = FindNodeInNameMap(arena::kPrelude);
  TorvaScript* script = region != nullptr ? region->GetScript() : nullptr;
  bool triggered = false;
  if (script != nullptr) TorvaScript::Deliver(*script, nullptr, arena::kRegionAskTriggered, &triggered);
  return triggered;
}

BoltroidBattleRegionMain::BoltroidBattleRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

BoltroidBattleRegionMain* BoltroidBattleRegionMain::Find() {
  TorvaSceneNode* zone = FindNodeInNameMap("boltroidbattle");
  return zone != nullptr ? dynamic_cast<BoltroidBattleRegionMain*>(zone->GetScript()) : nullptr;
}

void BoltroidBattleRegionMain::OnEnter(TorvaSceneNode* node) {
  // Guards the hint flag as well: entering again during the same visit must not let the switch
  // hint play twice.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  PlayCutsceneMusic(PreludeTriggered() ? "dollydestruction" : "dollyprelude", false);
  switchHintPlayed = false;
}

BattleBeginRegionMain::BattleBeginRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

void BattleBeginRegionMain::OnEnter(TorvaSceneNode* node) {
  if (node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  // Before the prelude has played this does nothing, because DollyPreludeCutscene::End closes the
  // hatch and begins the battle itself. On later visits this region sends the same two messages.
  if (level_common::FindCritter(arena::kDoll) == nullptr || !PreludeTriggered()) return;
  level_common::SendTo(arena::kHatch, this, BasicDoorMain::kMessageCloseToo);
  level_common::SendTo(arena::kDoll, this, arena::kDollBattleBegins);
}

TrainCollideRegionMain::TrainCollideRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

// While the hero is in the crash region the trains pass through each other and the first
// may crash into the doll. Only he counts: the doll's grenades cross it too, and one leaving
// mid-ride must not disarm the crash under him.
void TrainCollideRegionMain::OnEnter(TorvaSceneNode* node) {
  if (node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  level_common::SendTo(arena::kTrains[0], this, arena::kTrainArmCrunch, 1);
  level_common::SendTo(arena::kTrains[0], this, arena::kTrainCollide, 0);
  level_common::SendTo(arena::kTrains[1], this, arena::kTrainCollide, 0);
}

// Reverses each of the three messages from OnEnter. Anything added there needs its opposite here,
// or the trains keep the crash settings after he leaves.
void TrainCollideRegionMain::OnExit(TorvaSceneNode* node) {
  if (node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  level_common::SendTo(arena::kTrains[0], this, arena::kTrainArmCrunch, 0);
  level_common::SendTo(arena::kTrains[0], this, arena::kTrainCollide, 1);
  level_common::SendTo(arena::kTrains[1], this, arena::kTrainCollide, 1);
}
