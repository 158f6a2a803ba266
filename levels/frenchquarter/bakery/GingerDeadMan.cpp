/*
 * Keeps one count shared by all instances, raised on construction and lowered on destruction, and
 * lets horizontal collision tests accept the hero whatever the base rules say.
 */
#include "levels/frenchquarter/bakery/GingerDeadMan.h"

#include "objects/CritterManagerInterface.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(GingerDeadMan);

int32_t& GingerDeadMan::Live() {
  // A static inside the function is ready at its first use, even if that comes during another
  // file's static initialisation.
  static int32_t live = 0;
  return live;
}

int32_t GingerDeadMan::LiveCount() { return Live(); }

GingerDeadMan::GingerDeadMan() { ++Live(); }

// A killed man goes on counting until his node is destroyed.
GingerDeadMan::~GingerDeadMan() { --Live(); }

bool GingerDeadMan::ShouldCollideWith(CollidableNode* candidate, bool horizontal) {
  if (horizontal && candidate != nullptr && candidate == GetCritterManagerInterface().GetHero()) return true;
  return Critter::ShouldCollideWith(candidate, horizontal);
}
