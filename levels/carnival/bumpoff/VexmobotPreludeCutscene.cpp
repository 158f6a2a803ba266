/*
 * Plays a sixteen-step cutscene from a table and then hands the scene over to the battle. Begin
 * links the hero and the robot's parts, creates the other actors, changes the fog and plays step
 * 0; finished actor animations are passed to the base's AdvanceStep. PlayStep reads the camera,
 * clips and visibility changes of a step from kVbpSteps. Actor numbers tie it together: they pick
 * the node, the model and the table entries. End gives back camera, hero, parts and fog, and the
 * destructor covers the case where End was not reached.
 */
#include "levels/carnival/bumpoff/VexmobotPreludeCutscene.h"

#include "core/CutsceneMusic.h"
#include "levels/common/HandBackHero.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/CameraHelperRegionMain.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(VexmobotPreludeCutscene);

namespace {

using VbpA = VexmobotPreludeCutscene::Actor;

// Actor 0 marks an unused slot: aggregate initialisation zeroes the entries a table row leaves
// out, and 0 is the camera, which plays no clip from here.
struct VbpClip {
  int8_t actor;
  const char* clip;
};

// Lists end at the first 0 (the camera is never one of them).
struct VbpStep {
  const char* camera;
  // Three slots in each list is the limit for one step; a fourth actor needs a larger array, and
  // PlayStep's loops follow the size by themselves.
  VbpClip clips[3];
  int8_t show[3];
  int8_t hide[3];
};

// clang-format off
constexpr VbpStep kVbpSteps[VexmobotPreludeCutscene::kStepCount] = {
    {"camera_BP_01", {{VbpA::kActorHero, "taddo_vexmobotPrelude001"}, {VbpA::kActorChopper, "chopper_vexmobotPrelude001"}},
     {}, {}},
    {"camera_BP_02", {}, {}, {}},
    {"camera_BP_03",
     {{VbpA::kActorHero, "taddo_vexmobotPrelude002"}, {VbpA::kActorSpotlightA, "vexmoPreludeLights_spotlight01"},
      {VbpA::kActorSpotlightB, "vexmoPreludeLights_spotlight02"}},
     {}, {VbpA::kActorChopper}},
    {"camera_BP_04", {{VbpA::kActorHero, "taddo_vexmobotPrelude003"}, {VbpA::kActorEgg, "vexmoEgg_AppearBP"}},
     {VbpA::kActorEgg}, {}},
    {"camera_BP_05",
     {{VbpA::kActorVexmo, "vexmo_vexmobot_Behold"}, {VbpA::kActorFingers, "fingers_vexmobot_Behold"},
      {VbpA::kActorJeb, "jeb_vexmobot_Behold"}},
     {VbpA::kActorVexmo, VbpA::kActorFingers, VbpA::kActorJeb}, {VbpA::kActorEgg}},
    {"camera_BP_06", {}, {}, {VbpA::kActorVexmo, VbpA::kActorFingers, VbpA::kActorJeb}},
    {"camera_BP_07", {{VbpA::kActorHero, "taddo_vexmobotPrelude005"}}, {}, {}},
    {"camera_BP_08", {}, {}, {}},
    {"camera_BP_09", {{VbpA::kActorHero, "taddo_vexmobotPrelude006"}}, {}, {}},
    {"camera_BP_010", {}, {}, {}},
    {"camera_BP_011", {{VbpA::kActorHero, "taddo_vexmobotPrelude007"}}, {}, {}},
    {"camera_BP_012", {}, {}, {VbpA::kActorHero}},
    {"camera_BP_013", {{VbpA::kActorHero, "taddo_vexmobotPrelude008"}}, {VbpA::kActorHero}, {}},
    {"camera_BP_014", {{VbpA::kActorHero, "taddo_vexmobotPrelude009"}}, {}, {}},
    {"camera_BP_015", {}, {}, {}},
    {"camera_BP_016", {{VbpA::kActorHero, "taddo_vexmobotPrelude010"}}, {}, {}},
};
// clang-format on

// The made actors' models, by actor number less the first.
constexpr const char* kVbpModels[VexmobotPreludeCutscene::kMadeActorCount] = {
    "chopper_base", "vexmo_base",      "jeb_base", "fingers_base", "vexmoegg_base", "vexmoPreludeLights_base",
    "vexmoPreludeLights_base"};

// The robot's parts, in the order their puppets are numbered.
constexpr const char* kVbpRobotParts[3] = {"vexmoBotLegs", "vexmoBotMidriff", "vexmoBotHead"};

const Locator* VbpFindLocator(const char* name) {
  LocatorManager* locators = GetLocatorManager();
  return locators != nullptr ? locators->FindLocator(name) : nullptr;
}

RootNode* VbpRoot() {
  SceneManager* scene = SceneServices::GetSceneManager();
  return scene != nullptr ? scene->GetRoot() : nullptr;
}

}  // namespace

