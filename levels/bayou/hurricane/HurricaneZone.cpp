/*
 * Turns the hero's passage through the arena's regions into cutscene music and battle messages for
 * Hannah, who is looked up by name each time instead of being kept as a pointer. The zone script
 * picks the track at its first entry. The battle region uses its updates as a waiting state:
 * entering switches them on, landing sends the start message and switches them off, and leaving
 * sends the stop message. The switch and the wall add their own settings to their base classes.
 */
#include "levels/bayou/hurricane/HurricaneZone.h"

#include "core/CutsceneMusic.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(HurricaneHannahRegionMain);
TORVA_REGISTER_SCRIPT(HannahStartBattleRegionMain);
TORVA_REGISTER_SCRIPT(SwitchTorvaMain);
TORVA_REGISTER_SCRIPT(EntranceWallMain);

namespace hurricane {

Critter* FindHannah() { return GetCritterManagerInterface().FindCritter("hannah"); }

TorvaScript* FindHannahScript() {
  Critter* hannah = FindHannah();
  return hannah != nullptr ? hannah->GetScript() : nullptr;
}

void TellHannah(TorvaScript* sender, int32_t number) {
  if (TorvaScript* script = FindHannahScript()) TorvaScript::Deliver(*script, sender, number, 0);
}

}  // namespace hurricane

HurricaneHannahRegionMain::HurricaneHannahRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

void HurricaneHannahRegionMain::OnEnter(TorvaSceneNode* node) {
  // Tested before the base's handling, so a later entry neither repeats it nor restarts the music.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  // The answer is written through this pointer; with no locator or script to ask it stays false
  // and the prelude is chosen.
  bool flownThrough = false;
  LocatorManager* locators = GetLocatorManager();
  if (Locator* arrival = locators != nullptr ? locators->FindLocator("locator_loadFromCrawdadJimmys") : nullptr) {
    if (TorvaScript* script = arrival->GetScript()) {
      TorvaScript::Deliver(*script, this, kMessageAskFlythrough, &flownThrough);
    }
  }
  PlayCutsceneMusic(flownThrough ? "hannaDeath" : "hannaPrelude", false);
}

HannahStartBattleRegionMain::HannahStartBattleRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}
HannahStartBattleRegionMain::~HannahStartBattleRegionMain() = default;

void HannahStartBattleRegionMain::OnEnter(TorvaSceneNode* node) {
  if (node != nullptr && node == GetCritterManagerInterface().GetHero()) EnableUpdate();
}

void HannahStartBattleRegionMain::Update() {
  if (hurricane::FindHannah() == nullptr) {
    DisableUpdate();
    return;
  }
  // A hero who jumped in starts the battle only once he has landed.
  const Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr || !hero->onGround) return;
  hurricane::TellHannah(this, hurricane::kHannahBattleStart);
  DisableUpdate();
}

void HannahStartBattleRegionMain::OnExit(TorvaSceneNode* node) {
  // The null test matters when there is no hero: a null node would otherwise equal the null hero.
  if (node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  hurricane::TellHannah(this, hurricane::kHannahBattleStop);
  // Also cancels a start still waiting for the landing, so a hero who leaves in mid-air does not
  // start the battle afterwards.
  DisableUpdate();
}

SwitchTorvaMain::SwitchTorvaMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  SetDownAnimation("SwitchTorva_down");
  resetTime = -1.0f;
}
SwitchTorvaMain::~SwitchTorvaMain() = default;

EntranceWallMain::EntranceWallMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("entrancewall_fall");
}
EntranceWallMain::~EntranceWallMain() = default;
