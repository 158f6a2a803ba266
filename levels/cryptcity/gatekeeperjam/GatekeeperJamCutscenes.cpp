/*
 * Plays two cutscenes as numbered steps, each with a camera and the clips its actors play. Begin
 * borrows the hero and the critters by attaching animation scripts to them, makes the props and
 * starts step 0. A finished clip arrives with its actor's number in OnStepAnimationFinished, which
 * leaves the move to the next step to AdvanceStep. End gives back the camera, the hero and the
 * critters, destroys the props and kills the script. Actors are held through links, so one that is
 * missing simply sits out its shots.
 */
#include "levels/cryptcity/gatekeeperjam/GatekeeperJamCutscenes.h"

#include "core/CutsceneMusic.h"
#include "levels/common/HandBackHero.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJam.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(GatekeeperJamWelcomeCutscene);
TORVA_REGISTER_SCRIPT(TheGatesOpenCutscene);

namespace {

using namespace gatekeeper;

struct ActorClip {
  int32_t actor;
  const char* clip;
  bool loop;
};

struct WelcomeStep {
  const char* camera;
  ActorClip clips[2];
};

constexpr int32_t kNone = -1;
// Fills the second slot of a shot that starts only one clip; PlayStep skips it by its actor
// number.
constexpr ActorClip kNoClip{kNone, nullptr, false};
using Welcome = GatekeeperJamWelcomeCutscene;

// Indexed from zero, so "camera_01" is step 0 and "camera_10" step 9. An actor a shot does not
// name keeps the clip it has: in step 1 the jazz guy goes on looping the idle begun in step 0.
constexpr WelcomeStep kWelcomeSteps[Welcome::kStepCount] = {
    {"camera_01",
     {{Welcome::kActorHero, "taddo_gateKeeperJam00", false},
      {Welcome::kActorJazzGuy, "skeletonJazzGuy_gkJamIdle", true}}},
    {"camera_02", {{Welcome::kActorHero, "taddo_gateKeeperJam01", false}, kNoClip}},
    {"camera_03",
     {{Welcome::kActorHero, "taddo_gateKeeperJamIdle", true}, {Welcome::kActorJazzGuy, "skeletonJazzGuy_gkJam001", false}}},
    {"camera_04", {{Welcome::kActorHero, "taddo_gateKeeperJam02", false}, kNoClip}},
    {"camera_05",
     {{Welcome::kActorHero, "taddo_gateKeeperJam03", false}, {Welcome::kActorJazzGuy, "skeletonJazzGuy_gkJamIdle", true}}},
    {"camera_06", {{Welcome::kActorHero, "taddo_gateKeeperJam04", false}, {Welcome::kActorHorn, "horn_gateKeeperJam04", false}}},
    {"camera_07", {{Welcome::kActorJazzGuy, "skeletonJazzGuy_gkJam002", false}, kNoClip}},
    {"camera_08", {{Welcome::kActorHero, "taddo_gateKeeperJam05", false}, kNoClip}},
    {"camera_09", {{Welcome::kActorJazzGuy, "skeletonJazzGuy_collapse", false}, kNoClip}},
    {"camera_10",
     {{Welcome::kActorHero, "taddo_gateKeeperJam06", false}, {Welcome::kActorLegBone, "legbone_gatekeeperJam06", false}}},
};

void PlayClip(TorvaSceneNode* node, const char* clip, bool loop) {
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model == nullptr || clip == nullptr) return;
  // A clip that cannot be found leaves the node's present animation alone.
  if (const AssetHandle<AnimationClip> handle = FindHeroClip(clip)) model->SetAnimation(handle, loop, false);
}

// A new animated actor with the model, hidden until its shot.
GatorNode* MakeProp(CutsceneDriver& driver, int32_t actor, const char* model) {
  GatorNode* node = driver.CreateAnimatedNode(actor);
  if (node == nullptr) return nullptr;
  if (ModelCache* models = GetModelCache()) node->SetModel(models->Get(model));
  node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  return node;
}

// The hero as an actor: shown, his whammy state kept and cleared.
Taddo* TakeHero(CutsceneDriver& driver, int32_t actor, bool& savedWhammyReady) {
  Taddo* taddo = FindJamHero();
  if (taddo == nullptr) return nullptr;
  taddo->AttachScript(CutsceneAnimationScript::Create(&driver, taddo, actor));
  taddo->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  // Must be read before the next line clears it, or End would hand back the cleared value. With no
  // hero the caller's variable is left untouched.
  savedWhammyReady = taddo->whammyReady;
  taddo->SetWhammyReady(false);
  return taddo;
}

