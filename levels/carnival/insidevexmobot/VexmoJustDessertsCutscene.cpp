/*
 * Plays the ending from a table of steps, each naming a camera, the actors to hide and show and
 * the clips to start. The constructor calls Begin, which takes over the hero, the brain and the
 * robot's head, makes the other actors and plays step 0. Finished clips come back through
 * OnStepAnimationFinished, which lets the driver advance. End records the win, hands the hero
 * back, destroys the made actors and creates the credits script. KJDFinalCamera is a script of its
 * own on the last camera and goes on showing subtitles after the cutscene has killed itself.
 */
#include "levels/carnival/insidevexmobot/VexmoJustDessertsCutscene.h"

#include <cfloat>
#include <string>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/CutsceneMusic.h"
#include "core/GameUiInterface.h"
#include "core/LevelManager.h"
#include "core/MusicManager.h"
#include "levels/common/HandBackHero.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"
#include "ui/FadeToBlack.h"
#include "ui/HUDUI.h"

// MainBrainMain spells this name in its kCutscene and looks it up among the script factories, so
// the two must change together.
TORVA_REGISTER_SCRIPT(VexmoJustDessertsCutscene);

namespace {

using VjdCutscene = VexmoJustDessertsCutscene;
using VjdA = VexmoJustDessertsCutscene::Actor;

// What a step does besides its camera, its shows, hides and clips.
enum class VjdSpecial : int8_t { kNone, kHeadDies, kTentBlows, kHeroToWreckage, kFadeLater };

struct VjdClip {
  // 0 marks an unused entry, which is what the table's left-out initialisers give.
  int8_t actor;
  const char* clip;
};

// Lists end at the first 0 (the camera is never one of them).
struct VjdStep {
  // A row's place in the table is its step number. Update tests for step 2, the camera_v_01 row,
  // so a row put in before it would break that test.
  const char* camera;
  // Hiding comes first, then the clips, then showing, so an actor starts its new clip before it is
  // seen. In the camera_v_01 step the hero vanishes, the airplane and the head start their clips,
  // and both then appear.
  int8_t hide[3];
  VjdClip clips[4];
  int8_t show[3];
  VjdSpecial special;
};

// clang-format off
constexpr VjdStep kVjdSteps[VjdCutscene::kStepCount] = {
    {"camera_ik_01", {}, {{VjdA::kActorHero, "taddo_attack_pin_03"}}, {}, VjdSpecial::kNone},
    {"camera_ik_02", {}, {{VjdA::kActorMainBrain, "mainBrain_die"}}, {}, VjdSpecial::kNone},
    {"camera_v_01", {VjdA::kActorHero},
     {{VjdA::kActorAirplane, "airplane_aroundVexmobot"}, {VjdA::kActorRobotHead, "vexmobotHead_headDie002"}},
     {VjdA::kActorAirplane, VjdA::kActorRobotHead}, VjdSpecial::kHeadDies},
    {"camera_v_02", {VjdA::kActorRobotHead}, {{VjdA::kActorAirplane, "airplane_outOfTent"}}, {},
     VjdSpecial::kTentBlows},
    {"camera_v_03", {VjdA::kActorAirplane}, {{VjdA::kActorHeroPlane, "taddoAirplane_victory"}},
     {VjdA::kActorHeroPlane}, VjdSpecial::kNone},
    {"camera_v_04", {VjdA::kActorHeroPlane}, {{VjdA::kActorAirplane, "airplane_TurnbackToTent"}},
     {VjdA::kActorAirplane}, VjdSpecial::kNone},
    {"camera_KJD_01", {VjdA::kActorAirplane}, {{VjdA::kActorHero, "taddo_KJD_00_taddoLooksAround"}},
     {VjdA::kActorHero}, VjdSpecial::kHeroToWreckage},
    {"camera_KJD_02", {},
     {{VjdA::kActorHero, "taddo_KJD_01_zumboStandsUp"}, {VjdA::kActorCurio, "curio_KJD_01_zumboStandsUp"}},
     {VjdA::kActorCurio}, VjdSpecial::kNone},
    {"camera_KJD_03", {}, {{VjdA::kActorHero, "taddo_KJD_02_bossNice"}}, {}, VjdSpecial::kNone},
    {"camera_KJD_04", {}, {{VjdA::kActorCurio, "curio_KJD_02_yesNextTime"}}, {}, VjdSpecial::kNone},
    {"camera_KJD_05", {}, {{VjdA::kActorHero, "taddo_KJD_03_nextTime"}}, {}, VjdSpecial::kNone},
    {"camera_KJD_06", {},
     {{VjdA::kActorVexmo, "vexmo_KJD_01_thisIsntOver"}, {VjdA::kActorJeb, "jeb_KJD_01_thisIsntOver"},
      {VjdA::kActorFingers, "fingers_KJD_01_thisIsntOver"}},
     {VjdA::kActorVexmo, VjdA::kActorJeb, VjdA::kActorFingers}, VjdSpecial::kNone},
    {"camera_KJD_07", {}, {{VjdA::kActorCurio, "curio_KJD_03_thatsMadamZumbo"}}, {}, VjdSpecial::kNone},
    {"camera_KJD_08", {},
     {{VjdA::kActorVexmo, "vexmo_KJD_02_iStillHaveOne"}, {VjdA::kActorJeb, "jeb_KJD_02_iStillHaveOne"},
      {VjdA::kActorFingers, "fingers_KJD_02_iStillHaveOne"}, {VjdA::kActorDustMoteVexmo, "dustMoteVexmo_fire"}},
     {VjdA::kActorDustMoteVexmo}, VjdSpecial::kNone},
    {"camera_KJD_09", {},
     {{VjdA::kActorCurio, "curio_KJD_05_deflectBall"}, {VjdA::kActorDustMoteVexmo, "dustMoteVexmo_deflect"}},
     {}, VjdSpecial::kNone},
    {"camera_KJD_010", {VjdA::kActorDustMoteVexmo}, {{VjdA::kActorCurio, "curio_KJD_06_stopThatSilly"}}, {},
     VjdSpecial::kNone},
    {"camera_KJD_011", {},
     {{VjdA::kActorVexmo, "vexmo_KJD_03_shesBluffing"}, {VjdA::kActorJeb, "jeb_KJD_03_shesBluffing"},
      {VjdA::kActorFingers, "fingers_KJD_03_shesBluffing"}},
     {}, VjdSpecial::kNone},
    {"camera_KJD_012", {}, {{VjdA::kActorCurio, "curio_KJD_07_itsTrueIHave"}}, {}, VjdSpecial::kNone},
    {"camera_KJD_013", {},
     {{VjdA::kActorHero, "taddo_KJD_08_sureThingBoss"},
      {VjdA::kActorDustMoteCharmain, "dustMoteCharmain_create"}},
     {VjdA::kActorDustMoteCharmain}, VjdSpecial::kNone},
    {"camera_KJD_014", {VjdA::kActorCurio},
     {{VjdA::kActorCurioBlows, "curioBlows_KJD_08_sureThingBoss"},
      {VjdA::kActorDustMoteCharmain, "dustMoteCharmain_blow"}},
     {VjdA::kActorCurioBlows}, VjdSpecial::kNone},
    {"camera_KJD_015", {}, {{VjdA::kActorDustMoteCharmain, "dustMoteCharmain_flying"}}, {}, VjdSpecial::kNone},
    {"camera_KJD_016", {},
     {{VjdA::kActorVexmo, "vexmo_KJD_04_ulp"}, {VjdA::kActorJeb, "jeb_KJD_04_ulp"},
      {VjdA::kActorFingers, "fingers_KJD_04_ulp"}, {VjdA::kActorDustMoteCharmain, "dustMoteCharmain_boom"}},
     {}, VjdSpecial::kNone},
    {"camera_KJD_017", {VjdA::kActorCurioBlows},
     {{VjdA::kActorHero, "taddo_KJD_09_iAlwaysKnew"}, {VjdA::kActorCurio, "curio_KJD_09_iAlwaysKnew"}},
     {VjdA::kActorCurio}, VjdSpecial::kNone},
    {"camera_KJD_018", {},
     {{VjdA::kActorVexmoBalloon, "vexmoBalloon_KJD_02_dialog"}, {VjdA::kActorJebBalloon, "jebBalloon_KJD_02_dialog"},
      {VjdA::kActorFingersBalloon, "fingersBalloon_KJD_02_dialog"}},
     {}, VjdSpecial::kNone},
    {"camera_KJD_019", {},
     {{VjdA::kActorHero, "taddo_KJD_10_nowThisWill"}, {VjdA::kActorCurio, "curio_KJD_10_nowThisWill"}}, {},
     VjdSpecial::kNone},
    {"camera_KJD_020", {},
     {{VjdA::kActorVexmoBalloon, "vexmoBalloon_KJD_03_pop"}, {VjdA::kActorJebBalloon, "jebBalloon_KJD_03_pop"},
      {VjdA::kActorFingersBalloon, "fingersBalloon_KJD_03_pop"}},
     {}, VjdSpecial::kNone},
    {"camera_KJD_021", {VjdA::kActorVexmoBalloon, VjdA::kActorJebBalloon, VjdA::kActorFingersBalloon},
     {{VjdA::kActorHero, "taddo_KJD_11_nowLetsGo"}, {VjdA::kActorCurio, "curio_KJD_11_nowLetsGo"}}, {},
     VjdSpecial::kNone},
    {"camera_KJD_022", {},
     {{VjdA::kActorHero, "taddo_KJD_12_walkingAway"}, {VjdA::kActorCurio, "curio_KJD_12_walkingAway"}}, {},
     VjdSpecial::kFadeLater},
};
// clang-format on

// The models of the made actors, by actor number less the first.
constexpr const char* kVjdModels[VjdCutscene::kMadeActorCount] = {
    "airplane_base",      "taddoAirplane_base",  "curio_base",           "vexmo_base",
    "jeb_base",           "fingers_base",        "curioBlows_base",      "dustMoteVexmo_base",
    "dustMoteCharmain_base", "vexmoBalloon_base", "fingersBalloon_base", "jebBalloon_base",
};

// InsideVexmobotRegionMain holds the same text for the effects it leaves waiting; the two must
// agree, or Begin does not find the effects readied there.
constexpr char kVjdEndSceneEffects[] = "_endscene";

const Locator* VjdFindLocator(const char* name) {
  LocatorManager* locators = GetLocatorManager();
  return locators != nullptr ? locators->FindLocator(name) : nullptr;
}

// At the locator, turned onto its K axis; a missing locator leaves the node where it is.
void VjdPlaceAt(TorvaSceneNode* node, const char* locator) {
  const Locator* spot = VjdFindLocator(locator);
  if (node == nullptr || spot == nullptr) return;
  node->SetWorldPosition(spot->location);
  node->SetRotationFromDirection(spot->k);
}

GatorNode* VjdModelOf(TorvaSceneNode* node) { return dynamic_cast<GatorNode*>(node); }

}  // namespace

