/*
 * Plays the new game's opening as a chain of numbered steps. Construction runs Begin, which
 * creates the hidden actors, looks up the shop's own critters and the hero, and plays step 0.
 * PlayStep sets clips, visibility and camera for one shot, and a finished animation leads to
 * AdvanceStep; Update does the same when a shot has no camera. Actors keep their visibility and
 * scale from shot to shot, so the steps rely on being played in order. End tears it all down once,
 * guarded by finished_, and starts the game.
 */
#include "ui/ZumboShopCutscene.h"

#include <cstdio>

#include "core/CutsceneMusic.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/MusicManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"
#include "ui/CounterIcons.h"

TORVA_REGISTER_SCRIPT(ZumboShopCutscene);

namespace {

// Pairs a model with the actor number given to CreateAnimatedNode. That number is not the array
// index: kCurio is index 3 but actor 5, and 4 belongs to the hero.
struct ShopActorModel {
  const char* model;
  int32_t actor;
};

// In the order of ZumboShopCutscene::Actor.
constexpr ShopActorModel kShopActorModels[ZumboShopCutscene::kActorCount] = {
    {"jeb_base", 1},           {"fingers_base", 2},      {"vexmoTruck_base", 3}, {"curio_base", 5},
    {"cycloneDebris_base", 6}, {"zumbobox_base", 7},     {"dustbagCS_base", 8},  {"shopFrontGlow_base", 9},
    {"dustSpill_base", 11},    {"dustHitTaddo_base", 12}};

// The hero's drawing defaults: flag 0x800 on, the power-glow flag 0x10 off.
constexpr uint32_t kShopCutsceneDrawFlagOn = 0x800;
constexpr uint32_t kShopCutscenePowerGlowFlag = 0x10;
constexpr float kShopCutsceneGlowMin = 0.01f;
constexpr float kShopCutsceneGlowMax = 0.02f;
constexpr float kShopCutsceneTrembleScale = 0.8f;

void ScaleShopCutsceneActor(TorvaSceneNode* node, float scale) {
  if (node == nullptr) return;
  *node->GetScale() = Vector3(scale, scale, scale);
  // The scale was written through a pointer, so the node has to be told that its world transform
  // is stale.
  node->InvalidateWorldTransform();
}

}  // namespace

// Begin is virtual, but during construction this class's version runs, and the member defaults
// such as the null actors_ are already in place.
ZumboShopCutscene::ZumboShopCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

ZumboShopCutscene::~ZumboShopCutscene() = default;

std::string ZumboShopCutscene::StepCameraName(int32_t n) {
  char name[24];
  std::snprintf(name, sizeof(name), "camera_%02d", n + 1);
  return name;
}

void ZumboShopCutscene::Show(Actor which, bool shown) {
  if (GatorNode* actor = GetActor(which)) actor->SetFlags(TorvaSceneNode::kFlagHidden, !shown, true);
}

void ZumboShopCutscene::Play(Actor which, const char* clip) { counter_icons::PlayClip(GetActor(which), clip, false); }

void ZumboShopCutscene::PlayHero(const char* clip) { counter_icons::PlayClip(hero_, clip, false); }

// The glow lives in two places: Taddo's own powerGlow and the node flag. A hero that is not a
// Taddo gets the flag alone, and a null hero is skipped by both tests.
void ZumboShopCutscene::SetHeroGlow(bool on) {
  if (auto* hero = dynamic_cast<Taddo*>(hero_)) hero->powerGlow = on;
  if (hero_ != nullptr) hero_->SetFlags(kShopCutscenePowerGlowFlag, on, false);
}

