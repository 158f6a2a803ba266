/*
 * Hands the shared climb-in script the vehicle name "shrimpsub" and its entry clip; the behaviour
 * is inherited.
 */
#include "levels/bayou/shrimpsub/TaddoEnterSub.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoEnterSub);

TaddoEnterSub::TaddoEnterSub(TorvaSceneNode* node) : TaddoEnterVehicle(node, "shrimpsub", "taddo_shrimpSubEntry") {}

TaddoEnterSub::~TaddoEnterSub() = default;
