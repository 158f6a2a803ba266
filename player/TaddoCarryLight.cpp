/*
 * Gives the hero a full set of carrying clips over his normal movement and ends itself, by way of
 * IsCarryOver, when the named object is no longer his.
 */
#include "player/TaddoCarryLight.h"

#include "objects/CarriedObject.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCarryHeavy.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoCarryLight);

TaddoCarryLight::TaddoCarryLight(TorvaSceneNode* node) : TaddoMain(node, BaseOnly{}) {
  LoadMoveAnimations();
  flipClip = LoadClip("taddo_gbcml_flip");
  idleClip = LoadClip("taddo_gbcml_idle01");
  weaponIdleClip = idleClip;
  jumpStartClip = LoadClip("taddo_gbcml_jumpfloat");
  jumpFloatClip = jumpStartClip;
  runClip = LoadClip("taddo_gbcml_run");
  weaponRunClip = runClip;
  walkClip = LoadClip("taddo_gbcml_walk");
  weaponWalkClip = walkClip;
  EnableUpdate();
  if (Taddo* hero = GetTaddo()) {
    if (const CarriedObject* carried = hero->carriedObject) carriedName = carried->GetName();
  }
  // Starting in the lifting state lets IsCarryOver tolerate an object that does not hang under him
  // yet.
  SetState(kPickUp);
}

void TaddoCarryLight::Update() {
  // Checked before the base update, so a finished carry moves him no further.
  if (IsCarryOver(*this, carriedName)) {
    Kill();
    return;
  }
  TaddoMain::Update();
}

void TaddoCarryLight::OnAnimationFinished() {
  const Taddo* hero = GetTaddo();
  const Critter* object = GetCritterManagerInterface().FindCritter(carriedName);
  // Stricter than IsCarryOver: when a clip ends the object must hang under him in every state.
  if (hero != nullptr && object != nullptr && object->IsAlive() && object->GetParent() == hero) {
    TaddoMain::OnAnimationFinished();
  } else {
    Kill();
  }
}