// The cutscene starts as soon as it is constructed. A virtual call made in a constructor reaches
// this class's Begin, not an override in a class derived from it.
VexmobotPreludeCutscene::VexmobotPreludeCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

VexmobotPreludeCutscene::~VexmobotPreludeCutscene() {
  // After End both calls have nothing left to do: the links are cleared and fogSaved is false.
  DestroyMadeNodes();
  RestoreFog();
}

TorvaSceneNode* VexmobotPreludeCutscene::ActorNode(int32_t actor) const {
  switch (actor) {
    case kActorHero:
      return heroNode.Get();
    case kActorLegs:
      return legsNode.Get();
    case kActorMidriff:
      return midriffNode.Get();
    case kActorHead:
      return headNode.Get();
    default:
      break;
  }
  // Made actors sit in madeNodes by their number less 5, so the egg, 9, is entry 4. The camera, 0,
  // and numbers from 12 up have no node and give null.
  if (actor < kFirstMadeActor || actor >= kActorCount) return nullptr;
  return madeNodes[static_cast<size_t>(actor - kFirstMadeActor)].Get();
}

void VexmobotPreludeCutscene::ShowActor(int32_t actor, bool show) {
  // The node alone: its children keep their own flags.
  if (TorvaSceneNode* node = ActorNode(actor)) node->SetFlags(TorvaSceneNode::kFlagHidden, !show, false);
}

void VexmobotPreludeCutscene::PlayActorClip(int32_t actor, const char* clip) {
  auto* model = dynamic_cast<GatorNode*>(ActorNode(actor));
  if (model == nullptr || clip == nullptr) return;
  if (const AssetHandle<AnimationClip> handle = FindHeroClip(clip)) model->SetAnimation(handle, false, false);
}

void VexmobotPreludeCutscene::DestroyMadeNodes() {
  for (NodeLink& made : madeNodes) {
    // Links emptied earlier, such as the spotlights' after step 13, are passed over.
    if (TorvaSceneNode* node = made.Get()) node->Destroy();
    made.Clear();
  }
}

void VexmobotPreludeCutscene::RestoreFog() {
  // Without this test a cutscene that found no scene root in Begin would later write zeros into
  // the fog. Clearing the flag first lets the saved values go back only once, so the destructor
  // can't overwrite fog set after End.
  if (!fogSaved) return;
  fogSaved = false;
  if (RootNode* root = VbpRoot()) {
    root->fogStart = savedFogStart;
    root->fogFactor = savedFogFactor;
  }
}

void VexmobotPreludeCutscene::Begin() {
  CutsceneDriver::Begin();
  // His clips carry his placement from the origin.
  if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) {
    heroNode = hero;
    hero->AttachScript(CutsceneAnimationScript::Create(this, hero, kActorHero));
    hero->SetWorldPosition(Vector3());
    hero->SetRotation(Quaternion());
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    // Read before it is cleared below, because End returns this value to the hero.
    savedWhammyReady = hero->whammyReady;
    hero->SetWhammyReady(false);
  }
  // The index ties three lists together: 1 means midriffNode, "vexmoBotMidriff" and actor 3.
  // Reordering one of them alone would give a part another part's actor number.
  NodeLink* parts[3] = {&legsNode, &midriffNode, &headNode};
  for (int32_t i = 0; i < 3; ++i) {
    Critter* part = GetCritterManagerInterface().FindCritter(kVbpRobotParts[i]);
    // A part that isn't found leaves its link empty, and End passes over it.
    if (part == nullptr) continue;
    *parts[i] = part;
    part->AttachScript(CutsceneAnimationScript::Create(this, part, kActorLegs + i));
  }
  ModelCache* models = GetModelCache();
  for (int32_t i = 0; i < kMadeActorCount; ++i) {
    // The same index picks the model, so kVbpModels must keep the order of the Actor enum: 4 gives
    // actor 9 and "vexmoegg_base".
    const int32_t actor = kFirstMadeActor + i;
    GatorNode* node = CreateAnimatedNode(actor);
    if (node == nullptr) continue;
    madeNodes[static_cast<size_t>(i)] = node;
    if (models != nullptr) node->SetModel(models->Get(kVbpModels[i]));
    // These three are visible from step 0. The egg stays hidden until step 3 and the villains
    // until step 4, when the table's show lists bring them in.
    const bool shown = actor == kActorChopper || actor == kActorSpotlightA || actor == kActorSpotlightB;
    node->SetFlags(TorvaSceneNode::kFlagHidden, !shown, false);
  }
  // Has to follow the loop above, as ActorNode finds the egg through madeNodes. Without the
  // locator the egg stays where it was created.
  if (TorvaSceneNode* egg = ActorNode(kActorEgg)) {
    if (const Locator* spot = VbpFindLocator(kEggSpot)) {
      egg->SetWorldPosition(spot->location);
      egg->SetRotationFromDirection(spot->k);
    }
  }
  if (RootNode* root = VbpRoot()) {
    // Saved before the scaling so that RestoreFog can put back the exact values. A start of 10 and
    // a factor of 0.2 become 40 and 0.05 while the cutscene runs.
    savedFogStart = root->fogStart;
    savedFogFactor = root->fogFactor;
    fogSaved = true;
    root->fogStart = savedFogStart * kFogStartScale;
    root->fogFactor = savedFogFactor * kFogFactorScale;
  }
  // Comes after the actors are linked, since step 0 already plays clips on the hero and the
  // chopper.
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

