/*
 * Makes contact with the hero count whatever the critter rule would say, and leaves other
 * candidates to that rule.
 */
#include "levels/bayou/bogwallow/Onion.h"

#include "objects/CritterManagerInterface.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(Onion);

Onion::Onion() = default;

Onion::~Onion() = default;

bool Onion::ShouldCollideWith(CollidableNode* candidate, bool horizontal) {
  // Without the null check a missing hero would match a null candidate.
  if (candidate != nullptr && candidate == GetCritterManagerInterface().GetHero()) return true;
  return Critter::ShouldCollideWith(candidate, horizontal);
}
