#include "levels/frenchquarter/docks/Cymbals.h"

#include <cmath>

#include "foundation/Strings.h"
#include "levels/frenchquarter/docks/DocksShared.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(Cymbals);
TORVA_REGISTER_SCRIPT(CymbalsMain);

CymbalsMain::CymbalsMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  carryClip = docks::Clip("cymbals_hand");
  breakClip = docks::Clip("cymbals_attack");
  breakNames = {"taddo_attack_cymbals"};
  if (Critter* cymbals = GetCritter()) {
    cymbals->SetIdleClip(docks::Clip("cymbals_spin"));
    cymbals->SetAnimation(cymbals->GetIdleAnimation(), true, false);
  }
}

bool CymbalsMain::IsActivationTarget() const {
  const Taddo* hero = docks::Hero();
  const TorvaSceneNode* node = GetNode();
  return hero != nullptr && node != nullptr && ToLower(hero->fields.activatorTarget) == ToLower(node->GetName());
}

bool CymbalsMain::IsActivatable() {
  Taddo* hero = docks::Hero();
  if (hero == nullptr || static_cast<TorvaSceneNode*>(hero->carriedObject.Get()) != GetNode()) return false;
  TorvaScript* pig = docks::TopScriptOf(docks::kPig);
  if (pig == nullptr) return false;
  bool asleep = false;
  TorvaScript::Deliver(*pig, this, 20, &asleep);
  return asleep;
}

void CymbalsMain::Activate() {
  if (!docks::HeroOnMainScript()) return;
  if (TorvaScript* top = docks::Hero()->GetScript()) TorvaScript::Deliver(*top, this, kMessageHeroAttack, 0);
}

void CymbalsMain::Update() {
  Critter* cymbals = GetCritter();
  const bool wasOnGround = cymbals != nullptr && cymbals->onGround;
  CarriedObjectMain::Update();
  if (cymbals == nullptr || !IsAlive() || wasOnGround || !cymbals->onGround || state != kStateFree) return;
  cymbals->TouchRegions();
  Critter* doors = docks::FindCritter(docks::kExitDoors);
  if (doors == nullptr) return;
  const Vector3 apart = cymbals->GetWorldPosition() - doors->GetWorldPosition();
  if (std::sqrt(apart.LengthSquared()) < kDoorReach) cymbals->ResetToHome();
}

void CymbalsMain::OnAnimationEvent(const std::string& name, float /*a*/, float /*b*/, int32_t /*c*/) {
  if (name != "plixattackcymbal") return;
  docks::SendTo(docks::kPig, this, kMessagePigClash);
}

void CymbalsMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessagePutDown:
      CarriedObjectMain::HandleMessage(sender, number, argument);
      if (Critter* cymbals = GetCritter()) cymbals->TouchRegions();
      return;
    case kMessageHasBreakNames:
      CarriedObjectMain::HandleMessage(sender, number, argument);
      if (!IsActivationTarget() && argument.PointsTo<bool>()) argument.WriteBool(false);
      return;
    case kMessageBreak:
      if (IsActivationTarget()) CarriedObjectMain::HandleMessage(sender, number, argument);
      return;
    default:
      CarriedObjectMain::HandleMessage(sender, number, argument);
      return;
  }
}