VexmoJustDessertsCutscene::VexmoJustDessertsCutscene(TorvaSceneNode* node) : CutsceneDriver(node) {
  Begin();
  // The cutscene music and the last subtitle play on into the final shot.
  stopMusicAtEnd = false;
}

VexmoJustDessertsCutscene::~VexmoJustDessertsCutscene() {
  // Covers a script that goes away without End; after End the links are already cleared and
  // nothing is left to destroy.
  for (NodeLink& actor : actors) {
    if (TorvaSceneNode* node = actor.Get()) node->Destroy();
    actor.Clear();
  }
  if (TorvaSceneNode* fade = fadeWidget.Get()) fade->Destroy();
  fadeWidget.Clear();
}

Taddo* VexmoJustDessertsCutscene::FindHero() {
  return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero());
}

TorvaSceneNode* VexmoJustDessertsCutscene::ActorNode(int32_t actor) const {
  switch (actor) {
    case kActorHero:
      return heroNode.Get();
    case kActorMainBrain:
      return mainBrainNode.Get();
    case kActorRobotHead:
      return robotHeadNode.Get();
    default:
      break;
  }
  // A number outside the made actors gives null, which ShowActor and PlayClip take as nothing to
  // do. The first made actor sits at index 0.
  if (actor < kFirstMadeActor || actor >= kActorCount) return nullptr;
  return actors[static_cast<size_t>(actor - kFirstMadeActor)].Get();
}

