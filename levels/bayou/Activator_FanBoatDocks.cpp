/*
 * Registers the three dock pad classes for creation by class name.
 */
#include "levels/bayou/Activator_FanBoatDocks.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(Activator_FanBoatAMain);
TORVA_REGISTER_SCRIPT(Activator_FanBoatBMain);
TORVA_REGISTER_SCRIPT(Activator_FanBoatCMain);