// Both cutscenes return the hero with the same settings: control on, the whammy state as it was
// saved, and the approach locator.
void HandBackAtGate(TorvaSceneNode* taddo, bool whammyReady) {
  HeroHandBack how;
  how.whammyReady = whammyReady;
  how.control = true;
  how.locator = kApproachLocator;
  HandBackHero(dynamic_cast<Taddo*>(taddo), how);
}

void DestroyLinked(NodeLink& link) {
  if (TorvaSceneNode* node = link.Get()) node->Destroy();
  // Emptied even when the node had already gone, so a second call finds nothing to destroy.
  link.Clear();
}

}  // namespace

// Constructing the script starts the cutscene, so nobody has to call Begin. A class derived from
// this one would not get its own Begin run from here.
GatekeeperJamWelcomeCutscene::GatekeeperJamWelcomeCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

TorvaSceneNode* GatekeeperJamWelcomeCutscene::ActorNode(int32_t actor) const {
  switch (actor) {
    case kActorHero:
      return hero.Get();
    case kActorJazzGuy:
      return jazzGuy.Get();
    case kActorHorn:
      return horn.Get();
    case kActorLegBone:
      return legBone.Get();
    default:
      return nullptr;
  }
}

void GatekeeperJamWelcomeCutscene::Begin() {
  CutsceneDriver::Begin();
  if (Taddo* taddo = TakeHero(*this, kActorHero, savedWhammyReady)) {
    // Hero and jazz guy are both put at the world origin, which leaves their placing in the shots
    // to their clips.
    taddo->SetWorldPosition(Vector3());
    hero = taddo;
  }
  if (Critter* guy = FindNamedCritter(kJazzGuyName)) {
    // Place and facing are taken before he is moved to the origin; ReleaseJazzGuy puts him back
    // from them.
    jazzGuyPosition = guy->GetWorldPosition();
    jazzGuyForward = guy->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    guy->AttachScript(CutsceneAnimationScript::Create(this, guy, kActorJazzGuy));
    guy->SetWorldPosition(Vector3());
    jazzGuy = guy;
  }
  horn = MakeProp(*this, kActorHorn, "horn_base");
  legBone = MakeProp(*this, kActorLegBone, "legbone_base");
  // The links have to be filled by now, because PlayStep finds its actors through ActorNode.
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void GatekeeperJamWelcomeCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void GatekeeperJamWelcomeCutscene::PlayStep(int32_t stepNumber) {
  // A number out of range changes nothing, not even the current step.
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  const WelcomeStep& entry = kWelcomeSteps[stepNumber];
  UseCamera(entry.camera);
  // Released before the clips are started: from here ActorNode gives null for him, so no clip of
  // the table reaches him while his own script runs him.
  if (stepNumber == kReleaseStep) ReleaseJazzGuy();
  for (const ActorClip& clip : entry.clips) {
    if (clip.actor != kNone) PlayClip(ActorNode(clip.actor), clip.clip, clip.loop);
  }
  // The horn is seen in one shot only, step 5 with "camera_06", and is hidden again as step 6
  // begins.
  if (stepNumber == 5) ShowNode(horn.Get(), true);
  if (stepNumber == 6) ShowNode(horn.Get(), false);
  if (stepNumber == kReleaseStep) ShowNode(legBone.Get(), true);
  step = stepNumber;
}

// Called at the release step and again from End. The link is emptied first, so the second call
// returns at once and he is moved and messaged one time; when the scene ends before that step,
// End's call does the work.
void GatekeeperJamWelcomeCutscene::ReleaseJazzGuy() {
  TorvaSceneNode* guy = jazzGuy.Get();
  jazzGuy.Clear();
  if (guy == nullptr) return;
  // The animation script has to come off before GetScript below, so that the message reaches his
  // own script and not the cutscene's.
  CutsceneAnimationScript::RemoveFrom(guy);
  guy->SetWorldPosition(jazzGuyPosition);
  guy->SetRotationFromDirection(jazzGuyForward);
  Send(guy->GetScript(), this, kJazzToCollapsed, 0);
}

void GatekeeperJamWelcomeCutscene::End() {
  CutsceneDriver::End();
  RestorePlayerCamera(0.0f);
  HandBackAtGate(hero.Get(), savedWhammyReady);
  ReleaseJazzGuy();
  DestroyLinked(horn);
  DestroyLinked(legBone);
  // Looked up by name because ReleaseJazzGuy has emptied the link by now.
  if (TorvaScript* guy = FindNamedScript(kJazzGuyName)) guy->Activate();
  PlayPendingMusicAndWakeCritters(this);
  PlayCutsceneMusic("theGatesOpen", false);
  Kill();
}

TheGatesOpenCutscene::TheGatesOpenCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

TorvaSceneNode* TheGatesOpenCutscene::ActorNode(int32_t actor) const {
  switch (actor) {
    case kActorHero:
      return hero.Get();
    case kActorCollapsed:
      return collapsedActor.Get();
    case kActorLegBone:
      return legBone.Get();
    default:
      return nullptr;
  }
}

void TheGatesOpenCutscene::Begin() {
  CutsceneDriver::Begin();
  // Unlike in the welcome, he keeps his place through the first shot; step 1 moves him to the
  // origin.
  hero = TakeHero(*this, kActorHero, savedWhammyReady);
  if (Critter* collapsed = FindNamedCritter(kCollapsedName)) {
    collapsed->AttachScript(CutsceneAnimationScript::Create(this, collapsed, kActorCollapsed));
    collapsedActor = collapsed;
  }
  legBone = MakeProp(*this, kActorLegBone, "legbone_base");
  // The harp is linked but gets no animation script: its own script plays the opening when
  // messaged.
  gateHarp = FindNamedCritter(kGateHarpName);
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void TheGatesOpenCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void TheGatesOpenCutscene::PlayStep(int32_t stepNumber) {
  if (stepNumber == 0) {
    UseCamera("camera_TGO01");
    PlayClip(ActorNode(kActorHero), "taddo_idle01", true);
    PlayClip(ActorNode(kActorCollapsed), "skeletonJazzGuyCollapse_gkJamDialogue006", false);
    // Starts the harp and, through it, the bars, while this shot is on.
    if (TorvaSceneNode* harp = gateHarp.Get()) Send(harp->GetScript(), this, kHarpOpen, 0);
  } else if (stepNumber == 1) {
    UseCamera("camera_TGO02");
    if (TorvaSceneNode* taddo = ActorNode(kActorHero)) {
      // The default place and turn leave him where the throw clip puts him, whatever way he faced
      // in the first shot.
      taddo->SetWorldPosition(Vector3());
      taddo->SetRotation(Quaternion());
      PlayClip(taddo, "taddo_throwBone", false);
    }
    ShowNode(legBone.Get(), true);
    PlayClip(legBone.Get(), "legBone_throwBone", false);
    PlayClip(ActorNode(kActorCollapsed), "skeletonJazzGuyCollapse_gkJamDialogue007", false);
  } else {
    // Any other number leaves the current step as it is.
    return;
  }
  step = stepNumber;
}

void TheGatesOpenCutscene::End() {
  CutsceneDriver::End();
  // A cancelled scene cuts straight back. One that ran through puts the hero camera at the harp
  // shot first, so the one-second return blends from there and not from wherever that camera was.
  if (cancelled) {
    RestorePlayerCamera(0.0f);
  } else {
    SnapHeroCameraTo(SwitchToCamera("camera_harpPuzzleEnd", 0.0f, false, 0.0f));
    RestorePlayerCamera(1.0f);
  }
  HandBackAtGate(hero.Get(), savedWhammyReady);
  if (TorvaSceneNode* collapsed = collapsedActor.Get()) {
    // Taken off before the message, so that GetScript gives the critter's own script.
    CutsceneAnimationScript::RemoveFrom(collapsed);
    Send(collapsed->GetScript(), this, kJazzGatesOpenEnded, 0);
  }
  // If the scene ends while the gate is still opening, this brings harp and bars to their end pose
  // at once; a harp already held open ignores it.
  if (TorvaSceneNode* harp = gateHarp.Get()) Send(harp->GetScript(), this, kHarpShownOpen, 0);
  DestroyLinked(legBone);
  Kill();
}
