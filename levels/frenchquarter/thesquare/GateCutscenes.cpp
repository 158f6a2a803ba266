/*
 * Runs two scripted scenes between the hero and the musician, both built on the same helpers for
 * taking over the actors and giving them back. Constructing a scene starts it: Begin attaches the
 * actor scripts and plays step 0, and finished animations advance the steps until End. End
 * restores the view and the hero, then messages the musician's own script, which returns to idle
 * or opens the gate. What a step hides must be shown again by a later step or by End.
 */
#include "levels/frenchquarter/thesquare/GateCutscenes.h"

#include "core/CutsceneMusic.h"
#include "levels/common/HandBackHero.h"
#include "levels/frenchquarter/thesquare/SkeletonJazzGuy.h"
#include "levels/frenchquarter/thesquare/SquareShared.h"
#include "objects/CarriedObject.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(GatekeeperNoOpenCutscene);
TORVA_REGISTER_SCRIPT(GatekeeperIntroDinoBossCutscene);

namespace {

constexpr const char* kEndLocator = "locator_taddoEndNoOpen";
constexpr uint32_t kBillboardFlag = 0x200;

// The actor number tells the driver whose animation has ended; a missing node is skipped, so a
// scene can run without one of its actors.
void AttachActor(CutsceneDriver* driver, TorvaSceneNode* node, int32_t actor) {
  if (node != nullptr) node->AttachScript(CutsceneAnimationScript::Create(driver, node, actor));
}

CarriedObject* CarriedBy(TorvaSceneNode* node) {
  auto* taddo = dynamic_cast<Taddo*>(node);
  return taddo != nullptr ? taddo->carriedObject.Get() : nullptr;
}

}  // namespace

void GateCutscene::BeginActors(const char* heroLocator) {
  if (Taddo* taddo = thesquare::Hero()) {
    hero = taddo;
    AttachActor(this, taddo, kActorHero);
    taddo->SetFlags(kBillboardFlag, false, false);
    thesquare::SetHidden(taddo, false);
    // A locator that can't be used falls back to the origin, the same as passing none.
    if (heroLocator == nullptr || !thesquare::PlaceHeroAt(heroLocator)) {
      // His cutscene clips carry him from the origin.
      taddo->SetWorldPosition(Vector3());
      taddo->SetRotation(Quaternion());
    }
    // Read before it is switched off, as GiveBack restores this value.
    savedWhammyReady = taddo->whammyReady;
    taddo->SetWhammyReady(false);
  }
  if (Critter* guy = thesquare::FindCritter(thesquare::kJazzGuy)) {
    musician = guy;
    AttachActor(this, guy, kActorMusician);
  }
}

void GateCutscene::GiveBack(const char* finalCamera) {
  GiveViewBack(cancelled, finalCamera);
  HeroHandBack how;
  how.locator = kEndLocator;
  how.whammyReady = savedWhammyReady;
  how.control = true;
  HandBackHero(dynamic_cast<Taddo*>(hero.Get()), how);
  if (TorvaSceneNode* guy = musician.Get()) CutsceneAnimationScript::RemoveFrom(guy);
}

// Begin is virtual, and during construction a call reaches the version of the class being built,
// so each scene calls it from its own constructor and not from GateCutscene's.
GatekeeperNoOpenCutscene::GatekeeperNoOpenCutscene(TorvaSceneNode* node) : GateCutscene(node) { Begin(); }

