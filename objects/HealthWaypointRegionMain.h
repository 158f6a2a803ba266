#pragma once

// A respawn point: when the hero, or the vehicle he rides, enters the region,
// he will respawn at the named locator, turned half round, and his camera will
// come back to the camera region it is in now.

#include <string>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "scene/TorvaScript.h"

class HealthWaypointRegionMain : public TorvaScript {
 public:
  explicit HealthWaypointRegionMain(TorvaSceneNode* node);
  ~HealthWaypointRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
  // Reads "respawnAt" and takes the pose of "locator_" followed by it.
  void LoadVariables(const TextData& section) override;

  // The locator's name without its prefix.
  std::string respawnAt;
  Vector3 respawnPosition;
  // Turns +Z onto the locator's K axis.
  Quaternion respawnRotation;
  // False when no locator had the name: entering then changes nothing.
  bool hasLocator = false;
};
