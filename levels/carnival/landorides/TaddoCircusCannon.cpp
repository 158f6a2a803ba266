/*
 * Launches the hero from its constructor, setting endOnSplat first so that the launch already sees
 * it.
 */
#include "levels/carnival/landorides/TaddoCircusCannon.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoCircusCannon);

TaddoCircusCannon::TaddoCircusCannon(TorvaSceneNode* node) : ShrunkCannonFlight(node) {
  endOnSplat = true;
  Launch();
}

TaddoCircusCannon::~TaddoCircusCannon() = default;