void ZumboShopCutscene::Begin() {
  CutsceneDriver::Begin();
  for (int32_t i = 0; i < kActorCount; ++i) {
    GatorNode* actor = CreateAnimatedNode(kShopActorModels[i].actor);
    actors_[static_cast<size_t>(i)] = actor;
    // If the model is not found the node stays in its slot without one, so GetActor still returns
    // it.
    if (ModelHandle model = counter_icons::FindModel(kShopActorModels[i].model)) actor->SetModel(model);
    actor->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  }
  for (const auto& [which, size] : {std::pair{kJeb, 1.0f}, std::pair{kFingers, 1.0f}, std::pair{kCurio, 0.5f}}) {
    GatorNode* actor = GetActor(which);
    actor->SetShadow(true, size);
    if (const ModelHandle& model = actor->GetModel()) actor->SetMoveBone(model->FindBone("move"));
  }

  const CritterManagerInterface& critters = GetCritterManagerInterface();
  shopFrontNonGlow_ = critters.FindCritter("shopFrontNonGlow");
  streetCrack_ = critters.FindCritter("streetCrack");
  hero_ = critters.GetHero();
  counter_icons::PlayClip(shopFrontNonGlow_, "shopFrontNonGlow_idle", false);
  if (streetCrack_ != nullptr) {
    streetCrack_->SetSkipAnimationWhenUnseen(0);
    // Nothing plays on the crack until step 12 starts streetCrack_open.
    streetCrack_->ClearAnimation();
  }

  if (hero_ != nullptr) {
    // The hero is not among the created actors, so his script is attached here with number 4,
    // which OnAnimationEvent compares against.
    hero_->AttachScript(CutsceneAnimationScript::Create(this, hero_, kHeroActor));
    PlayHero("taddo_lifeless");
    hero_->SetWorldPosition(Vector3());
    hero_->SetRotation(Quaternion());
    if (auto* hero = dynamic_cast<Taddo*>(hero_)) hero->powerGlowOverride = true;
    hero_->SetOutlineGlow(TextureHandle(), Taddo::kGlowColour, kShopCutsceneGlowMin, kShopCutsceneGlowMax,
                          GetGlobals().taddoPowerupPulseFactor);
    hero_->SetFlags(kShopCutsceneDrawFlagOn, true, false);
    SetHeroGlow(false);
  }

  // Step 0 has no case in PlayStep and just switches to camera_01; later steps need the actors
  // created above.
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void ZumboShopCutscene::PlayStep(int32_t n) {
  switch (n) {
    case 1:
      Show(kTruck, true);
      Play(kTruck, "vexmoTruck_pullUp");
      break;
    case 2:
      Show(kJeb, true);
      Show(kFingers, true);
      Play(kJeb, "jeb_enterWindow");
      Play(kFingers, "fingers_enterWindow");
      break;
    case 3:
      Play(kJeb, "jeb_sneakShop");
      Play(kFingers, "fingers_sneakShop");
      break;
    case 4:
      Play(kJeb, "jeb_boxLean");
      Play(kFingers, "fingers_boxLean");
      Show(kBox, true);
      Play(kBox, "zumbobox_rattle");
      break;
    case 5:
      // This shot's camera comes first, and no other follows.
      UseCamera(StepCameraName(n));
      Play(kGlow, "shopFrontGlow_idle");
      counter_icons::PlayClip(shopFrontNonGlow_, "shopFrontNonGlow_onOff", false);
      Show(kGlow, true);
      Show(kBox, false);
      break;
    case 6:
      Show(kGlow, false);
      counter_icons::PlayClip(shopFrontNonGlow_, "shopFrontNonGlow_idle", false);
      Show(kDebris, true);
      Play(kDebris, "cycloneDebris_spin");
      break;
    // The pair is drawn at 0.8 from here until step 11 sets 1.0; both are absolute scales, so
    // nothing accumulates.
    case 7:
      Play(kJeb, "jeb_tremble");
      Play(kFingers, "fingers_tremble");
      ScaleShopCutsceneActor(GetActor(kJeb), kShopCutsceneTrembleScale);
      ScaleShopCutsceneActor(GetActor(kFingers), kShopCutsceneTrembleScale);
      break;
    case 8:
      Show(kDustHit, true);
      Play(kDustHit, "dustHitTaddo_hit");
      PlayHero("taddo_hitbydust");
      break;
    case 9:
      if (GatorNode* dustHit = GetActor(kDustHit)) dustHit->ClearAnimation();
      Show(kDustHit, false);
      Show(kCurio, true);
      Play(kCurio, "curio_cutscene_entrance");
      break;
    case 10:
      Show(kDebris, false);
      Play(kJeb, "jeb_guffaw");
      Play(kFingers, "fingers_guffaw");
      break;
    case 11:
      ScaleShopCutsceneActor(GetActor(kJeb), 1.0f);
      ScaleShopCutsceneActor(GetActor(kFingers), 1.0f);
      Play(kJeb, "jeb_tossCurio");
      Play(kFingers, "fingers_tossCurio");
      Play(kCurio, "curio_tossCurio");
      Play(kTruck, "vexmoTruck_tossCurio");
      Show(kDustBag, true);
      Play(kDustBag, "dustbagCS_tossCurio");
      break;
    case 12:
      Show(kJeb, false);
      Show(kFingers, false);
      Show(kCurio, false);
      Show(kDustSpill, false);
      Play(kDustBag, "dustbagCS_inTruck");
      Play(kTruck, "vexmoTruck_gateBob");
      counter_icons::PlayClip(streetCrack_, "streetCrack_open", false);
      Play(kDustSpill, "dustSpill_spill");
      break;
    case 13:
      // Switched off before the clip starts, so that a trigger_glow event from that clip can still
      // turn it on.
      SetHeroGlow(false);
      PlayHero("taddo_standUp");
      break;
    case 14:
      PlayHero("taddo_standUp2");
      break;
    default:
      break;
  }
  if (n != 5) UseCamera(StepCameraName(n));
  step = n;
}

void ZumboShopCutscene::Update() {
  CutsceneDriver::Update();
  // Checked after the base update, which may already have ended the cutscene or moved it on.
  if (IsAlive() && !finished_ && step >= 0 && cameraNode == nullptr) AdvanceStep(0, kStepCount);
}

void ZumboShopCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void ZumboShopCutscene::OnAnimationEvent(int32_t actor, const std::string& name, float value, float oldValue,
                                         int32_t bone) {
  if (actor == kHeroActor && name == "trigger_glow") {
    // A value above zero lights the glow, and lower ones are ignored here: step 13 and End turn it
    // off. The debris effect below follows its value both ways, 1 showing it and 0 hiding it.
    if (value > 0.0f) SetHeroGlow(true);
  } else if (actor == kDebrisActor && name == "trigger_swirldebris") {
    TorvaParticleManager* particles = TorvaParticleManager::Get();
    if (FireFlyNode* effect = particles != nullptr ? particles->FindEffect("debrisspin") : nullptr) {
      effect->SetFlags(TorvaSceneNode::kFlagHidden, value <= 0.0f, true);
    }
  }
  CutsceneDriver::OnAnimationEvent(actor, name, value, oldValue, bone);
}

void ZumboShopCutscene::End() {
  if (finished_) return;
  // Set before the teardown, so that a nested call to End returns at once.
  finished_ = true;
  CutsceneDriver::End();
  if (MusicManager* music = MusicManager::Get()) music->StopAll();
  // A reference to the slot, so that the null reaches actors_ and GetActor stops returning a
  // destroyed node.
  for (GatorNode*& actor : actors_) {
    if (actor != nullptr) actor->Destroy();
    actor = nullptr;
  }
  if (shopFrontNonGlow_ != nullptr) shopFrontNonGlow_->ClearAnimation();
  if (streetCrack_ != nullptr) streetCrack_->ClearAnimation();
  if (hero_ != nullptr) {
    SetHeroGlow(false);
    if (auto* hero = dynamic_cast<Taddo*>(hero_)) hero->powerGlowOverride = false;
    // Only the cutscene's own script comes off: the shop hero's stays.
    CutsceneAnimationScript::RemoveFrom(hero_);
  }
  if (LevelManager* levels = LevelManager::Get()) levels->StartNewGame();
  // Last, because everything above still works on this object's members.
  if (IsAlive()) Kill();
}
