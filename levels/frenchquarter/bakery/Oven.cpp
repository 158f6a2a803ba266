/*
 * Registers the Oven node type, which adds nothing to Critter.
 */
#include "levels/frenchquarter/bakery/Oven.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(Oven);
