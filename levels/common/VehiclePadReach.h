#pragma once

// Whether a vehicle lies close enough to a use pad for the pad to board it: the critter of
// that name within four of its collision radii of the pad. False when either is missing.

#include <string_view>

class TorvaSceneNode;

bool VehicleWithinPadReach(TorvaSceneNode* pad, std::string_view vehicle);
