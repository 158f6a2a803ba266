/*
 * Prepares each visit to the race: construction resets the shared state, and the first entry seats
 * the hero in the fan boat, refills health and readies the losing cutscene's music.
 */
#include "levels/bayou/fanboatrace/JimmysFanboatRegionMain.h"

#include "core/CutsceneMusic.h"
#include "levels/bayou/fanboatrace/FanboatRaceRegions.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(JimmysFanboatRegionMain);

JimmysFanboatRegionMain::JimmysFanboatRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {
  // Made as the zone loads: every visit starts a fresh race.
  ResetFanboatRaceState();
}

JimmysFanboatRegionMain::~JimmysFanboatRegionMain() = default;

void JimmysFanboatRegionMain::OnEnter(TorvaSceneNode* node) {
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  CritterManagerInterface& critters = GetCritterManagerInterface();
  auto* hero = dynamic_cast<Taddo*>(critters.GetHero());
  Critter* boat = critters.FindCritter(fanboat_race::kHeroBoatName);
  if (hero != nullptr && boat != nullptr) {
    // The name is set before the boat is asked to seat the hero, so the boat's script finds it in
    // place. Health is refilled below even when there is no boat.
    hero->SetVehicleName(boat->GetName());
    if (TorvaScript* script = boat->GetScript()) {
      TorvaScript::Deliver(*script, this, fanboat_race::kMessageSeatHero, MessageArgument());
    }
  }
  if (hero != nullptr) hero->health = hero->maxHealth;
  PlayCutsceneMusic("jimmyVictoryDance", false);
}
