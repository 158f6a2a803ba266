/*
 * Starts the region's critters, drawing limits and music on entry, chooses the progress hints, and
 * reports an event when the hero leaves the area-load region. The hints depend on the cannon,
 * whose script is asked by message and answers through a bool.
 */
#include "levels/cryptcity/sarcophagushustle/SarcophagusHustleRegionMain.h"

#include "core/AchievementsManager.h"
#include "core/CutsceneMusic.h"
#include "core/HeroInterface.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "render/scene/SceneRenderer.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(SarcophagusHustleRegionMain);
TORVA_REGISTER_SCRIPT(AreaLoad_ZombieGuidanceCounselorRegionMain);

SarcophagusHustleRegionMain::SarcophagusHustleRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

SarcophagusHustleRegionMain::~SarcophagusHustleRegionMain() = default;

void SarcophagusHustleRegionMain::OnEnter(TorvaSceneNode* node) {
  // Tested before the base call so that a repeated entry does not restart the critters and the
  // music.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  if (CritterManager* critters = GetCritterManager()) {
    critters->StartScriptsByPrefix("mondomole", GetNode() != nullptr ? GetNode()->GetZoneId() : 0);
  }
  // The main pass's limits only: the load resets the pair to no limit.
  SceneFarCull& cull = GetSceneFarCull();
  cull.world[0] = kFarCull;
  cull.models[0] = kFarCull;
  PlayCutsceneMusic("vexmoAppearsSarHus", false);
}

void SarcophagusHustleRegionMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == 20) return;
  LevelScript::HandleMessage(sender, number, argument);
}

bool SarcophagusHustleRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  Critter* cannon = GetCritterManagerInterface().FindCritter("cannon");
  TorvaScript* script = cannon != nullptr ? cannon->GetScript() : nullptr;
  bool loaded = false;
  // With no cannon or no script the flag stays false, and the hints are spoken as for an empty
  // cannon.
  if (script != nullptr) TorvaScript::Deliver(*script, this, kCannonAskLoaded, &loaded);
  // A loaded cannon or an index above 2 ends in true with nothing said. Otherwise the line is
  // queued, and 0 and 1 return true while 2 returns false.
  if (loaded || index > 2) return true;
  CoreServices::GetHero().QueueVoiceLine(hint.text, "");
  return index != 2;
}

AreaLoad_ZombieGuidanceCounselorRegionMain::AreaLoad_ZombieGuidanceCounselorRegionMain(TorvaSceneNode* node)
    : AreaLoadRegionMain(node) {}

void AreaLoad_ZombieGuidanceCounselorRegionMain::OnExit(TorvaSceneNode* node) {
  // The null test matters because a null node would equal a missing hero.
  if (node != nullptr && node == GetCritterManagerInterface().GetHero()) {
    if (const auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kThroughTheHoleEvent, 1);
  }
  AreaLoadRegionMain::OnExit(node);
}
