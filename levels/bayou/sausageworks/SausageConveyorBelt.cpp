#include "levels/bayou/sausageworks/SausageConveyorBelt.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(ConveyorA);
TORVA_REGISTER_NODE_TYPE(ConveyorB);
TORVA_REGISTER_NODE_TYPE(ConveyorC);
TORVA_REGISTER_NODE_TYPE(ConveyorD);
TORVA_REGISTER_NODE_TYPE(ConveyorE);
TORVA_REGISTER_NODE_TYPE(ConveyorF);
TORVA_REGISTER_NODE_TYPE(ConveyorG);
TORVA_REGISTER_NODE_TYPE(ConveyorH);

SausageConveyorBelt::SausageConveyorBelt() { SetMovingPlatform(true); }

void SausageConveyorBelt::LateUpdate() {
  Critter::LateUpdate();
  if (beltSpeed == 0.0f) return;
  // A platform sweep carries a rider by the difference between the two placements:
  // with last frame's placement one frame's run behind, the surface moves and the
  // node stays where it is.
  const Vector3 run = GetForwardVector() * (beltSpeed * GetClock().GetStep());
  SetCachedPosition(TorvaSceneNode::GetWorldPosition() - run);
}