FadeToBlack* VexmoJustDessertsCutscene::GetFade() const { return dynamic_cast<FadeToBlack*>(fadeWidget.Get()); }

void VexmoJustDessertsCutscene::ShowActor(int32_t actor, bool show) {
  TorvaSceneNode* node = ActorNode(actor);
  // The head's parts are nodes of their own.
  if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, !show, actor == kActorRobotHead);
}

void VexmoJustDessertsCutscene::PlayClip(int32_t actor, const char* clip) {
  GatorNode* model = VjdModelOf(ActorNode(actor));
  if (model == nullptr || clip == nullptr) return;
  // Not looped, as the end of a clip is what moves the cutscene on.
  if (const AssetHandle<AnimationClip> handle = FindHeroClip(clip)) model->SetAnimation(handle, false, false);
}

// Begin starts the matching effects and End clears their started mark; the flag taken off on
// starting is not put back.
void VexmoJustDessertsCutscene::StartEndSceneEffects(bool start) {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  if (particles == nullptr) return;
  std::vector<FireFlyNode*> effects;
  particles->FindEffectsMatching(kVjdEndSceneEffects, effects);
  for (FireFlyNode* effect : effects) {
    if (effect == nullptr) continue;
    if (start) {
      effect->SetFlags(TorvaSceneNode::kFlagUpdateWhenDrawn, false, false);
      effect->Start();
    } else {
      effect->ClearStarted();
    }
  }
}

