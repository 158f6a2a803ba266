/*
 * Hands the shared climb-out script its vehicle name, exit clip and a false flag; the behaviour is
 * inherited.
 */
#include "levels/bayou/shrimpsub/TaddoExitSub.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoExitSub);

TaddoExitSub::TaddoExitSub(TorvaSceneNode* node) : TaddoExitVehicle(node, "shrimpsub", "taddo_shrimpSubExit", false) {}

TaddoExitSub::~TaddoExitSub() = default;
