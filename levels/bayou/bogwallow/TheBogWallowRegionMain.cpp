/*
 * Starts the zone's mondo moles on entry and decides whether a progress hint is spoken. Whether
 * the sub was used is asked of its script at each hint, so no copy is kept here.
 */
#include "levels/bayou/bogwallow/TheBogWallowRegionMain.h"

#include "core/HeroInterface.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TheBogWallowRegionMain);

TheBogWallowRegionMain::TheBogWallowRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

void TheBogWallowRegionMain::OnEnter(TorvaSceneNode* node) {
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  if (CritterManager* critters = GetCritterManager()) critters->StartScriptsByPrefix("mondomole", 0);
}

bool TheBogWallowRegionMain::HasHeroUsedSub() {
  const Critter* sub = GetCritterManagerInterface().FindCritter("shrimpsub");
  TorvaScript* script = sub != nullptr ? sub->GetScript() : nullptr;
  if (script == nullptr) return false;
  // Stays false if the script does not answer, which counts as not used.
  bool used = false;
  script->HandleMessage(this, kMessageAskSubUsed, &used);
  return used;
}

bool TheBogWallowRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  // Every hint leads to the sub: once it is used they pass unheard.
  if (HasHeroUsedSub()) return true;
  CoreServices::GetHero().QueueVoiceLine(hint.text, "");
  // False keeps a hint coming back. Only index 2 gets it, and only while the sub is unused.
  return index != kSubHintIndex;
}
