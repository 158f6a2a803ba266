/*
 * Registers three pad scripts that share one usability test. The test looks for the vehicle by the
 * name "ShrimpSub" at each call, so the answer changes as the sub moves.
 */
#include "levels/bayou/shrimpsub/Activator_ShrimpSubMain.h"

#include "levels/common/VehiclePadReach.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(Activator_ShrimpSubMain);
TORVA_REGISTER_SCRIPT(Activator_ShrimpSubAMain);
TORVA_REGISTER_SCRIPT(Activator_ShrimpSubBMain);

Activator_ShrimpSubMain::Activator_ShrimpSubMain(TorvaSceneNode* node) : ActivatorMain(node) {}

Activator_ShrimpSubMain::~Activator_ShrimpSubMain() = default;

bool Activator_ShrimpSubMain::IsActivatable() { return VehicleWithinPadReach(GetNode(), "ShrimpSub"); }
