#include "levels/bayou/fanboat/Activator_FanBoatMain.h"

#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(Activator_FanBoatMain);

Activator_FanBoatMain::Activator_FanBoatMain(TorvaSceneNode* node) : ActivatorMain(node) {}

Activator_FanBoatMain::~Activator_FanBoatMain() = default;

bool Activator_FanBoatMain::IsActivatable() {
  Critter* boat = GetCritterManagerInterface().FindCritter("fanboat");
  TorvaSceneNode* pad = GetNode();
  if (boat == nullptr || pad == nullptr) return false;
  const Vector3 d = boat->GetWorldPosition() - pad->GetWorldPosition();
  const float reach = 4.0f * boat->GetRadius();
  return d.LengthSquared() <= reach * reach;
}
