/*
 * Prepares the porch's arrival scene, plays it and answers the zone's progress hints. The zone
 * script asks for the scene's music on entry. The cutscene starts itself from its constructor,
 * starts that music and moves through two camera steps, and End then returns the view, the hero
 * and his saved state. The zone script and the cutscene never call each other.
 */
#include "levels/manorhouse/frontporch/FrontPorchRegionMain.h"

#include "core/CutsceneMusic.h"
#include "core/HeroInterface.h"
#include "levels/common/HandBackHero.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/frontporch/ChicoryMain.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(FrontPorchRegionMain);
TORVA_REGISTER_SCRIPT(GlowberryTangleRegionMain);
TORVA_REGISTER_SCRIPT(TaddoArrivalFrontPorchCutscene);

FrontPorchRegionMain::FrontPorchRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

void FrontPorchRegionMain::OnEnter(TorvaSceneNode* node) {
  // Tested before the base call, so a repeated enter does not ask for the music again.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  PlayCutsceneMusic("taddoArrivalFrontPorch", false);
}

bool FrontPorchRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  // Without a guard on the porch nobody sleeps: the hints are spoken.
  bool asleep = false;
  if (TorvaScript* chicory = level_common::TopScriptOf("chicory")) {
    // Chicory's script answers by writing through the pointer; with no such script the flag stays
    // false.
    TorvaScript::Deliver(*chicory, this, ChicoryMain::kMessageAskAsleep, &asleep);
  }
  if (asleep) return true;
  CoreServices::GetHero().QueueVoiceLine(hint.text, "");
  // With Chicory awake, hint 0 gives true and hint 1 gives false, though both were just spoken.
  return index != kRepeatedHint;
}

GlowberryTangleRegionMain::GlowberryTangleRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

TaddoArrivalFrontPorchCutscene::TaddoArrivalFrontPorchCutscene(TorvaSceneNode* node) : CutsceneDriver(node) {
  Begin();
}

void TaddoArrivalFrontPorchCutscene::Begin() {
  CutsceneDriver::Begin();
  if (Taddo* taddo = level_common::Hero()) {
    hero = taddo;
    taddo->AttachScript(CutsceneAnimationScript::Create(this, taddo, kActorHero));
    taddo->SetFlags(kBillboardFlag, false, false);
    level_common::SetHidden(taddo, false);
    // Read before the next line clears it, because End gives this value back.
    savedWhammyReady = taddo->whammyReady;
    taddo->SetWhammyReady(false);
  }
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void TaddoArrivalFrontPorchCutscene::OnStepAnimationFinished(int32_t actor) {
  AdvanceStep(actor, kStepCount);
  // The walk is played once, so a looping idle has to take over when it ends.
  if (actor == kActorHero) level_common::PlayClip(hero.Get(), "taddo_idle15", true);
}

void TaddoArrivalFrontPorchCutscene::PlayStep(int32_t stepNumber) {
  if (stepNumber == 0) {
    UseCamera("camera_01");
    level_common::PlayClip(hero.Get(), "taddo_walkstop_short", false);
  } else if (stepNumber == 1) {
    UseCamera("camera_01b");
  }
  step = stepNumber;
}

void TaddoArrivalFrontPorchCutscene::End() {
  CutsceneDriver::End();
  GiveViewBack(cancelled, "camera_02");
  // He stays where the walk left him.
  HeroHandBack how;
  how.whammyReady = savedWhammyReady;
  how.control = true;
  HandBackHero(dynamic_cast<Taddo*>(hero.Get()), how);
  PlayPendingMusicAndWakeCritters(this);
  // Comes last, since the lines above still use this script's fields.
  Kill();
}
