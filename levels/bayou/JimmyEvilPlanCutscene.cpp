/*
 * Plays a fourteen-step table with three extra nodes besides the hero and Jimmy: the weathervane,
 * a head model and a storm effect. Begin prepares them and keeps them in links, then plays step 0.
 * PlayStep leaves the hero's and Jimmy's clips to PlayTableStep and adds what the table cannot
 * express: showing and hiding, the storm's start and the vane's looping clip. End does its own
 * clean-up instead of calling EndAtJimmy, since that would restore the player's camera.
 */
#include "levels/bayou/JimmyEvilPlanCutscene.h"

#include "core/CutsceneMusic.h"
#include "objects/Critter.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(JimmyEvilPlanCutscene);

namespace {

constexpr JimmyCutscene::Step kPlanSteps[JimmyEvilPlanCutscene::kStepCount] = {
    {"camera_jep01", JimmyCutscene::kActorHero, "taddo_FR_02_Hah_InYourFace"},
    {"camera_jep02", JimmyCutscene::kActorJimmy, "crawdadJimmy_loseRace"},
    {"camera_jep03", JimmyCutscene::kActorHero, "taddo_FR_03_HowsAbout"},
    {"camera_jep04", JimmyCutscene::kActorJimmy, "crawdadJimmy_carnivalHere"},
    {"camera_jep05", JimmyCutscene::kActorHead, "vexmoHead_crawdadJimmy01"},
    {"camera_jep06", JimmyCutscene::kActorHero, "taddo_FR_04_GreatWhatNow"},
    {"camera_jep07", JimmyCutscene::kActorHead, "vexmoHead_crawdadJimmy02"},
    {"camera_jep08", JimmyCutscene::kActorHero, "taddo_FR_05_CantImagine"},
    {"camera_jep09", JimmyCutscene::kActorHead, "vexmoHead_crawdadJimmy03"},
    {"camera_jep010", -1, nullptr},
    {"camera_jep011", -1, nullptr},
    {"camera_jep012", JimmyCutscene::kActorJimmy, "crawdadJimmy_blownAway"},
    {"camera_jep013", JimmyCutscene::kActorHero, "taddo_FR_BlownAway"},
    {"camera_jep014", -1, nullptr},
};
// These steps index kPlanSteps from 0, while the camera names count from 1: step 4 is camera_jep05
// and step 12 is camera_jep013. Inserting a table row means moving them, and kExtraLineStep, along
// with it.
constexpr int32_t kPlanHeadShownStep = 4;
constexpr int32_t kPlanStormStep = 9;
constexpr int32_t kPlanHeadHiddenStep = 10;
constexpr int32_t kPlanJimmyHiddenStep = 12;
constexpr int32_t kPlanMessageToJimmy = 22;

}  // namespace

JimmyEvilPlanCutscene::JimmyEvilPlanCutscene(TorvaSceneNode* node) : JimmyCutscene(node) { Begin(); }

void JimmyEvilPlanCutscene::OnStepAnimationFinished(int32_t actor) {
  AdvanceStep(actor, kStepCount);
  // Tested after AdvanceStep, so the extra line plays only if the cutscene is still in step 7 by
  // then. The flag is set before the clip starts; the end of the extra line is reported for the
  // hero too and would otherwise start it again.
  if (actor == kActorHero && step == kExtraLineStep && !extraLinePlayed) {
    extraLinePlayed = true;
    PlayClipOn(FindHero(), "taddo_FR_fart");
  }
}

void JimmyEvilPlanCutscene::Begin() {
  JimmyCutscene::Begin();
  if (Critter* weathervane = FindCritterNamed("weathervane")) {
    weathervane->AttachScript(CutsceneAnimationScript::Create(this, weathervane, kActorVane));
    vane = weathervane;
  }
  if (GatorNode* vexmo = CreateAnimatedNode(kActorHead)) {
    if (ModelCache* models = GetModelCache()) vexmo->SetModel(models->Get("vexmoHead_base"));
    // Made ready out of sight here; PlayStep shows it at step 4.
    vexmo->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    MakeBillboard(vexmo, 0.015f, 0.02f, 0.0f);
    head = vexmo;
  }
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    if (FireFlyNode* effect = particles->SpawnEffectInZone("stormStart", "stormStart", 0, false)) {
      const Locator* at =
          GetLocatorManager() != nullptr ? GetLocatorManager()->FindLocator("locator_stormStartParticle") : nullptr;
      // Without the locator the effect is still kept, at the place where it was spawned.
      if (at != nullptr) {
        effect->SetWorldPosition(at->location);
        effect->SetRotation(Quaternion(at->rotation.x, at->rotation.y, at->rotation.z, at->rotation.w));
      }
      effect->SetFlags(TorvaSceneNode::kFlagUpdateWhenDrawn, false, false);
      // Only placed for now; step 9 calls Start on it through this link.
      storm = effect;
    }
  }
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void JimmyEvilPlanCutscene::PlayStep(int32_t stepNumber) {
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  const Step& entry = kPlanSteps[stepNumber];
  TorvaSceneNode* vexmo = head.Get();
  // Unhidden before its first clip is started below.
  if (stepNumber == kPlanHeadShownStep && vexmo != nullptr) vexmo->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  PlayTableStep(entry, stepNumber);
  // PlayTableStep knows only the hero and Jimmy, so the head's clips are started here. A head that
  // is gone gives null, which PlayClipOn ignores.
  if (entry.actor == kActorHead) PlayClipOn(vexmo, entry.clip);
  switch (stepNumber) {
    case kExtraLineStep:
      // Entering the step arms the extra line afresh.
      extraLinePlayed = false;
      break;
    case kPlanStormStep:
      if (auto* effect = dynamic_cast<FireFlyNode*>(storm.Get())) effect->Start();
      break;
    case kPlanHeadHiddenStep:
      if (vexmo != nullptr) vexmo->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      if (auto* weathervane = dynamic_cast<GatorNode*>(vane.Get())) {
        if (const AssetHandle<AnimationClip> clip = FindHeroClip("weathervane_hurricane")) {
          // Set directly rather than through PlayClipOn, which plays a clip once: the vane has to
          // keep turning through the remaining steps.
          weathervane->SetAnimation(clip, true, false);
        }
      }
      break;
    case kPlanJimmyHiddenStep:
      // Step 11 has played Jimmy's blown-away clip; from step 12 the shot belongs to the hero.
      if (Critter* jimmy = FindJimmy()) jimmy->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      break;
    default:
      break;
  }
}

void JimmyEvilPlanCutscene::End() {
  // No view to give back: a zone change follows.
  CutsceneDriver::End();
  PutBackHero(true);
  PutBackJimmy(kPlanMessageToJimmy);
  RemoveActor(vane.Get());
  // This cutscene created the head itself, so it destroys it; the vane belongs to the zone and
  // only loses its actor script.
  if (TorvaSceneNode* vexmo = head.Get()) vexmo->Destroy();
  Kill();
}
