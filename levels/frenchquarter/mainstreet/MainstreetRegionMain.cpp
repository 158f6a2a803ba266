/*
 * Runs main street's zone as the hero enters and leaves it. The constructor clears leftovers and
 * hides the gas can while Reggie stands, OnEnter starts three groups of critter scripts, and
 * OnExit pauses the same groups. Whether Reggie can still be found picks the music to prepare, and
 * without Primo the pipe hints stay silent. ShowProgressHint learns how far the puzzle has come by
 * asking each pipe's own script.
 */
#include "levels/frenchquarter/mainstreet/MainstreetRegionMain.h"

#include <vector>

#include "core/CutsceneMusic.h"
#include "core/HeroInterface.h"
#include "levels/frenchquarter/mainstreet/MainstreetShared.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "render/scene/SceneRenderer.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(MainstreetRegionMain);

namespace {

constexpr const char* kMainstreetStartedPrefixes[] = {"Rocket", "Reggie", "Primo"};

}  // namespace

MainstreetRegionMain::MainstreetRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {
  CritterManager* critters = GetCritterManager();
  if (critters != nullptr) critters->RemoveCrittersByPrefix("Wrench");
  // While the brothers stand the can is not seen; their death cutscene shows it.
  if (mainstreet::FindCritter("Reggie") != nullptr) {
    mainstreet::SetHidden(mainstreet::FindCritter("CanGas"), true);
  }
}

void MainstreetRegionMain::OnEnter(TorvaSceneNode* node) {
  // A second enter without an exit between them stops here, so the scripts are not started twice.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  // Started in this zone only, though leaving pauses them in every zone.
  const int32_t zone = GetNode() != nullptr ? GetNode()->GetZoneId() : 0;
  if (CritterManager* critters = GetCritterManager()) {
    for (const char* prefix : kMainstreetStartedPrefixes) critters->StartScriptsByPrefix(prefix, zone);
  }
  // With Reggie standing the next cutscene is the pumps' death; once he is gone it is the
  // steamroller's.
  PlayCutsceneMusic(mainstreet::FindCritter("reggie") != nullptr ? "reggiePrimoDieCutscene"
                                                                 : "TaddoSteamrollerCutscene",
                    false);
  SceneFarCull& cull = GetSceneFarCull();
  cull.world[0] = kWorldFarCull;
  cull.world[1] = kWorldFarCullAlt;
  cull.models[0] = kModelFarCull;
  cull.models[1] = kModelFarCullAlt;
}

void MainstreetRegionMain::OnExit(TorvaSceneNode* node) {
  if (!IsEntered()) return;
  LevelScript::OnExit(node);
  if (CritterManager* critters = GetCritterManager()) {
    for (const char* prefix : kMainstreetStartedPrefixes) critters->SetPausedByPrefix(prefix, true, 0);
  }
}

// Returns false when the hint's voice line was queued, true when nothing was said.
bool MainstreetRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  CritterManager* critters = GetCritterManager();
  if (critters == nullptr || mainstreet::FindCritter("primo") == nullptr) return true;
  std::vector<Critter*> pipes;
  critters->CollectCrittersByPrefix(pipes, "pipegas", 0);
  size_t lit = 0;
  for (Critter* pipe : pipes) {
    TorvaScript* script = pipe->GetScript();
    if (script == nullptr) continue;
    bool answer = false;
    // The pipe writes its answer during this call; a script that ignores the message leaves false
    // and counts as unlit.
    TorvaScript::Deliver(*script, this, kMessagePipeLit, &answer);
    if (answer) ++lit;
  }
  const bool allLit = lit == pipes.size();
  // With 4 of 7 pipes lit, hint 0 stays silent while hints 1 and 2 speak. A pipe without a script
  // still counts in the total, so it keeps allLit false.
  const bool speak = (index == 0 && lit < 3) || (index == 1 && lit < 6) || (index == 2 && !allLit);
  if (!speak) return true;
  CoreServices::GetHero().QueueVoiceLine(hint.text, "");
  return false;
}