void VexmoJustDessertsCutscene::Begin() {
  CutsceneDriver::Begin();
  if (Taddo* hero = FindHero()) {
    heroNode = hero;
    // Down to the base script first, so that no script the hero was in the middle of stays beneath
    // the animation script.
    hero->PopScriptsToBase();
    hero->AttachScript(CutsceneAnimationScript::Create(this, hero, kActorHero));
    VjdPlaceAt(hero, "locator_taddoPinPoke");
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    // Read before the next line clears it; End gives the saved value back through HandBackHero.
    savedWhammyReady = hero->whammyReady;
    hero->SetWhammyReady(false);
  }
  CritterManagerInterface& critters = GetCritterManagerInterface();
  if (Critter* brain = critters.FindCritter("mainbrain")) {
    mainBrainNode = brain;
    brain->AttachScript(CutsceneAnimationScript::Create(this, brain, kActorMainBrain));
    VjdPlaceAt(brain, "locator_mainBrain");
  }
  if (Critter* head = critters.FindCritter("vexmobotHead_KJD")) {
    robotHeadNode = head;
    head->AttachScript(CutsceneAnimationScript::Create(this, head, kActorRobotHead));
    // The head gets a default position and rotation instead of a locator, and stays hidden until
    // the camera_v_01 step shows it.
    head->SetWorldPosition(Vector3());
    head->SetRotation(Quaternion());
    head->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  }
  ModelCache* models = GetModelCache();
  for (int32_t i = 0; i < kMadeActorCount; ++i) {
    // Slot i, actor kFirstMadeActor + i and kVjdModels[i] belong together, so a new actor goes
    // into the actor numbers and the model list at the same place. The model at index 0,
    // airplane_base, belongs to the first made actor.
    const int32_t actor = kFirstMadeActor + i;
    GatorNode* node = CreateAnimatedNode(actor);
    // A failed slot stays empty, and the steps pass over that actor.
    if (node == nullptr) continue;
    actors[static_cast<size_t>(i)] = node;
    if (models != nullptr) node->SetModel(models->Get(kVjdModels[i]));
    const char* spot = actor == kActorAirplane    ? "locator_aroundVexmobot"
                       : actor == kActorHeroPlane ? "locator_taddoPlane"
                                                  : "locator_wreckage";
    VjdPlaceAt(node, spot);
    // Placed but hidden: an actor waits unseen until a step's show list or Inflate reveals it.
    node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  }
  auto* fade = new FadeToBlack();
  fade->level = 0.0f;
  fade->rate = 0.0f;
  if (SceneManager* scene = SceneServices::GetSceneManager()) {
    scene->AddNode(fade, 0);
    fadeWidget = fade;
  } else {
    // No scene took the node, so it is freed here; the fade timer then finds none and does
    // nothing.
    delete fade;
  }
  StartEndSceneEffects(true);
  PlayStep(0);
  // The level's music is stopped first, so that it does not run on under the cutscene's track.
  if (MusicManager* music = MusicManager::Get()) music->StopAll();
  StartCutsceneMusic(0.0f);
}

