/*
 * Plays the two cutscenes as numbered steps. Begin gathers the actors into NodeLinks and plays
 * step 0, finished animations are passed to AdvanceStep, and End hands the hero back, puts away
 * what was borrowed and kills the script. Since the links are read afresh at each use, an actor
 * that was never found or made is passed over. The whammy flag saved in Begin has to reach
 * HandBack in End. The boss links the scenes to the fight: the prelude's End activates her script,
 * while the closing scene messages her in its first step and again in its End.
 */
#include "levels/cryptcity/ratrace/RatRaceCutscenes.h"

#include <algorithm>

#include "core/AchievementsManager.h"
#include "core/CutsceneMusic.h"
#include "levels/common/HandBackHero.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/ratrace/RatRace.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(RatRacePreludeCutscene);
// The boss's closingCutscene field holds this class name as a string, so a rename here has to be
// matched there.
TORVA_REGISTER_SCRIPT(RatRaceDeathCutscene);

namespace {

constexpr const char* kStage = "locator_ratraceprelude";
constexpr const char* kEndSpot = "locator_taddobgbiEnd";
constexpr uint32_t kBillboardFlag = 0x200;
constexpr float kRiderShadow = 0.34f;

// A null node is passed over, so callers can hand in a lookup's result unchecked. The number must
// agree with the class's Actor enum; HairEvent, for one, tests for the hero's 1.
void AttachActor(CutsceneDriver* driver, TorvaSceneNode* node, int32_t actor) {
  if (node != nullptr) node->AttachScript(CutsceneAnimationScript::Create(driver, node, actor));
}

// The hero as actor 1: shown, on the stage, his whammy put away.
Taddo* TakeHero(CutsceneDriver* driver, const Locator* stage, bool& savedWhammy) {
  Taddo* taddo = level_common::Hero();
  if (taddo == nullptr) return nullptr;
  AttachActor(driver, taddo, 1);
  taddo->SetFlags(kBillboardFlag, false, false);
  level_common::SetHidden(taddo, false);
  level_common::PlaceAt(taddo, stage);
  // Read before the call below turns the whammy off, so that HandBack later restores the value
  // from before the cutscene.
  savedWhammy = taddo->whammyReady;
  taddo->SetWhammyReady(false);
  return taddo;
}

// Does nothing when the link no longer leads to a Taddo. The prelude passes a null locator, the
// closing scene kEndSpot.
void HandBack(NodeLink& hero, const char* locator, bool whammy) {
  auto* taddo = dynamic_cast<Taddo*>(hero.Get());
  if (taddo == nullptr) return;
  HeroHandBack how;
  how.locator = locator;
  how.whammyReady = whammy;
  how.control = true;
  HandBackHero(taddo, how);
  // Cleared after HandBackHero, so that no invincibility left by that call or from earlier carries
  // over into play.
  taddo->invincibilityTime = 0.0f;
}

// Gives null when the driver makes no node; callers store the result in a NodeLink and must cope
// with it being empty.
GatorNode* MakeProp(CutsceneDriver& driver, int32_t actor, const char* model, const Locator* stage) {
  GatorNode* node = driver.CreateAnimatedNode(actor);
  if (node == nullptr) return nullptr;
  node->SetModel(level_common::Model(model));
  level_common::PlaceAt(node, stage);
  return node;
}

// Clearing the link makes a second call harmless: End destroys the props, and the destructor then
// finds nothing left to destroy.
void DestroyLinked(NodeLink& link) {
  if (TorvaSceneNode* node = link.Get()) node->Destroy();
  link.Clear();
}

// Pins and hair go under the hat and come back with the hero's "trigger_hair".
void HairEvent(int32_t actor, const std::string& name, float value, NodeLink& hero) {
  if (actor != 1 || name != "trigger_hair") return;
  // A value of 1 shows the pins and hair; 0 or anything below hides them.
  if (auto* taddo = dynamic_cast<Taddo*>(hero.Get())) taddo->SetPinsAndHairVisible(value > 0.0f);
}

}  // namespace

// Creating the script starts the cutscene. A virtual call made in a constructor runs this class's
// own Begin, so an override in a derived class would not be reached from here.
RatRacePreludeCutscene::RatRacePreludeCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

