#include "objects/HeavyObjectMain.h"

#include "objects/CarriedObject.h"
#include "core/HeroInterface.h"

HeavyObjectMain::HeavyObjectMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  collidableAtRest = true;
  if (Critter* critter = GetCritter()) critter->kind = kCritterHeavy;
  if (CarriedObject* object = GetCarriedObject()) object->heavy = true;
}

HeavyObjectMain::~HeavyObjectMain() = default;

void HeavyObjectMain::Update() {
  Critter* critter = GetCritter();
  const bool wasOnGround = critter != nullptr && critter->onGround;
  CarriedObjectMain::Update();
  // So the hero and the critters bump into a dropped heavy object.
  if (critter != nullptr && critter->onGround && !wasOnGround) critter->SetCollisionEnabled(true);
}

void HeavyObjectMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  CarriedObjectMain::HandleMessage(sender, number, argument);
  if (number != kMessagePickedUp) return;
  // His top script may refuse the state; he then stays as he is while carrying it.
  CoreServices::GetHero().PushStateScript(kCarryScript);
}