void GatekeeperNoOpenCutscene::Begin() {
  CutsceneDriver::Begin();
  BeginActors(nullptr);
  // Needs BeginActors to have set the hero link. The object stays hidden for the whole scene,
  // until End shows it.
  thesquare::SetHidden(CarriedBy(hero.Get()), true);
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

// The hero speaks in steps 0 and 2 and the musician in 1 and 3, with the hero hidden during the
// musician's shots. The step number is stored before the range check, so a value outside it is
// recorded but plays nothing.
void GatekeeperNoOpenCutscene::PlayStep(int32_t stepNumber) {
  step = stepNumber;
  static constexpr const char* kCameras[kStepCount] = {"camera_01_noOpen", "camera_02_noOpen", "camera_03_noOpen",
                                                       "camera_04_noOpen"};
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  UseCamera(kCameras[stepNumber]);
  TorvaSceneNode* taddo = hero.Get();
  TorvaSceneNode* guy = musician.Get();
  switch (stepNumber) {
    case 0:
      thesquare::SetHidden(taddo, false);
      thesquare::PlayClip(taddo, "taddo_gateKeeper_talk01", false);
      thesquare::PlayClip(guy, "skeletonjazzguy_idle", true);
      return;
    case 1:
      thesquare::SetHidden(taddo, true);
      thesquare::PlayClip(guy, "skeletonjazzGuy_entryDialogue001", false);
      return;
    case 2:
      thesquare::SetHidden(taddo, false);
      thesquare::PlayClip(taddo, "taddo_gateKeeper_talk02", false);
      return;
    default:
      thesquare::SetHidden(taddo, true);
      thesquare::PlayClip(guy, "skeletonjazzGuy_entryDialogue002", false);
      return;
  }
}

void GatekeeperNoOpenCutscene::End() {
  CutsceneDriver::End();
  GiveBack("camera_05_noOpen");
  thesquare::SetHidden(CarriedBy(hero.Get()), false);
  // GiveBack has taken the musician's actor script off by now, so the message reaches his own
  // script.
  if (TorvaSceneNode* guy = musician.Get(); guy != nullptr && guy->GetScript() != nullptr) {
    TorvaScript::Deliver(*guy->GetScript(), this, SkeletonJazzGuyMain::kMessageIdle, 0);
  }
  PlayCutsceneMusic("gatekeeperIntroDinoBoss", false);
  Kill();
}

GatekeeperIntroDinoBossCutscene::GatekeeperIntroDinoBossCutscene(TorvaSceneNode* node) : GateCutscene(node) { Begin(); }

void GatekeeperIntroDinoBossCutscene::Begin() {
  CutsceneDriver::Begin();
  // The jam is played at the end locator; the last step moves the hero to the origin for his
  // talking clip.
  BeginActors(kEndLocator);
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void GatekeeperIntroDinoBossCutscene::PlayStep(int32_t stepNumber) {
  step = stepNumber;
  static constexpr const char* kCameras[kStepCount] = {"camera_01_GKJ", "camera_02_GKJ", "camera_03_GKJ"};
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  UseCamera(kCameras[stepNumber]);
  TorvaSceneNode* taddo = hero.Get();
  TorvaSceneNode* guy = musician.Get();
  switch (stepNumber) {
    case 0:
      thesquare::PlayClip(taddo, "taddo_playhorn", true);
      thesquare::PlayClip(guy, "skeletonJazzGuy_playhorn", true);
      return;
    case 1:
      thesquare::SetHidden(taddo, true);
      thesquare::PlayClip(guy, "skeletonJazzGuy_entryDialogue004", false);
      // Hidden for the rest of the scene; the solved message sent by End also resets the horn and
      // keeps it hidden.
      thesquare::SetHidden(thesquare::FindCritter("horn"), true);
      return;
    default:
      thesquare::SetHidden(taddo, false);
      thesquare::PlayClip(taddo, "taddo_gatekeeper_talk03", false);
      if (taddo != nullptr) {
        taddo->SetWorldPosition(Vector3());
        taddo->SetRotation(Quaternion());
      }
      thesquare::SetHidden(guy, true);
      return;
  }
}

void GatekeeperIntroDinoBossCutscene::End() {
  CutsceneDriver::End();
  GiveBack("camera_04_GKJ");
  if (TorvaSceneNode* guy = musician.Get()) {
    // The last step hid him, so he is shown again before his script reacts to the solved message.
    thesquare::SetHidden(guy, false);
    if (guy->GetScript() != nullptr) TorvaScript::Deliver(*guy->GetScript(), this, SkeletonJazzGuyMain::kMessageSolved, 0);
  }
  Kill();
}
