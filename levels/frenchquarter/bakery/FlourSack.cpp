/*
 * Makes the sack's node type known to the type registry.
 */
#include "levels/frenchquarter/bakery/FlourSack.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(FlourSack);
