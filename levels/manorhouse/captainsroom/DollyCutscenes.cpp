/*
 * Drives the two cutscenes of the room, in which Dolly gives the mission and later thanks the
 * hero. The shared base takes the hero, Dolly and the poodle as actors and gives each a script
 * that reports finished clips, which move the scene on a step. PlayStep picks the camera and
 * starts the clips for a step. End hands back the view, the hero and the actors, tells the other
 * scripts what happened and kills the scene. Constructing either scene starts it at once.
 */
#include "levels/manorhouse/captainsroom/DollyCutscenes.h"

#include "core/CutsceneMusic.h"
#include "foundation/Strings.h"
#include "levels/common/HandBackHero.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/captainsroom/CaptainsRoomMessages.h"
#include "levels/manorhouse/captainsroom/DollyMain.h"
#include "objects/ActivatorMain.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(DollGivesMissionCutscene);
TORVA_REGISTER_SCRIPT(DollThanksTaddoCutscene);

namespace {

constexpr const char* kStartLocator = "locator_taddoDGMstart";
constexpr const char* kCaptainPad = "activator_captainBrusque";

void PlayIdle(TorvaSceneNode* node) {
  // A node without an idle clip, or one that is no GatorNode, is left as it is.
  const AssetHandle<AnimationClip> idle = DollyMain::IdleOf(node);
  if (auto* model = dynamic_cast<GatorNode*>(node); model != nullptr && idle) model->SetAnimation(idle, false, false);
}

}  // namespace

DollySceneBase::DollySceneBase(TorvaSceneNode* node) : CutsceneDriver(node) {}

void DollySceneBase::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, StepCount()); }

Taddo* DollySceneBase::GetHero() const { return dynamic_cast<Taddo*>(hero.Get()); }

void DollySceneBase::Attach(CutsceneDriver* driver, TorvaSceneNode* node, int32_t actor) {
  if (node != nullptr) node->AttachScript(CutsceneAnimationScript::Create(driver, node, actor));
}

void DollySceneBase::Release(TorvaSceneNode* node) {
  if (node == nullptr) return;
  CutsceneAnimationScript::RemoveFrom(node);
  // Shown again here too, since a mission scene cut short before kShowStep would otherwise leave
  // Dolly and the poodle hidden.
  level_common::SetHidden(node, false);
}

void DollySceneBase::TakeActors() {
  if (Taddo* taddo = level_common::Hero()) {
    hero = taddo;
    Attach(this, taddo, kActorHero);
    level_common::PlaceAt(taddo, level_common::FindLocator(kStartLocator));
    taddo->SetFlags(kBillboardFlag, false, false);
    // Read before it is switched off on the next line; GiveBack returns this value to the hero.
    savedWhammyReady = taddo->whammyReady;
    taddo->SetWhammyReady(false);
  }
  dollyNode = level_common::FindCritter("dolly");
  poodleNode = level_common::FindCritter("poodle");
  Attach(this, dollyNode.Get(), kActorDolly);
  Attach(this, poodleNode.Get(), kActorPoodle);
}

void DollySceneBase::GiveBack(const char* finalCamera, const char* heroLocator) {
  GiveViewBack(cancelled, finalCamera);
  HeroHandBack how;
  how.locator = heroLocator;
  how.whammyReady = savedWhammyReady;
  how.control = true;
  HandBackHero(GetHero(), how);
  Release(dollyNode.Get());
  Release(poodleNode.Get());
}

// In the constructor's body the object is already of this class, so Begin and PlayStep resolve to
// the versions below. A class derived from this one would not have its overrides called here.
DollGivesMissionCutscene::DollGivesMissionCutscene(TorvaSceneNode* node) : DollySceneBase(node) { Begin(); }

// The zero is fixed text, not padding: step 0 gives "camera_01" and step 20 gives "camera_021",
// the camera End finishes on.
std::string DollGivesMissionCutscene::CameraName(int32_t step) { return FormatString("camera_0%d", step + 1); }

