/*
 * Runs the dynamite from the lever that supplies it to the blast. LeverTNTMain spawns a stick when
 * it reaches kStateDown and cannot be used while one exists. DynamiteMain takes the stick from
 * falling to free to carried, and sets it off when a burning hero touches or holds it. Explode
 * deals with the Vexmo eggs first and the other critters after them; with ActiveVexmoEggCount at 0
 * it also removes the lever's pad.
 */
#include "levels/manorhouse/playroom/DynamiteMain.h"

#include <vector>

#include "core/HeroInterface.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/PowderKegs.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_NODE_TYPE(Dynamite);
TORVA_REGISTER_SCRIPT(DynamiteMain);
TORVA_REGISTER_SCRIPT(LeverTNTMain);

Dynamite::Dynamite() = default;
Dynamite::~Dynamite() = default;

DynamiteMain::DynamiteMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  carryClip = level_common::Clip("Dynamite_walk");
  if (node != nullptr) node->SetFlags(CollidableNode::kFlagCollidable, true, false);
  keepUpdating = true;
  collidableAtRest = true;
  if (auto* stick = dynamic_cast<CarriedObject*>(node)) stick->noAttackWhileCarried = true;
  state = kStateFallingIn;
}

DynamiteMain::~DynamiteMain() = default;

void DynamiteMain::OnAnimationFinished() {
  // The fall clip started by SpawnStick ends here; clips that end in other states change nothing.
  if (state == kStateFallingIn) state = kStateFree;
}

void DynamiteMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  Taddo* hero = level_common::Hero();
  if (hero != nullptr && mover == hero && hero->IsOnFire()) Explode();
}

void DynamiteMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessagePickedUp) {
    Taddo* hero = level_common::Hero();
    TorvaSceneNode* node = GetNode();
    // A pick-up counts only once the stick is a child of the hero; otherwise the message is
    // dropped and the base class does not see it.
    if (hero == nullptr || node == nullptr || node->GetParent() != hero) return;
    hero->AttachScriptByName("TaddoCarryLight");
    CarriedObjectMain::HandleMessage(sender, number, argument);
    level_common::PlayClip(node, "Dynamite_walk", false);
    return;
  }
  CarriedObjectMain::HandleMessage(sender, number, argument);
}

void DynamiteMain::Update() {
  // The base update is held back during the fall. It may also end the stick, which is why life is
  // checked straight after it.
  if (state != kStateFallingIn) CarriedObjectMain::Update();
  if (!IsAlive()) return;
  Critter* stick = GetCritter();
  if (stick == nullptr) return;
  if (state == kStateCarried) {
    Taddo* hero = level_common::Hero();
    if (hero != nullptr && hero->carriedObject.Get() == stick && hero->IsOnFire()) {
      // Dropped before the blast, so that the hero is not left holding a stick that Explode kills.
      hero->DropCarriedObject(false);
      Explode();
    }
    // Returns here so that a carried stick is not made collidable by the line below.
    return;
  }
  if (stick->onGround) stick->SetFlags(CollidableNode::kFlagCollidable, true, false);
}

void DynamiteMain::Explode() {
  Critter* stick = GetCritter();
  // Kill at the end of the blast makes a later call stop here, so a stick goes off once.
  if (stick == nullptr || !IsAlive()) return;
  PlaySound("bmtr_dynexp", 0, stick, false, 0.0f, 0.0f);
  // Copied once, so both searches and the effects use the same centre.
  const Vector3 at = stick->GetWorldPosition();
  CritterManager* manager = GetCritterManager();
  std::vector<Critter*> held;
  if (manager != nullptr) {
    manager->CollectCrittersNear(at, vexmoegg::ExplosionRadius(), held);
    for (Critter* critter : held) {
      // A critter removed by an earlier egg of this blast reads as gone.
      if (!critter->IsAlive() || critter->GetTypeName() != vexmoegg::kEggType) continue;
      if (TorvaScript* egg = critter->GetScript()) TorvaScript::Deliver(*egg, this, vexmoegg::kMessageDestroyed, 0);
      // Checked after each egg, as its script may have changed the count. With none left, the pad
      // goes and the lever can no longer be used from it.
      if (ActiveVexmoEggCount == 0) manager->RemoveCritter(LeverTNTMain::kPadName);
    }
    std::vector<Critter*> again;
    // Searches again after the egg pass, to include critters that appeared while the eggs were
    // being destroyed.
    manager->CollectCrittersNear(at, vexmoegg::ExplosionRadius(), again);
    held.insert(held.end(), again.begin(), again.end());
  }
  const Critter* hero = level_common::Hero();
  for (Critter* critter : held) {
    // The hero has his own call below and the stick ends through Kill, so the loop leaves both
    // out.
    if (critter == hero || critter == stick || vexmoegg::IsDeadForBlast(*critter)) continue;
    vexmoegg::SendExplosionHit(critter, this);
  }
  vexmoegg::BlowUpHero();
  vexmoegg::BlastEffects(at);
  // Comes last, because this script is named as the sender of the hits above.
  Kill();
}

LeverTNTMain::LeverTNTMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  // The lever's own position serves as the spawn point until a zone load finds the locator.
  if (node != nullptr) dynamiteSpawnPoint = node->GetWorldPosition();
}

LeverTNTMain::~LeverTNTMain() = default;

bool LeverTNTMain::IsActivatable() { return level_common::FindCritter(kStickName) == nullptr; }

void LeverTNTMain::Activate() {
  BasicWallSwitchMain::Activate();
  PlaySound("bmtr_dyndis", SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
}

void LeverTNTMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  SwitchMain::HandleMessage(sender, number, argument);
  if (number == kMessageZoneLoaded) {
    // Without the locator the stick falls where it did before.
    if (const Locator* spot = level_common::FindLocator("locator_dynamite")) dynamiteSpawnPoint = spot->location;
    // A stick still present at zone load would keep IsActivatable false, so it is removed.
    if (Critter* stick = level_common::FindCritter(kStickName)) stick->Destroy();
  } else if (number == 15) {
    // The line is queued only while eggs remain.
    if (ActiveVexmoEggCount != 0) CoreServices::GetHero().QueueVoiceLine("taddo_bm_tr_01", "");
  }
}

void LeverTNTMain::SetState(int32_t newState) {
  BasicWallSwitchMain::SetState(newState);
  // Tied to the state, not to Activate, so the stick falls once the lever is down.
  if (newState == kStateDown) SpawnStick();
}

void LeverTNTMain::SpawnStick() {
  TorvaSceneNode* lever = GetNode();
  if (lever == nullptr) return;
  Critter* stick = GetCritterManagerInterface().SpawnCritter(kStickName, "dynamite", "tnt",
                                                             level_common::Model("dynamite_base"), dynamiteSpawnPoint,
                                                             lever->GetWorldRotation(), lever->GetZoneId());
  // Without a stick there is no clip to play and nothing to watch, so no timer is posted.
  if (stick == nullptr) return;
  level_common::PlayClip(stick, "dynamite_falls", false);
  PostTimedMessage(kTimerStickWatch, kStickWatchSeconds, true);
}

void LeverTNTMain::OnTimer(int32_t id) {
  if (id == kTimerStickWatch) {
    // The watch stops itself the first time it finds no stick; the next SpawnStick posts it again.
    if (level_common::FindCritter(kStickName) == nullptr) CancelTimedMessage(kTimerStickWatch);
    return;
  }
  SwitchMain::OnTimer(id);
}
