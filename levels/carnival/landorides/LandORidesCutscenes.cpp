/*
 * Plays two cutscenes of this level and the hero's idling while he listens in the first. Each
 * cutscene starts from its own constructor: Begin attaches scripts that report clip ends,
 * remembers the nodes and plays step 0, then finished clips move the steps on. End undoes what
 * Begin changed and kills the script last. The nodes are kept as links and looked up again at each
 * use, so a hero, head or chopper that is absent is passed over.
 */
#include "levels/carnival/landorides/LandORidesCutscenes.h"

#include <vector>

#include "core/CutsceneMusic.h"
#include "core/HeroInterface.h"
#include "levels/common/HandBackHero.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(VexmoAppearsLORCutscene);
// OnStepAnimationFinished attaches this script by its name, so the registered name and the string
// there must stay the same.
TORVA_REGISTER_SCRIPT(TaddoListeningToVexmoLOR);
TORVA_REGISTER_SCRIPT(TaddoRidesChopperCutscene);

namespace {

Taddo* LandORidesCutsceneHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

void LandORidesPlayClip(TorvaSceneNode* node, const char* clip, bool loop) {
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model == nullptr) return;
  // A clip that is not found leaves the running animation as it is.
  if (const AssetHandle<AnimationClip> handle = FindHeroClip(clip)) model->SetAnimation(handle, loop, false);
}

// Indexed by the step number, so the order here is the order of the shots.
constexpr const char* kVexmoStepCameras[VexmoAppearsLORCutscene::kStepCount] = {"camera_00", "camera_01",
                                                                                  "camera_02", "camera_03"};
constexpr const char* kChopperStepCameras[TaddoRidesChopperCutscene::kStepCount] = {"camera_LOR_01", "camera_LOR_02",
                                                                                     "camera_LOR_03"};
constexpr const char* kListeningVariations[TaddoListeningToVexmoLOR::kVariationCount] = {
    "taddo_idle02", "taddo_idle04", "taddo_idle12"};

}  // namespace

// A virtual call made in a constructor reaches this class's own version, so a class derived from
// this one would not get its Begin called here.
VexmoAppearsLORCutscene::VexmoAppearsLORCutscene(TorvaSceneNode* node) : VexmoHeadCutscene(node) { Begin(); }

// Begin calls this with true and End with false. The gators are collected anew each time, so no
// pointers to them are kept across the cutscene. Hiding alone would leave their scripts running,
// hence the pause.
void VexmoAppearsLORCutscene::SetBubbagatorsAway(bool away) {
  CritterManager* critters = GetCritterManager();
  if (critters == nullptr) return;
  std::vector<Critter*> gators;
  // Zone 0 is every zone.
  critters->CollectCrittersByPrefix(gators, "bubbagator", 0);
  for (Critter* gator : gators) {
    gator->SetFlags(TorvaSceneNode::kFlagHidden, away, false);
    if (TorvaScript* script = gator->GetScript()) script->SetPaused(away);
  }
}

void VexmoAppearsLORCutscene::Begin() {
  CutsceneDriver::Begin();
  // He keeps his place: the walk-in clip starts where he stands.
  if (Taddo* hero = LandORidesCutsceneHero()) {
    // Attached before PlayStep(0) starts the walk-in, so that the clip's end comes back here under
    // the hero's number.
    hero->AttachScript(CutsceneAnimationScript::Create(this, hero, kActorHero));
    hero->SetDrawModeEnabled(false);
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    // Read before it is switched off in the next line; End hands this value back.
    savedWhammyReady = hero->whammyReady;
    hero->SetWhammyReady(false);
    heroNode = hero;
  }
  CreateHead(kActorHead, "vexmoHead_base");
  // Step 0 plays on heroNode, so the link has to be set by now.
  PlayStep(0);
  SetBubbagatorsAway(true);
  StartCutsceneMusic(0.0f);
}

void VexmoAppearsLORCutscene::OnStepAnimationFinished(int32_t actor) {
  AdvanceStep(actor, kStepCount);
  // Looked at after AdvanceStep: the change to listening happens only if the step is still 0 when
  // the hero's clip ends.
  if (actor != kActorHero || step != 0) return;
  // The walk-in is over: he stands and listens for the rest of the cutscene.
  auto* hero = dynamic_cast<Taddo*>(heroNode.Get());
  if (hero == nullptr) return;
  // Removed first, so that the listening script takes its place and does not lie on top of it.
  CutsceneAnimationScript::RemoveFrom(hero);
  hero->AttachScriptByName("TaddoListeningToVexmoLOR");
}

void VexmoAppearsLORCutscene::PlayStep(int32_t stepNumber) {
  // Stored before the range check: a number outside the steps is still remembered, but no camera
  // or clip follows from it.
  step = stepNumber;
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  UseCamera(kVexmoStepCameras[stepNumber]);
  switch (stepNumber) {
    case 0:
      LandORidesPlayClip(heroNode.Get(), "taddo_walkstop_short", false);
      break;
    case 1:
      // The head is shown only now, together with its clip.
      if (TorvaSceneNode* head = headNode.Get()) {
        LandORidesPlayClip(head, "vexmoHead_landRides001", false);
        head->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      }
      break;
    case kFadeStep:
      PostTimedMessage(kFadeTimer, kFadeDelay, false);
      break;
    default:
      break;
  }
}

