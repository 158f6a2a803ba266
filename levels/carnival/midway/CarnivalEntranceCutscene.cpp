/*
 * Runs the arrival scene from a table of twelve steps, each naming a camera, the clips to start
 * and the actors to show or hide. Begin takes over the hero, makes the other four actors hidden
 * and plays step 0. A finished actor arrives in OnStepAnimationFinished, which passes it to the
 * base driver's AdvanceStep with the step count as the limit. End puts back what Begin changed: it
 * returns the camera and the hero, destroys the made actors and brings the armadillos back before
 * the script kills itself.
 */
#include "levels/carnival/midway/CarnivalEntranceCutscene.h"

#include <vector>

#include "core/CutsceneMusic.h"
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
#include "render/models/ModelCache.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(CarnivalEntranceCutscene);

namespace {

using Cutscene = CarnivalEntranceCutscene;

constexpr const char* kEntranceStart = "locator_taddoMidwayEnter";
constexpr const char* kEntranceEnd = "locator_taddoend";
constexpr const char* kEntranceClosingCamera = "camera_013";

// By actor, from Jeb on.
constexpr const char* kEntranceModels[Cutscene::kMadeActorCount] = {"jeb_base", "fingers_base", "vexmoHead_base",
                                                                      "carnivalArrow_base"};

struct EntranceClip {
  int32_t actor;
  const char* clip;
  bool loop;
};

// A step holds changes, not a full picture: an actor it does not list keeps the clip and
// visibility it had. The step for "camera_02" thus changes nothing but the camera, and the hero
// goes on with the clip from the step before.
struct EntranceStep {
  const char* camera;
  std::vector<EntranceClip> clips;
  std::vector<int32_t> show;
  std::vector<int32_t> hide;
};

// The table is built on the first call and kept, so the returned reference stays valid. The index
// is not checked here; PlayStep rejects numbers outside 0..11 before it asks.
const EntranceStep& EntranceStepAt(int32_t step) {
  static const EntranceStep kSteps[Cutscene::kStepCount] = {
      {"camera_01", {{Cutscene::kActorHero, "taddo_midway_enter", false}}, {}, {}},
      {"camera_02", {}, {}, {}},
      {"camera_03",
       {{Cutscene::kActorHero, "taddo_idle01", true},
        {Cutscene::kActorHead, "vexmoHead_carn01_hurry", false},
        {Cutscene::kActorJeb, "jeb_walkTalkCarry", false},
        {Cutscene::kActorFingers, "fingers_walkCarryDrop", false},
        {Cutscene::kActorArrow, "carnivalArrow_carryDrop", false}},
       {Cutscene::kActorHead, Cutscene::kActorJeb, Cutscene::kActorFingers, Cutscene::kActorArrow},
       {}},
      {"camera_04", {}, {}, {}},
      {"camera_05", {{Cutscene::kActorHead, "vexmoHead_carn02_uncanny", false}}, {}, {}},
      {"camera_06", {}, {}, {}},
      {"camera_07",
       {{Cutscene::kActorHead, "vexmoHead_carn03_closeUp", false}},
       {},
       {Cutscene::kActorJeb, Cutscene::kActorFingers, Cutscene::kActorArrow}},
      {"camera_08",
       {{Cutscene::kActorHead, "vexmoHead_carn04_getOut", false},
        {Cutscene::kActorJeb, "jeb_confused", false},
        {Cutscene::kActorFingers, "fingers_confused", false},
        {Cutscene::kActorArrow, "carnivalArrow_vexmosEye", false}},
       {Cutscene::kActorJeb, Cutscene::kActorFingers, Cutscene::kActorArrow},
       {}},
      {"camera_09",
       {{Cutscene::kActorFingers, "fingers_ohThePain", false}, {Cutscene::kActorArrow, "carnivalArrow_ohThePain", false}},
       {},
       {Cutscene::kActorHead, Cutscene::kActorJeb}},
      {"camera_010", {}, {}, {}},
      {"camera_011",
       {{Cutscene::kActorJeb, "jeb_listening", false},
        {Cutscene::kActorFingers, "fingers_hoppingUpDown", false},
        {Cutscene::kActorArrow, "carnivalArrow_onGround", false}},
       {Cutscene::kActorJeb},
       {}},
      {"camera_012",
       {{Cutscene::kActorJeb, "jeb_walkTalkCarry", false},
        {Cutscene::kActorFingers, "fingers_walkCarryDrop", false},
        {Cutscene::kActorArrow, "carnivalArrow_carryDrop", false}},
       {},
       {}},
  };
  return kSteps[step];
}

const Locator* EntranceLocator(const char* name) {
  LocatorManager* locators = GetLocatorManager();
  return locators != nullptr ? locators->FindLocator(name) : nullptr;
}

}  // namespace

// Begin runs from the constructor, so the scene starts as soon as the script is made. A virtual
// call made here reaches this class's Begin, not the override of a class derived from it.
CarnivalEntranceCutscene::CarnivalEntranceCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

