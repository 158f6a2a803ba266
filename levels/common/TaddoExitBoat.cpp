/*
 * Supplies the boat's name and clip to the shared climb; the final true turns on the camera
 * region.
 */
#include "levels/common/TaddoExitBoat.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoExitBoat);

TaddoExitBoat::TaddoExitBoat(TorvaSceneNode* node) : TaddoExitVehicle(node, "fanboat", "taddo_fanBoatExit", true) {}

TaddoExitBoat::~TaddoExitBoat() = default;
