/*
 * Plays a one-step cutscene that starts from its own constructor. Begin binds the hero as actor 1,
 * looks up the icon and plays step 0; the end of the clip and its events come back by actor
 * number, and End hands back the hero and the view before the script kills itself. The icon link
 * doubles as the record of whether the icon has been told.
 */
#include "levels/frenchquarter/courtyard/FirstZumboIconCutscene.h"

#include "core/CutsceneMusic.h"
#include "levels/common/HandBackHero.h"
#include "levels/frenchquarter/courtyard/CourtyardCutsceneView.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(FirstZumboIconCutscene);

FirstZumboIconCutscene::FirstZumboIconCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

void FirstZumboIconCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void FirstZumboIconCutscene::OnAnimationEvent(int32_t actor, const std::string& name, float value, float oldValue,
                                              int32_t bone) {
  // Just a value above zero counts as the pickup; the event goes on to the base class either way.
  if (actor == kActorHero && value > 0.0f && name == kPickupEvent) TellIcon(kMessagePickup);
  CutsceneDriver::OnAnimationEvent(actor, name, value, oldValue, bone);
}

void FirstZumboIconCutscene::TellIcon(int32_t message) {
  TorvaSceneNode* node = icon.Get();
  // Cleared before the delivery, so neither a repeated event nor End can tell the icon twice, even
  // when it had no script to receive the first message.
  icon.Clear();
  if (TorvaScript* script = node != nullptr ? node->GetScript() : nullptr) {
    TorvaScript::Deliver(*script, this, message, MessageArgument());
  }
}

void FirstZumboIconCutscene::Begin() {
  CutsceneDriver::Begin();
  // The clips carry him from the origin.
  if (Critter* taddo = GetCritterManagerInterface().GetHero()) {
    taddo->AttachScript(CutsceneAnimationScript::Create(this, taddo, kActorHero));
    taddo->SetWorldPosition(Vector3());
    taddo->SetRotation(Quaternion());
    hero = taddo;
  }
  icon = GetCritterManagerInterface().FindCritter(kIconName);
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void FirstZumboIconCutscene::PlayStep(int32_t stepNumber) {
  step = stepNumber;
  if (stepNumber != 0) return;
  UseCamera("camera_FZI01");
  if (auto* model = dynamic_cast<GatorNode*>(hero.Get())) {
    if (const AssetHandle<AnimationClip> clip = FindHeroClip("taddo_absorbPowerIcon")) {
      model->SetAnimation(clip, false, false);
    }
  }
}

void FirstZumboIconCutscene::End() {
  CutsceneDriver::End();
  if (auto* taddo = dynamic_cast<Taddo*>(hero.Get())) {
    HeroHandBack how;
    // Read from the hero at the end, as nothing in this cutscene changes it.
    how.whammyReady = taddo->whammyReady;
    how.locator = "locator_taddoFZIend";
    HandBackHero(taddo, how);
  }
  // Skipped before the pickup: the power is still his.
  if (icon.IsSet()) TellIcon(kMessageGrant);
  ReturnViewAfterCutscene(cancelled, "camera_FZI02");
  PlayCutsceneMusic("taddoMeetsVexmoCutscene", false);
  Kill();
}
