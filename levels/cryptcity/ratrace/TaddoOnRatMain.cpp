/*
 * The hero's side of the ride, a script on him that plays the clip the rat orders. Messages become
 * states with the rat's own numbers, and SetState plays the matching clip. The shockwave is
 * handled apart, because it takes health and may end the ride, which the boss and the rat are then
 * told. The constructor saves and switches off his collision and whammy, and Kill gives both back
 * and releases the camera, so the two belong together.
 */
#include "levels/cryptcity/ratrace/TaddoOnRatMain.h"

#include <algorithm>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/ratrace/RatRace.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoHero.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoOnRatMain);

// Numbers follow the rat's states. 0 and 4 have no clip here: the rat gives the hero his fall clip
// directly.
TaddoOnRatMain::StateClip TaddoOnRatMain::ClipFor(int32_t state) {
  switch (state) {
    case 1: return {"taddocowboy_attack", false};
    case 2: return {"taddocowboy_damage_barrier", false};
    case 3: return {"taddocowboy_damage_sound", false};
    case 5: return {"taddocowboy_death_sound", false};
    case 6: return {"taddocowboy_jumpfloat", true};
    case 7: return {"taddocowboy_jumpland", false};
    case 8: return {"taddocowboy_jumpstart", false};
    case 9: return {"taddocowboy_run", true};
    case 10: return {"taddocowboy_slowdown", false};
    case 11: return {"taddocowboy_weakjumpstart", false};
    case 12: return {"taddocowboy_weakjumpfloat", true};
    case 13: return {"taddocowboy_weakjumpland", false};
    case 14: return {"taddocowboy_stagger", true};
    default: return {nullptr, false};
  }
}

int32_t TaddoOnRatMain::StateForMessage(int32_t number) {
  if (number == ratrace::kRiderRock) return kRock;
  if (number == ratrace::kRiderWall) return kWall;
  // The rat's orders are its state plus a base, so base + 9 becomes 9, the run. The result -1
  // means the message is not an order, and it passes on to the base class.
  if (number >= ratrace::kRiderStateBase + kJumpAir && number <= ratrace::kRiderStateBase + kStagger) {
    return number - ratrace::kRiderStateBase;
  }
  return -1;
}

TaddoOnRatMain::TaddoOnRatMain(TorvaSceneNode* node) : CritterMain(node) {
  for (int32_t s = 0; s < static_cast<int32_t>(clips.size()); ++s) {
    if (const char* name = ClipFor(s).name) clips[static_cast<size_t>(s)] = level_common::Clip(name);
  }
  if (auto* collidable = dynamic_cast<CollidableNode*>(node)) {
    savedCollisionEnabled = collidable->IsCollisionEnabled();
    collidable->SetCollisionEnabled(false);
  }
  if (auto* hero = dynamic_cast<Taddo*>(node)) {
    savedWhammyReady = hero->whammyReady;
    hero->SetWhammyReady(false);
  }
}

TaddoOnRatMain::~TaddoOnRatMain() = default;

void TaddoOnRatMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == ratrace::kRiderShockwave) {
    TakeShockwave();
    return;
  }
  const int32_t next = StateForMessage(number);
  if (next >= 0) {
    SetState(next);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void TaddoOnRatMain::TakeShockwave() {
  auto* rider = dynamic_cast<Critter*>(GetNode());
  if (rider == nullptr) return;
  const CritterManager* critters = GetCritterManager();
  int32_t damage = critters != nullptr ? critters->GetDamageRecord(ratrace::kBossName, "shockwave").damage : -1;
  const int32_t health = rider->health;
  // No record takes all of his health; taken as it stands, -1 would heal him.
  if (damage < 0) damage = std::max(health, 0);
  if (health > 0) SendHudWidgetMessage("health", kHealthDamaged, damage);
  // With health 100, a damage of 30 leaves 70 and he flinches; 120 leaves -20 and he dies. The cap
  // at the maximum matters if his health stood above it.
  rider->health = std::min(health - damage, rider->maxHealth);
  if (health - damage > 0) {
    SetState(kShockwave);
    return;
  }
  // The rat answers by entering kRiderDied, which starts the timer towards the respawn or the
  // prompt.
  level_common::SendTo(ratrace::kBossName, this, ratrace::kBossHeroDied);
  level_common::SendTo(ratrace::kRatName, this, ratrace::kRatRiderDied);
  SetState(kDied);
}

void TaddoOnRatMain::SetState(int32_t newState) {
  state = newState;
  // The number is stored even when it lies outside the array; the return just prevents a bad
  // index.
  if (newState < 0 || newState >= static_cast<int32_t>(clips.size())) return;
  // Immortal still costs health; only the flinch is left out.
  if (newState == kShockwave && GetGlobals().taddoImmortal != 0) return;
  const AssetHandle<AnimationClip>& clip = clips[static_cast<size_t>(newState)];
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model != nullptr && clip) model->SetAnimation(clip, ClipFor(newState).loop, false);
}

void TaddoOnRatMain::Kill() {
  // A second call would write the saved collision and whammy settings over newer ones.
  if (!IsAlive()) return;
  TorvaSceneNode* node = GetNode();
  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    model->SetShadow(false, 0.0f);
    model->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  }
  if (auto* collidable = dynamic_cast<CollidableNode*>(node)) collidable->SetCollisionEnabled(savedCollisionEnabled);
  if (auto* hero = dynamic_cast<Taddo*>(node)) {
    hero->SetWhammyReady(savedWhammyReady);
    hero->CreateShadow();
  } else if (auto* model = dynamic_cast<GatorNode*>(node)) {
    model->SetShadow(true, 0.0f);
  }
  if (TaddoCam* camera = FindHeroCamera()) {
    // Undoes what the rat set up for the ride: the fixed target and direction, the springs and the
    // wider orbit.
    camera->fixedTargetActive = false;
    camera->fixedDirectionActive = false;
    ratrace::SetNormalCameraSprings(*camera);
    camera->RestoreDefaultOrbit(1.0f);
  }
  TorvaScript::Kill();
}
