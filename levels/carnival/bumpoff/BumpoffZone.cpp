/*
 * Coordinates the exit door through the static battleStarted flag and messages sent to the door by
 * name. The zone's first entry closes the door, the hero's exit from a start-battle region opens
 * it, and a respawn message closes it again. Since the lettered regions share the flag, leaving A
 * sets it and sends 20, and leaving B afterwards sends nothing until a respawn or a newly made
 * region clears it.
 */
#include "levels/carnival/bumpoff/BumpoffZone.h"

#include "core/CutsceneMusic.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(BcboStartBattleARegionMain);
TORVA_REGISTER_SCRIPT(BcboStartBattleBRegionMain);
TORVA_REGISTER_SCRIPT(BcboStartBattleCRegionMain);
TORVA_REGISTER_SCRIPT(BumpercarBumpoffRegionMain);
TORVA_REGISTER_SCRIPT(DoorExitBumpoffMain);
TORVA_REGISTER_SCRIPT(AreaLoad_insideVexmobotRegionMain);

bool BcboStartBattleRegionMain::battleStarted = false;

BcboStartBattleRegionMain::BcboStartBattleRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  battleStarted = false;
}

void BcboStartBattleRegionMain::TellDoor(int32_t number) {
  Critter* door = GetCritterManagerInterface().FindCritter(kDoorName);
  // A door without a script is treated like a missing one: nothing is sent, yet battleStarted
  // stays as the caller set it.
  TorvaScript* script = door != nullptr ? door->GetScript() : nullptr;
  if (script != nullptr) TorvaScript::Deliver(*script, this, number, 0);
}

void BcboStartBattleRegionMain::OnExit(TorvaSceneNode* node) {
  if (node == nullptr || node != GetCritterManagerInterface().GetHero() || battleStarted) return;
  battleStarted = true;
  TellDoor(kMessageDoorOpen);
}

void BcboStartBattleRegionMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageHeroRespawned) {
    battleStarted = false;
    TellDoor(kMessageDoorClose);
  }
  TorvaScript::HandleMessage(sender, number, argument);
}

BumpercarBumpoffRegionMain::BumpercarBumpoffRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

BumpercarBumpoffRegionMain::~BumpercarBumpoffRegionMain() = default;

void BumpercarBumpoffRegionMain::OnEnter(TorvaSceneNode* node) {
  // Read before the base call, which may change it. The setup needs both answers, not entered
  // before and entered after, so an entry the base does not count does no setup.
  const bool firstEntry = !IsEntered();
  LevelScript::OnEnter(node);
  if (!firstEntry || !IsEntered()) return;
  CritterManagerInterface& critters = GetCritterManagerInterface();
  if (Critter* car = critters.FindCritter(kCarName)) car->ResetToHome();
  Critter* door = critters.FindCritter(BcboStartBattleRegionMain::kDoorName);
  if (TorvaScript* script = door != nullptr ? door->GetScript() : nullptr) {
    TorvaScript::Deliver(*script, this, BcboStartBattleRegionMain::kMessageDoorClose, 0);
  }
  PlayCutsceneMusic(kPreludeTrack, false);
}

DoorExitBumpoffMain::DoorExitBumpoffMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip(kOpenClip);
}