void DollGivesMissionCutscene::Begin() {
  CutsceneDriver::Begin();
  // Must come before the hiding below, as it fills the links to Dolly and the poodle.
  TakeActors();
  level_common::SetHidden(dollyNode.Get(), true);
  level_common::SetHidden(poodleNode.Get(), true);
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

// Steps without a case change only the camera and leave the clips alone. A step outside the range
// changes no camera either, but is still recorded.
void DollGivesMissionCutscene::PlayStep(int32_t stepNumber) {
  if (stepNumber >= 0 && stepNumber < kStepCount) UseCamera(CameraName(stepNumber));
  TorvaSceneNode* dolly = dollyNode.Get();
  TorvaSceneNode* dog = poodleNode.Get();
  switch (stepNumber) {
    case 0:
      level_common::PlayClip(hero.Get(), "taddo_dollyIntro01", false);
      PlayIdle(dolly);
      PlayIdle(dog);
      break;
    case 2:
      level_common::PlayClip(hero.Get(), "taddo_dollyIntro02", false);
      break;
    case 6:
      level_common::PlayClip(hero.Get(), "taddo_dollyIntro03", false);
      level_common::PlayClip(dolly, "dolly_dollyIntro", false);
      level_common::PlayClip(dog, "poodle_dollyIntro", false);
      break;
    case kShowStep:
      level_common::SetHidden(dolly, false);
      level_common::SetHidden(dog, false);
      break;
    default:
      break;
  }
  step = stepNumber;
}

void DollGivesMissionCutscene::End() {
  CutsceneDriver::End();
  GiveBack("camera_021", "locator_taddoDGMend");
  level_common::SendTo("dolly", this, captainsroom::kDollyMissionGiven);
  // Shows the pad through which the hero can next use the captain; the thanks scene kills it when
  // it begins.
  level_common::SetHidden(level_common::FindCritter(kCaptainPad), false, true);
  PlayCutsceneMusic("dollythankstaddo", false);
  Kill();
}

DollThanksTaddoCutscene::DollThanksTaddoCutscene(TorvaSceneNode* node) : DollySceneBase(node) { Begin(); }

// Padded to two digits here: step 0 gives "camera_DTV01" and step 9 "camera_DTV10".
std::string DollThanksTaddoCutscene::CameraName(int32_t step) { return FormatString("camera_DTV%02d", step + 1); }

void DollThanksTaddoCutscene::Begin() {
  CutsceneDriver::Begin();
  TakeActors();
  captainNode = level_common::FindCritter("captainbrusque");
  // TakeActors covers only the three shared actors, so the captain is attached here and his script
  // is removed separately in End.
  Attach(this, captainNode.Get(), kActorCaptain);
  // The pad goes at once: no second thanks during or after the scene.
  level_common::SendTo(kCaptainPad, this, ActivatorMain::kMessageKill);
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void DollThanksTaddoCutscene::PlayStep(int32_t stepNumber) {
  if (stepNumber >= 0 && stepNumber < kStepCount) UseCamera(CameraName(stepNumber));
  // Each actor has one clip, started here; later steps only cut between cameras.
  if (stepNumber == 0) {
    level_common::PlayClip(hero.Get(), "taddo_dollyThanksTaddo", false);
    level_common::PlayClip(dollyNode.Get(), "dolly_dollyThanksTaddo", false);
    level_common::PlayClip(poodleNode.Get(), "poodle_dollyThanksTaddo", false);
    level_common::PlayClip(captainNode.Get(), "captainBrusque_dollyThanksTaddo", false);
  }
  step = stepNumber;
}

void DollThanksTaddoCutscene::End() {
  CutsceneDriver::End();
  GiveBack("camera_DTV10", "locator_taddoDTVend");
  if (TorvaSceneNode* captain = captainNode.Get()) CutsceneAnimationScript::RemoveFrom(captain);
  // Dolly is told before the captain, because his message makes him destroy her.
  level_common::SendTo("dolly", this, captainsroom::kDollyThanked);
  level_common::SendTo("captainbrusque", this, captainsroom::kCaptainReleaseDolly);
  Kill();
}
