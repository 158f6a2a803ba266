/*
 * Sets up a carried object with draw mode and resting off.
 */
#include "objects/Weapon.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(Weapon);

Weapon::Weapon() {
  SetDrawModeEnabled(false);
  canRest = false;
}

Weapon::~Weapon() = default;
