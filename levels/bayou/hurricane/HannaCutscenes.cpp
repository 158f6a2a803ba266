/*
 * Stages the fight's opening and closing scenes on a shared base that borrows the hero and later
 * returns him. Constructing either scene starts it at once: Begin attaches the actor scripts and
 * plays step 0, finished clips lead to AdvanceStep, and End gives back the camera and hero before
 * killing the scene. The whammy-ready flag saved in Begin must survive until HandBackHero. The
 * death scene also takes Hannah as an actor and sends her the message that closes the fight.
 */
#include "levels/bayou/hurricane/HannaCutscenes.h"

#include "core/AchievementsManager.h"
#include "core/CutsceneMusic.h"
#include "core/HeroInterface.h"
#include "levels/common/HandBackHero.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(HannaPreludeCutscene);
TORVA_REGISTER_SCRIPT(HannaDeathCutscene);

HannaCutscene::HannaCutscene(TorvaSceneNode* node) : CutsceneDriver(node) {}

Taddo* HannaCutscene::FindHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

void HannaCutscene::Begin() {
  CutsceneDriver::Begin();
  Taddo* hero = FindHero();
  if (hero == nullptr) return;
  hero->AttachScript(CutsceneAnimationScript::Create(this, hero, kActorHero));
  hero->SetDrawModeEnabled(false);
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  // Saved before it is cleared, since HandBackHero restores this value; the other order would
  // leave him without it for good.
  savedWhammyReady = hero->whammyReady;
  hero->SetWhammyReady(false);
}

void HannaCutscene::PlayClipOn(TorvaSceneNode* node, const char* clip, bool loop) {
  // The cast gives null for a null node and for one that is no GatorNode, so callers may pass the
  // result of a failed search.
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model == nullptr || clip == nullptr) return;
  if (const AssetHandle<AnimationClip> handle = FindHeroClip(clip)) model->SetAnimation(handle, loop, false);
}

// The member hides the global function of the same name, hence the leading :: on the call below.
void HannaCutscene::HandBackHero(const Vector3& position, const Quaternion& rotation) {
  HeroHandBack how;
  how.whammyReady = savedWhammyReady;
  how.control = true;
  how.position = position;
  how.rotation = rotation;
  ::HandBackHero(FindHero(), how);
}

void HannaCutscene::ShowEndShot(const char* camera) {
  GameCam* shot = SwitchToCamera(camera, 0.0f, false, 0.0f);
  CameraManager* cameras = GetCameraManager();
  // The hero's camera is matched to the shot before callers restore the player camera, so the view
  // continues from the end shot.
  if (auto* heroCamera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
      heroCamera != nullptr && shot != nullptr) {
    heroCamera->SnapToNode(shot);
  }
}

// During construction a virtual call goes to this class's own Begin, so an override in a further
// derived class would not run from here.
HannaPreludeCutscene::HannaPreludeCutscene(TorvaSceneNode* node) : HannaCutscene(node) { Begin(); }

void HannaPreludeCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void HannaPreludeCutscene::Begin() {
  HannaCutscene::Begin();
  // The drop-in clip carries his placement from the origin.
  if (Taddo* hero = FindHero()) {
    hero->SetWorldPosition(Vector3());
    hero->SetRotation(Quaternion());
  }
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void HannaPreludeCutscene::PlayStep(int32_t stepNumber) {
  // A step outside 0 and 1 is ignored and leaves the current step as it was.
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  step = stepNumber;
  if (stepNumber == 0) {
    UseCamera("camera_hi01");
    PlayClipOn(FindHero(), "taddo_FR_HH_dropIn", false);
  } else {
    // The second step changes the camera alone; no new clip is started on the hero here.
    UseCamera("camera_hi02");
  }
}

void HannaPreludeCutscene::End() {
  CutsceneDriver::End();
  Taddo* hero = FindHero();
  // He is placed at his respawn point because Begin moved him to the origin for the clip.
  if (hero != nullptr) HandBackHero(hero->fields.respawnPosition, hero->fields.respawnRotation);
  if (!cancelled) ShowEndShot("camera_hiend");
  RestorePlayerCamera(0.0f);
  PlayCutsceneMusic("hannaDeath", false);
  PlayPendingMusicAndWakeCritters(this);
  CoreServices::GetHero().QueueVoiceLine("zumbo_b_hh_01", "");
  Kill();
}

HannaDeathCutscene::HannaDeathCutscene(TorvaSceneNode* node) : HannaCutscene(node) { Begin(); }

Critter* HannaDeathCutscene::FindHannah() { return GetCritterManagerInterface().FindCritter("hannah"); }

void HannaDeathCutscene::OnStepAnimationFinished(int32_t actor) {
  AdvanceStep(actor, kStepCount);
  // Any clip's end sends it; unlocking twice does nothing more.
  if (auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kAchievementHannahDefeated, 1);
}

void HannaDeathCutscene::Begin() {
  HannaCutscene::Begin();
  LocatorManager* locators = GetLocatorManager();
  // Without the locator Hannah dies where she stands; her actor script is attached either way.
  const Locator* spot = locators != nullptr ? locators->FindLocator("locator_hurricane") : nullptr;
  if (Critter* hannah = FindHannah()) {
    hannah->AttachScript(CutsceneAnimationScript::Create(this, hannah, kActorHannah));
    if (spot != nullptr) {
      hannah->SetWorldPosition(spot->location);
      hannah->SetRotation(Quaternion::FromDirection(spot->k));
    }
  }
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void HannaDeathCutscene::PlayStep(int32_t stepNumber) {
  if (stepNumber != 0) return;
  step = stepNumber;
  UseCamera("camera_hd01");
  PlayClipOn(FindHero(), "taddo_idle01", true);
  PlayClipOn(FindHannah(), "hannah_death", false);
}

void HannaDeathCutscene::End() {
  CutsceneDriver::End();
  // A skipped scene cuts straight back to the player camera; one that ran to its end passes 1 as
  // the blend from the end shot.
  float blend = 0.0f;
  if (!cancelled) {
    ShowEndShot("camera_hdend");
    blend = 1.0f;
  }
  RestorePlayerCamera(blend);
  Taddo* hero = FindHero();
  LocatorManager* locators = GetLocatorManager();
  const Locator* end = locators != nullptr ? locators->FindLocator("locator_taddoHdEnd") : nullptr;
  if (hero != nullptr) {
    // Without the locator he stays where he stands.
    HandBackHero(end != nullptr ? end->location : hero->GetWorldPosition(),
                 end != nullptr ? Quaternion::FromDirection(end->k) : *hero->GetRotation());
  }
  if (Critter* hannah = FindHannah()) {
    // The actor script has to come off first: GetScript returns the top of her stack, and the
    // message must reach her own script beneath it.
    RemoveActor(hannah);
    if (TorvaScript* script = hannah->GetScript()) TorvaScript::Deliver(*script, this, kMessageEndOfFight, 0);
  }
  Kill();
}
