/*
 * Ties the bakery's moving parts to the hero's presence. Entering and leaving mirror each other:
 * the sack is told, then the gingerdead men and the ovens are unpaused or paused by name prefix.
 * Hints ask the puzzle's objects for their state when they are due, so nothing about progress is
 * stored here.
 */
#include "levels/frenchquarter/bakery/BakeryRegionMain.h"

#include <vector>

#include "core/HeroInterface.h"
#include "levels/frenchquarter/bakery/BakeryShared.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(BakeryRegionMain);

BakeryRegionMain::BakeryRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {
  // The level load builds the saved objects before the zone scripts: gingerdead men
  // from an earlier visit never come back.
  if (CritterManager* critters = GetCritterManager()) critters->RemoveCrittersByPrefix(bakery::kGingerPrefix);
}

void BakeryRegionMain::OnEnter(TorvaSceneNode* node) {
  // A repeated entry is ignored, so the ovens are not activated twice in one visit.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  bakery::SendTo(bakery::kFlourSack, this, kMessageHeroInside);
  CritterManager* critters = GetCritterManager();
  if (critters == nullptr) return;
  critters->SetPausedByPrefix(bakery::kGingerPrefix, false, 0);
  std::vector<Critter*> ovens;
  critters->CollectCrittersByPrefix(ovens, bakery::kOvenPrefix, 0);
  for (Critter* oven : ovens) {
    TorvaScript* script = oven->GetScript();
    if (script == nullptr) continue;
    // Ovens are activated as well as unpaused, which is why they are collected one by one.
    script->SetPaused(false);
    script->Activate();
  }
}

void BakeryRegionMain::OnExit(TorvaSceneNode* node) {
  if (!IsEntered()) return;
  LevelScript::OnExit(node);
  bakery::SendTo(bakery::kFlourSack, this, kMessageHeroOutside);
  if (CritterManager* critters = GetCritterManager()) {
    critters->SetPausedByPrefix(bakery::kGingerPrefix, true, 0);
    critters->SetPausedByPrefix(bakery::kOvenPrefix, true, 0);
  }
}

bool BakeryRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  if (index == 0) {
    TorvaScript* wallSwitch = bakery::TopScriptOf(bakery::kWallSwitch);
    if (wallSwitch == nullptr) return true;
    // The receiver writes through the pointer, so the type must match what it expects: an int
    // here, a bool for the sack. With no answer the zero stays and the hint is spoken.
    int32_t pulled = 0;
    TorvaScript::Deliver(*wallSwitch, this, kMessageAskPulled, &pulled);
    if (pulled != 0) return true;
    CoreServices::GetHero().QueueVoiceLine(hint.text, "");
    return false;
  }
  if (index == 1 || index == 2) {
    TorvaScript* sack = bakery::TopScriptOf(bakery::kFlourSack);
    if (sack == nullptr) return true;
    bool stuck = false;
    TorvaScript::Deliver(*sack, this, kMessageAskStuck, &stuck);
    if (!stuck) return true;
    CoreServices::GetHero().QueueVoiceLine(hint.text, "");
    // After speaking, hint 1 returns true and hint 2 false.
    return index == 1;
  }
  return true;
}