void VexmoJustDessertsCutscene::PlayStep(int32_t stepNumber) {
  // A number outside the table changes nothing, step included.
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  const VjdStep& entry = kVjdSteps[stepNumber];
  UseCamera(entry.camera);
  for (const int8_t actor : entry.hide) {
    if (actor != 0) ShowActor(actor, false);
  }
  for (const VjdClip& clip : entry.clips) {
    if (clip.actor != 0) PlayClip(clip.actor, clip.clip);
  }
  for (const int8_t actor : entry.show) {
    if (actor != 0) ShowActor(actor, true);
  }
  switch (entry.special) {
    case VjdSpecial::kHeadDies:
      // The head winds down after a delay: the timer sets the speed and rate that Update then
      // uses.
      PostTimedMessage(kTimerHeadWindDown, kHeadWindDownDelay, false);
      break;
    case VjdSpecial::kTentBlows:
      // The plane and the explosion each depend on their own locator, so one missing does not stop
      // the other. The plane is moved after its clip has been started above.
      if (const Locator* out = VjdFindLocator("locator_outSideTent")) {
        if (TorvaSceneNode* plane = ActorNode(kActorAirplane)) {
          plane->SetWorldPosition(out->location);
          plane->SetRotationFromDirection(out->k);
        }
      }
      if (const Locator* boom = VjdFindLocator("locator_tentBoom")) {
        if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
          particles->SpawnEffectAt("tentBoom", boom->location);
        }
      }
      break;
    case VjdSpecial::kHeroToWreckage:
      // Begin put him at the pin-poke locator for the opening shots; from here on he plays at the
      // wreckage, where Begin placed Curio and the villains.
      VjdPlaceAt(ActorNode(kActorHero), "locator_wreckage");
      break;
    case VjdSpecial::kFadeLater:
      PostTimedMessage(kTimerFadeOut, kFadeOutDelay, false);
      break;
    case VjdSpecial::kNone:
      break;
  }
  // Set last, once the row has been carried out; Update and OnStepAnimationFinished read it.
  step = stepNumber;
}

void VexmoJustDessertsCutscene::OnStepAnimationFinished(int32_t actor) {
  // Advancing may end the cutscene, hence the IsAlive test. The step compared below is the one
  // playing after the advance, which need not be the one whose clip finished.
  AdvanceStep(actor, kStepCount);
  if (step != kBalloonStep || !IsAlive()) return;
  if (actor == kActorVexmo || actor == kActorJeb || actor == kActorFingers) Inflate(actor);
}

void VexmoJustDessertsCutscene::Inflate(int32_t villain) {
  int32_t balloon = kActorVexmoBalloon;
  const char* clip = "vexmoBalloon_KJD_01_inflate";
  if (villain == kActorJeb) {
    balloon = kActorJebBalloon;
    clip = "jebBalloon_KJD_01_inflate";
  } else if (villain == kActorFingers) {
    balloon = kActorFingersBalloon;
    clip = "fingersBalloon_KJD_01_inflate";
  }
  // The villain gives way to his balloon within one call, and the clip starts before the balloon
  // shows, as in PlayStep.
  ShowActor(villain, false);
  PlayClip(balloon, clip);
  ShowActor(balloon, true);
}

void VexmoJustDessertsCutscene::Update() {
  CutsceneDriver::Update();
  // The rate has to be set by the head timer first. Once the cutscene leaves step 2 the wind-down
  // stops where it is, and the next step hides the head.
  if (!IsAlive() || step != 2 || headTextureFadeRate <= 0.0f) return;
  headTextureSpeed -= headTextureFadeRate * GatorNode::GetClock().GetStep();
  GatorNode* head = VjdModelOf(robotHeadNode.Get());
  // The speed runs from 1 down to 0; at a rate of 0.5, for example, that would take two seconds.
  // Zeroing the rate ends the wind-down, so scrolling is switched off once.
  if (headTextureSpeed <= 0.0f) {
    headTextureFadeRate = 0.0f;
    if (head != nullptr) head->DisableUVScrolling();
  } else if (head != nullptr) {
    head->SetUVScrollScale(headTextureSpeed, headTextureSpeed);
  }
}