// Hiding and pausing go together: the flag removes the critter from view, the pause stops its
// script. Begin passes true and End passes false, on the played and the skipped path alike.
void CarnivalEntranceCutscene::SetArmadillosAway(bool away) {
  CritterManager* critters = GetCritterManager();
  if (critters == nullptr) return;
  std::vector<Critter*> armadillos;
  // Zone 0 is every zone.
  critters->CollectCrittersByPrefix(armadillos, kArmadilloPrefix, 0);
  for (Critter* armadillo : armadillos) {
    armadillo->SetFlags(TorvaSceneNode::kFlagHidden, away, false);
    if (TorvaScript* script = armadillo->GetScript()) script->SetPaused(away);
  }
}

// Made actors are stored from index 0, so the number is shifted by kFirstMadeActor: the head,
// actor 4, is slot 2. The camera, actor 0, gives -2 and so null, as does a slot whose node was not
// made.
TorvaSceneNode* CarnivalEntranceCutscene::ActorNode(int32_t actor) const {
  if (actor == kActorHero) return heroNode.Get();
  const int32_t index = actor - kFirstMadeActor;
  if (index < 0 || index >= kMadeActorCount) return nullptr;
  return madeNodes[static_cast<size_t>(index)].Get();
}

void CarnivalEntranceCutscene::PlayActorClip(int32_t actor, const char* clip, bool loop) {
  auto* model = dynamic_cast<GatorNode*>(ActorNode(actor));
  if (model == nullptr) return;
  // A clip that cannot be found leaves the actor's present animation running.
  if (const AssetHandle<AnimationClip> handle = FindHeroClip(clip)) model->SetAnimation(handle, loop, false);
}

void CarnivalEntranceCutscene::ShowActor(int32_t actor, bool shown) {
  if (TorvaSceneNode* node = ActorNode(actor)) node->SetFlags(TorvaSceneNode::kFlagHidden, !shown, false);
}

void CarnivalEntranceCutscene::Begin() {
  CutsceneDriver::Begin();
  if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) {
    hero->AttachScript(CutsceneAnimationScript::Create(this, hero, kActorHero));
    // A zone without the locator leaves him where he stands.
    if (const Locator* start = EntranceLocator(kEntranceStart)) {
      hero->SetWorldPosition(start->location);
      hero->SetRotationFromDirection(start->k);
    }
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    // Read before the next line switches it off; End gives this saved value back to the hero.
    savedWhammyReady = hero->whammyReady;
    hero->SetWhammyReady(false);
    heroNode = hero;
  }
  ModelCache* models = GetModelCache();
  for (int32_t i = 0; i < kMadeActorCount; ++i) {
    const int32_t actor = kFirstMadeActor + i;
    GatorNode* node = CreateAnimatedNode(actor);
    // A node that could not be made leaves its slot empty. ActorNode then returns null for that
    // actor and the steps pass over it.
    if (node == nullptr) continue;
    madeNodes[static_cast<size_t>(i)] = node;
    if (actor == kActorArrow) node->SetFlags(kArrowNodeFlag, true, false);
    if (models != nullptr) node->SetModel(models->Get(kEntranceModels[i]));
    // Each made actor waits hidden until a step lists it under show, first at "camera_03".
    node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    if (actor == kActorHead) MakeBillboard(node, 0.015f, 0.02f, 0.0f);
  }
  // Comes after the hero link is set, because step 0 plays his clip through heroNode.
  PlayStep(0);
  SetArmadillosAway(true);
  StartCutsceneMusic(0.0f);
}

void CarnivalEntranceCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

// The number is stored even when it is out of range; only the playing is skipped then. Clips are
// set before actors are shown, so Jeb, returning at "camera_08", already has "jeb_confused" when
// his hidden flag is cleared.
void CarnivalEntranceCutscene::PlayStep(int32_t stepNumber) {
  step = stepNumber;
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  const EntranceStep& entry = EntranceStepAt(stepNumber);
  UseCamera(entry.camera);
  for (const EntranceClip& clip : entry.clips) PlayActorClip(clip.actor, clip.clip, clip.loop);
  for (const int32_t actor : entry.show) ShowActor(actor, true);
  for (const int32_t actor : entry.hide) ShowActor(actor, false);
}

void CarnivalEntranceCutscene::End() {
  CutsceneDriver::End();
  // A skipped scene goes straight back to the player's camera. A scene played to its end cuts to
  // the closing shot first and snaps the hero's camera to it, so that the return starts from that
  // view.
  if (cancelled) {
    RestorePlayerCamera(0.0f);
  } else {
    GameCam* shot = SwitchToCamera(kEntranceClosingCamera, 0.0f, false, 0.0f);
    CameraManager* cameras = GetCameraManager();
    if (auto* heroCamera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
        heroCamera != nullptr && shot != nullptr) {
      heroCamera->SnapToNode(shot);
    }
    RestorePlayerCamera(1.0f);
  }
  HeroHandBack how;
  how.whammyReady = savedWhammyReady;
  how.control = true;
  how.locator = kEntranceEnd;
  HandBackHero(dynamic_cast<Taddo*>(heroNode.Get()), how);
  // This scene made these nodes, so it destroys them here. The hero is only linked and is handed
  // back instead.
  for (NodeLink& made : madeNodes) {
    if (TorvaSceneNode* node = made.Get()) node->Destroy();
    made.Clear();
  }
  SetArmadillosAway(false);
  PlayPendingMusicAndWakeCritters(this);
  Kill();
}