// Clips are set before actors are shown, so the egg already has its appearing clip when step 3
// reveals it. Hiding comes last and wins if an actor is in both lists. A number outside 0 to 15
// changes nothing on screen but is still recorded in step.
void VexmobotPreludeCutscene::PlayStep(int32_t stepNumber) {
  if (stepNumber >= 0 && stepNumber < kStepCount) {
    const VbpStep& entry = kVbpSteps[stepNumber];
    UseCamera(entry.camera);
    for (const VbpClip& clip : entry.clips) {
      if (clip.actor != 0) PlayActorClip(clip.actor, clip.clip);
    }
    for (const int8_t actor : entry.show) {
      if (actor != 0) ShowActor(actor, true);
    }
    for (const int8_t actor : entry.hide) {
      if (actor != 0) ShowActor(actor, false);
    }
    // The spotlights are destroyed for good rather than hidden, so no later step can use them.
    if (stepNumber == kSpotlightsGoneStep) {
      for (int32_t actor : {static_cast<int32_t>(kActorSpotlightA), static_cast<int32_t>(kActorSpotlightB)}) {
        NodeLink& light = madeNodes[static_cast<size_t>(actor - kFirstMadeActor)];
        if (TorvaSceneNode* node = light.Get()) node->Destroy();
        light.Clear();
      }
    }
  }
  step = stepNumber;
}

void VexmobotPreludeCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void VexmobotPreludeCutscene::End() {
  CutsceneDriver::End();
  // A skipped cutscene cuts straight back to the player's camera, without the closing shot or the
  // blend.
  if (cancelled) {
    RestorePlayerCamera(0.0f);
  } else {
    GameCam* shot = SwitchToCamera(kClosingCamera, 0.0f, false, 0.0f);
    CameraManager* cameras = GetCameraManager();
    if (auto* heroCamera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
        heroCamera != nullptr && shot != nullptr) {
      // The hero's camera is first put at the closing shot, so the one-second blend starts from
      // the view already on screen.
      heroCamera->SnapToNode(shot);
    }
    RestorePlayerCamera(kClosingBlend);
  }
  HeroHandBack how;
  how.whammyReady = savedWhammyReady;
  how.control = true;
  how.locator = kHeroStart;
  auto* hero = dynamic_cast<Taddo*>(heroNode.Get());
  HandBackHero(hero, how);
  // Set down there, not walked in: the camera regions at his start set up his camera.
  if (hero != nullptr) CameraHelperRegionMain::ApplyToNewHeroCamera(hero);
  // The animation script comes off before GetScript is asked, so the message goes to the part's
  // own script. Its number, 22, must stay equal to what the parts listen for, such as the
  // midriff's kMessagePreludeOver.
  for (NodeLink* part : {&legsNode, &midriffNode, &headNode}) {
    TorvaSceneNode* node = part->Get();
    if (node == nullptr) continue;
    CutsceneAnimationScript::RemoveFrom(node);
    if (TorvaScript* script = node->GetScript()) TorvaScript::Deliver(*script, this, kMessageBattleStarts, 0);
  }
  DestroyMadeNodes();
  RestoreFog();
  PlayPendingMusicAndWakeCritters(this);
  // The lines after Kill use locals, constants and the engine singleton, but no member data of
  // this script.
  Kill();
  // As if he had left the start region: the exit door opens and the battle is on.
  TorvaEngine* engine = TorvaEngine::Instance();
  RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
  RegionTrigger* region = regions != nullptr ? regions->FindRegion(kStartRegion) : nullptr;
  TorvaScript* script = region != nullptr ? region->GetScript() : nullptr;
  // The exit is reported by hand because the hero was placed by locator and didn't walk out.
  // Without the region, its script or the hero this call is left out.
  if (script != nullptr && hero != nullptr) script->OnExit(hero);
}
