/*
 * Accepts contact from the node named "shrimpsub" outright and leaves other movers to Critter's
 * test.
 */
#include "levels/bayou/bogwallow/Crawdaddy.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(Crawdaddy);

bool Crawdaddy::AcceptsContact(TorvaSceneNode* mover, const Vector3& motion) {
  if (mover != nullptr && mover->GetName() == "shrimpsub") return true;
  return Critter::AcceptsContact(mover, motion);
}