void VexmoJustDessertsCutscene::OnTimer(int32_t id) {
  if (id == kTimerHeadWindDown) {
    headTextureSpeed = 1.0f;
    headTextureFadeRate = kWindDownRate;
  } else if (id == kTimerFadeOut) {
    if (FadeToBlack* fade = GetFade()) {
      // The level goes back to 0 so that the fade starts from clear; its rate is the one used for
      // the head.
      fade->level = 0.0f;
      fade->rate = kWindDownRate;
    }
  }
}

void VexmoJustDessertsCutscene::End() {
  CutsceneDriver::End();
  // Played through, the last shot gets its own script, which runs on after this one. A cancelled
  // cutscene skips that shot, so the music is stopped here, the constructor having told the driver
  // to leave it.
  if (!cancelled) {
    if (GameCam* last = SwitchToCamera("camera_KJD_023", 0.0f, false, 0.0f)) {
      last->AttachScript(new KJDFinalCamera(last));
    }
  } else {
    StopCutsceneMusic();
  }
  std::shared_ptr<AchievementsManager> achievements = AchievementsManager::GetInstance();
  if (achievements) achievements->OnGameEvent(kAchievementRobotKilled, 1);
  // The furthest level reached: "FINISHED" ranks above every chapter, and the save keeps
  // it where the level to continue with is rewritten. A chapter replay or a test start
  // plays with no slot.
  if (LevelManager* levels = LevelManager::Get();
      levels != nullptr && levels->currentSlot >= 0 &&
      static_cast<size_t>(levels->currentSlot) < levels->saveSlots.size()) {
    levels->saveSlots[static_cast<size_t>(levels->currentSlot)].highestLevel = kFinishedLevel;
  }
  if (achievements) achievements->OnGameEvent(kAchievementGameFinished, kGameFinishedAmount);

  HeroHandBack how;
  // The hero stays hidden at his end locator, with the whammy as it was before Begin.
  how.hidden = true;
  how.whammyReady = savedWhammyReady;
  how.locator = "locator_taddoend";
  Taddo* hero = dynamic_cast<Taddo*>(heroNode.Get());
  HandBackHero(hero, how);
  TorvaSceneNode* brain = mainBrainNode.Get();
  CutsceneAnimationScript::RemoveFrom(brain);
  TorvaSceneNode* head = robotHeadNode.Get();
  if (head != nullptr) {
    CutsceneAnimationScript::RemoveFrom(head);
    // Hidden again with its parts, whatever step the cutscene was cancelled in.
    head->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  }
  for (NodeLink& actor : actors) {
    if (TorvaSceneNode* node = actor.Get()) node->Destroy();
    actor.Clear();
  }
  // Nothing moves them while the credits roll; the credits take the brain's one off.
  for (TorvaSceneNode* node : {static_cast<TorvaSceneNode*>(hero), brain, head}) {
    if (node != nullptr) node->AttachScriptByName("noscript");
  }
  if (TorvaSceneNode* fade = fadeWidget.Get()) fade->Destroy();
  fadeWidget.Clear();
  // Comes after the loop that attaches noscript, because the credits take off the one they find on
  // the brain.
  ScriptManager::Instance().CreateScript("TaddoCredits", nullptr);
  StartEndSceneEffects(false);
  Kill();
}

// A value above 0 shows a text: trigger_subtitle_12 at 1 replaces the current text with
// subtitle_12, and at 0 it just drops the current one. Events with another prefix are ignored.
void KJDFinalCamera::OnAnimationEvent(const std::string& name, float value, float /*oldValue*/, int32_t /*bone*/) {
  static constexpr char kPrefix[] = "trigger_subtitle_";
  // sizeof counts the closing null, so 1 is taken off to compare the 17 characters of the prefix.
  if (name.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0) return;
  GameUiInterface& ui = CoreServices::GetGameUi();
  ui.DropSubtitle();
  // "trigger_subtitle_<id>" shows the text "subtitle_<id>".
  if (value > 0.0f) ui.QueueSubtitle(name.substr(sizeof("trigger_") - 1), FLT_MAX);
}

void KJDFinalCamera::OnAnimationFinished() {
  if (HUDUI* hud = HUDUI::Get()) hud->SetSecondFadeTime(1.0f);
  // The text was queued for FLT_MAX and would not run out by itself, so it is dropped here.
  CoreServices::GetGameUi().DropSubtitle();
  Kill();
}