RatRacePreludeCutscene::~RatRacePreludeCutscene() {
  // Gone with its zone before its end: its props go too.
  DestroyLinked(hat);
  DestroyLinked(head);
}

void RatRacePreludeCutscene::Begin() {
  CutsceneDriver::Begin();
  const Locator* stage = level_common::FindLocator(kStage);
  hero = TakeHero(this, stage, savedWhammyReady);
  if (Critter* ridden = level_common::FindCritter(ratrace::kRatName)) {
    rat = ridden;
    AttachActor(this, ridden, kActorRat);
    level_common::PlaceAt(ridden, stage);
    level_common::SetHidden(ridden, false);
  }
  // Unlike the rat she is not moved to the stage, so she comes to life where she already stands.
  if (Critter* mrsg = level_common::FindCritter(ratrace::kBossName)) {
    boss = mrsg;
    AttachActor(this, mrsg, kActorBoss);
  }
  hat = MakeProp(*this, kActorHat, "cowboyHat_base", stage);
  // Made without MakeProp because the head is not placed on the stage; it is turned into a
  // billboard instead.
  if (GatorNode* vexmo = CreateAnimatedNode(kActorHead)) {
    vexmo->SetModel(level_common::Model("vexmoHead_base"));
    MakeBillboard(vexmo, 0.015f, 0.02f, 0.0f);
    head = vexmo;
  }
  // Step 0 plays clips through the links, so it has to follow all the lookups above.
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void RatRacePreludeCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void RatRacePreludeCutscene::OnAnimationEvent(int32_t actor, const std::string& name, float value, float oldValue,
                                              int32_t bone) {
  HairEvent(actor, name, value, hero);
  CutsceneDriver::OnAnimationEvent(actor, name, value, oldValue, bone);
}

// The step field changes just for a number with a case: PlayStep(3) returns early and leaves it at
// 2. A new step needs both a case here and a higher kStepCount.
void RatRacePreludeCutscene::PlayStep(int32_t stepNumber) {
  switch (stepNumber) {
    case 0:
      UseCamera("camera_rrp01");
      level_common::PlayClip(hero.Get(), "taddo_ratRacePrelude01", false);
      level_common::PlayClip(rat.Get(), "rodeoRat_ratRacePrelude01", false);
      level_common::PlayClip(hat.Get(), "cowboyHat_ratRacePrelude01", false);
      level_common::PlayClip(head.Get(), "vexmoHead_RRRodeoIntro", false);
      break;
    case 1:
      UseCamera("camera_rrp03");
      level_common::PlayClip(boss.Get(), "mrsG_comeToLife", false);
      break;
    case 2:
      // Starts no clip of its own; it changes the camera and hides the head, which stays alive
      // until End destroys it.
      UseCamera("camera_rrp04");
      level_common::SetHidden(head.Get(), true);
      break;
    default:
      return;
  }
  step = stepNumber;
}

void RatRacePreludeCutscene::End() {
  CutsceneDriver::End();
  RestorePlayerCamera(0.0f);
  HandBack(hero, nullptr, savedWhammyReady);
  if (auto* ridden = dynamic_cast<Critter*>(rat.Get())) {
    CutsceneAnimationScript::RemoveFrom(ridden);
    ridden->ResetToHome();
    level_common::SetHidden(ridden, true);
  }
  // Taken off before the GetScript call further down, so that the script activated there is not
  // the cutscene's own.
  if (TorvaSceneNode* mrsg = boss.Get()) CutsceneAnimationScript::RemoveFrom(mrsg);
  DestroyLinked(hat);
  DestroyLinked(head);
  // The fight starts: she mounts him on the rat.
  if (TorvaSceneNode* mrsg = boss.Get()) {
    if (TorvaScript* script = mrsg->GetScript()) script->Activate();
  }
  // The same name the zone's OnEnter picks once the prelude has triggered, so both ways into the
  // fight ask for the same music.
  PlayCutsceneMusic("ratRaceDeathCutscene", false);
  Kill();
}

RatRaceDeathCutscene::RatRaceDeathCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

// The hat is the one node this scene creates. The hero, rat and boss are found in the world, so
// they are not destroyed here.
RatRaceDeathCutscene::~RatRaceDeathCutscene() { DestroyLinked(hat); }

void RatRaceDeathCutscene::Begin() {
  CutsceneDriver::Begin();
  const Locator* stage = level_common::FindLocator(kStage);
  if (Taddo* taddo = TakeHero(this, stage, savedWhammyReady)) {
    // Replaces whatever model he wore for the ride; if the lookup fails he keeps the current one.
    if (ModelHandle own = level_common::Model(ratrace::kHeroModel)) taddo->SetModel(own);
    // TakeHero has just shown him, so this must come after it; step 1 brings him back into view.
    level_common::SetHidden(taddo, true);
    hero = taddo;
  }
  if (Critter* ridden = level_common::FindCritter(ratrace::kRatName)) {
    rat = ridden;
    AttachActor(this, ridden, kActorRat);
    level_common::SetHidden(ridden, true);
    level_common::PlaceAt(ridden, stage);
    ridden->SetShadow(true, kRiderShadow);
    // A negative index from FindBone, such as -1, becomes 0, so a model without a "root" bone
    // pivots on its first bone.
    if (const ModelHandle& model = ridden->GetModel()) ridden->SetPivotBone(std::max(model->FindBone("root"), 0));
  }
  // She is linked but not attached as an actor: her fall is set off by a message to her own
  // script, not by a clip played from here.
  boss = level_common::FindCritter(ratrace::kBossName);
  hat = MakeProp(*this, kActorHat, "cowboyHat_base", stage);
  level_common::SetHidden(hat.Get(), true);
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void RatRaceDeathCutscene::OnStepAnimationFinished(int32_t actor) {
  if (const auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kWinEvent, 1);
  AdvanceStep(actor, kStepCount);
}

void RatRaceDeathCutscene::OnAnimationEvent(int32_t actor, const std::string& name, float value, float oldValue,
                                            int32_t bone) {
  HairEvent(actor, name, value, hero);
  CutsceneDriver::OnAnimationEvent(actor, name, value, oldValue, bone);
}

void RatRaceDeathCutscene::PlayStep(int32_t stepNumber) {
  switch (stepNumber) {
    case 0:
      UseCamera("camera_death01");
      if (TorvaSceneNode* mrsg = boss.Get()) {
        if (TorvaScript* script = mrsg->GetScript()) Deliver(*script, this, ratrace::kBossCollapse, 0);
      }
      break;
    // Begin hid the hero, rat and hat; they appear together here, each with its own celebration
    // clip.
    case 1:
      UseCamera("camera_death02");
      level_common::SetHidden(hero.Get(), false);
      level_common::PlayClip(hero.Get(), "taddo_ratRace_celebration", false);
      level_common::SetHidden(rat.Get(), false);
      level_common::PlayClip(rat.Get(), "rodeoRat_ratRace_celebration", false);
      level_common::SetHidden(hat.Get(), false);
      level_common::PlayClip(hat.Get(), "cowboyHat_ratRace_celebration", false);
      break;
    default:
      return;
  }
  step = stepNumber;
}

void RatRaceDeathCutscene::End() {
  CutsceneDriver::End();
  // A cancelled scene goes straight back to the player's camera; one that ran its course gives the
  // view back by way of "camera_death03".
  if (cancelled) {
    RestorePlayerCamera(0.0f);
  } else {
    GiveViewBack(false, "camera_death03");
  }
  HandBack(hero, kEndSpot, savedWhammyReady);
  if (auto* taddo = dynamic_cast<Taddo*>(hero.Get())) {
    // His riding state ends with the fight.
    taddo->PopScriptsToBase();
    // Set outright, because a cancelled scene may end before the "trigger_hair" event that would
    // have shown them.
    taddo->SetPinsAndHairVisible(true);
  }
  if (TorvaSceneNode* mrsg = boss.Get()) {
    if (TorvaScript* script = mrsg->GetScript()) Deliver(*script, this, ratrace::kBossFightOver, 0);
  }
  // The prelude sends the rat home and hides it for the fight; here the ride is over, so it is
  // destroyed.
  if (TorvaSceneNode* ridden = rat.Get()) {
    CutsceneAnimationScript::RemoveFrom(ridden);
    ridden->Destroy();
  }
  rat.Clear();
  DestroyLinked(hat);
  Kill();
}
