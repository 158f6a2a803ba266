/*
 * Lets the dock's pad be used only while VehicleWithinPadReach finds "fanboat" near the pad's
 * node, leaving everything else to ActivatorMain.
 */
#include "levels/bayou/fanboat/Activator_FanBoatMain.h"

#include "levels/common/VehiclePadReach.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(Activator_FanBoatMain);

Activator_FanBoatMain::Activator_FanBoatMain(TorvaSceneNode* node) : ActivatorMain(node) {}

Activator_FanBoatMain::~Activator_FanBoatMain() = default;

bool Activator_FanBoatMain::IsActivatable() { return VehicleWithinPadReach(GetNode(), "fanboat"); }