void VexmoAppearsLORCutscene::End() {
  CutsceneDriver::End();
  // A cancelled cutscene goes back to the player's camera without the closing shot. Otherwise the
  // player's camera is first set on \"camera_04\", so that the restore starts from the view on
  // screen.
  if (cancelled) {
    RestorePlayerCamera(0.0f);
  } else {
    GameCam* shot = SwitchToCamera("camera_04", 0.0f, false, 0.0f);
    CameraManager* cameras = GetCameraManager();
    if (auto* heroCamera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
        heroCamera != nullptr && shot != nullptr) {
      heroCamera->SnapToNode(shot);
    }
    RestorePlayerCamera(1.0f);
  }
  if (auto* hero = dynamic_cast<Taddo*>(heroNode.Get())) {
    // Only a script this cutscene put there: never his own state below it.
    if (dynamic_cast<TaddoListeningToVexmoLOR*>(hero->GetScript()) != nullptr) hero->PopScript();
    HeroHandBack how;
    how.whammyReady = savedWhammyReady;
    how.control = true;
    HandBackHero(hero, how);
  }
  if (TorvaSceneNode* head = headNode.Get()) head->Destroy();
  // Cleared along with the fade flag, so that nothing goes on working on the destroyed head.
  headNode.Clear();
  headFading = false;
  SetBubbagatorsAway(false);
  PlayCutsceneMusic("taddoRidesChopper", false);
  PlayPendingMusicAndWakeCritters(this);
  CoreServices::GetHero().QueueVoiceLine("zumbo_cd_lr_01", "");
  Kill();
}

TaddoListeningToVexmoLOR::TaddoListeningToVexmoLOR(TorvaSceneNode* node) : TorvaScript(node) { PlayIdle(); }

TaddoListeningToVexmoLOR::~TaddoListeningToVexmoLOR() = default;

// The base idle loops, so it is the timer that breaks it. The timer is posted on each return to
// the idle, so the delay counts from the end of the last variation and not from its start.
void TaddoListeningToVexmoLOR::PlayIdle() {
  LandORidesPlayClip(GetNode(), "taddo_idle01", true);
  PostTimedMessage(kVariationTimer, kVariationDelay, false);
}

void TaddoListeningToVexmoLOR::OnTimer(int32_t id) {
  // The index moves on after each use: idle02, idle04, idle12, and then 3 is out of range and
  // becomes 0 again.
  if (id != kVariationTimer || playingVariation) return;
  // After the third the turn starts again.
  if (idleVariation < 0 || idleVariation >= kVariationCount) idleVariation = 0;
  LandORidesPlayClip(GetNode(), kListeningVariations[idleVariation], false);
  ++idleVariation;
  playingVariation = true;
}

void TaddoListeningToVexmoLOR::OnAnimationFinished() {
  // Only a variation's end leads back to the base idle; any other clip end would restart the loop
  // and post another timer.
  if (!playingVariation) return;
  playingVariation = false;
  PlayIdle();
}

TaddoRidesChopperCutscene::TaddoRidesChopperCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

void TaddoRidesChopperCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void TaddoRidesChopperCutscene::Begin() {
  CutsceneDriver::Begin();
  // The clips carry both placements from the origin.
  if (Taddo* hero = LandORidesCutsceneHero()) {
    hero->AttachScript(CutsceneAnimationScript::Create(this, hero, kActorHero));
    hero->SetDrawModeEnabled(false);
    hero->SetWorldPosition(Vector3());
    hero->SetRotation(Quaternion());
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    savedWhammyReady = hero->whammyReady;
    hero->SetWhammyReady(false);
    heroNode = hero;
  }
  // Without a chopper the cutscene still runs, and the calls on its link do nothing.
  if (Critter* chopper = GetCritterManagerInterface().FindCritter("chopper")) {
    chopper->AttachScript(CutsceneAnimationScript::Create(this, chopper, kActorChopper));
    chopper->SetWorldPosition(Vector3());
    chopper->SetRotation(Quaternion());
    chopperNode = chopper;
  }
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void TaddoRidesChopperCutscene::PlayStep(int32_t stepNumber) {
  step = stepNumber;
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  UseCamera(kChopperStepCameras[stepNumber]);
  // The two clips start once and run on through all three shots; steps 1 and 2 change only the
  // camera.
  if (stepNumber == 0) {
    LandORidesPlayClip(heroNode.Get(), "taddo_LOR_chopperRide", false);
    LandORidesPlayClip(chopperNode.Get(), "chopper_LOR_chopperRide", false);
  }
}

void TaddoRidesChopperCutscene::End() {
  CutsceneDriver::End();
  // The view and his control stay as they are: the chopper takes him out of the zone.
  HeroHandBack how;
  how.hidden = true;
  how.whammyReady = savedWhammyReady;
  // The clip placed him from the origin, so he is given a locator to end at.
  how.locator = "locator_taddoend";
  HandBackHero(dynamic_cast<Taddo*>(heroNode.Get()), how);
  if (auto* chopper = dynamic_cast<Critter*>(chopperNode.Get())) {
    // The clip script has to go first, so that GetScript below finds the chopper's own script and
    // the go message reaches that one.
    CutsceneAnimationScript::RemoveFrom(chopper);
    // Begin moved the chopper to the origin for the clip; it is back at its home before it is told
    // to go.
    chopper->ResetToHome();
    if (TorvaScript* script = chopper->GetScript()) TorvaScript::Deliver(*script, this, kMessageChopperGo, 0);
  }
  Kill();
}
