/*
 * Finds a critter by name and tests its straight-line distance from the pad, height included.
 */
#include "levels/common/VehiclePadReach.h"

#include <string>

#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"

bool VehicleWithinPadReach(TorvaSceneNode* pad, std::string_view vehicle) {
  Critter* ride = GetCritterManagerInterface().FindCritter(std::string(vehicle));
  if (ride == nullptr || pad == nullptr) return false;
  const Vector3 d = ride->GetWorldPosition() - pad->GetWorldPosition();
  const float reach = 4.0f * ride->GetRadius();
  // Comparing squares spares a root: radius 2 gives reach 8, and a squared distance of 64 still
  // passes.
  return d.LengthSquared() <= reach * reach;
}
