/*
 * Sets up the rodeo when its zone is entered and starts the boss when the hero walks into the
 * battle region. Both entry handlers rely on CutsceneTriggered: the zone uses its answer to choose
 * the music, the region to decide whether the boss may start. The camera spring settings for the
 * ride are kept here too.
 */
#include "levels/cryptcity/ratrace/RatRaceRodeoRegionMain.h"

#include "core/CutsceneMusic.h"
#include "core/ZoneNameMap.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/ratrace/RatRace.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/TaddoCam.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(RatRaceRodeoRegionMain);
TORVA_REGISTER_SCRIPT(StartBattleRegionMain);

namespace ratrace {

bool CutsceneTriggered(TorvaScript* asker) {
  TorvaSceneNode* region = FindNodeInNameMap(kCutsceneRegion);
  TorvaScript* script = region != nullptr ? region->GetScript() : nullptr;
  bool triggered = false;
  // The script answers by writing through the pointer to this local, so the answer must be in
  // before Deliver returns. With no region or no script it stays false.
  if (script != nullptr) TorvaScript::Deliver(*script, asker, kRegionAskTriggered, &triggered);
  return triggered;
}

// Both values are four times the normal ones, 128 against 32 and 8 against 2. The two functions
// must set the same fields, or a ride would leave its settings behind.
void SetRideCameraSprings(TaddoCam& camera) {
  camera.horizontalStiffness = 128.0f;
  camera.horizontalMaxSpeed = 8.0f;
}

void SetNormalCameraSprings(TaddoCam& camera) {
  camera.horizontalStiffness = 32.0f;
  camera.horizontalMaxSpeed = 2.0f;
}

}  // namespace ratrace

RatRaceRodeoRegionMain::RatRaceRodeoRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

RatRaceRodeoRegionMain::~RatRaceRodeoRegionMain() = default;

void RatRaceRodeoRegionMain::OnEnter(TorvaSceneNode* node) {
  // Tested before the base call, so a repeated entry does not move homePosition to wherever the
  // hero is by then.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  CritterManager* critters = GetCritterManager();
  if (critters != nullptr) critters->StartScriptsByPrefix(ratrace::kExitPrefix, 0);
  // Where a give-up puts him back.
  if (Taddo* hero = level_common::Hero()) hero->homePosition = hero->GetWorldPosition();
  PlayCutsceneMusic(ratrace::CutsceneTriggered(this) ? "ratRaceDeathCutscene" : "ratRacePreludeCutscene", false);
  if (critters != nullptr) critters->RemoveCritter(ratrace::kCowboyName);
}

StartBattleRegionMain::StartBattleRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

StartBattleRegionMain::~StartBattleRegionMain() = default;

void StartBattleRegionMain::OnEnter(TorvaSceneNode* node) {
  // The null test comes first because a null node would compare equal to a null hero.
  if (node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  // Until the prelude has played this region does nothing; the prelude's own End activates the
  // boss the first time.
  if (!ratrace::CutsceneTriggered(this)) return;
  if (TorvaScript* boss = level_common::TopScriptOf("MrsG")) boss->Activate();
}
