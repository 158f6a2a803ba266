/*
 * Makes the belt carry its load without moving itself: after the base late update, the cached
 * position is rewritten as the previous one plus this step's travel.
 */
#include "levels/frenchquarter/bakery/Conveyor.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(Conveyor);

Conveyor::Conveyor() { SetMovingPlatform(true); }

void Conveyor::LateUpdate() {
  Critter::LateUpdate();
  if (speed == 0.0f) return;
  Quaternion rotation;
  Vector3 position;
  GetPreviousTransform(rotation, position);
  // At speed 2 and a step of 0.05 the cached position ends up 0.1 further along the belt's forward
  // axis.
  SetCachedPosition(position + GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)) * (speed * GetClock().GetStep()));
}
