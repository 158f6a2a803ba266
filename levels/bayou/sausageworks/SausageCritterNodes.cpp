/*
 * Registers the three critter node classes, which differ only in type.
 */
#include "levels/bayou/sausageworks/SausageCritterNodes.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(Beaver);
TORVA_REGISTER_NODE_TYPE(Mouse);
TORVA_REGISTER_NODE_TYPE(Raccoon);
