/*
 * Stores a respawn pose in the hero's fields when he or his vehicle enters. The locator is looked
 * up once, while the variables load, so OnEnter works from the stored copy and the locators must
 * already be there at load time.
 */
#include "objects/HealthWaypointRegionMain.h"

#include <numbers>

#include "core/HeroInterface.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(HealthWaypointRegionMain);

HealthWaypointRegionMain::HealthWaypointRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterStringVariable("respawnAt", &respawnAt, "");
}

HealthWaypointRegionMain::~HealthWaypointRegionMain() = default;

void HealthWaypointRegionMain::LoadVariables(const TextData& section) {
  respawnAt = GetSavedString(section, "respawnAt", "");
  // Cleared first, so a reload that finds no locator does not go on using the earlier pose.
  hasLocator = false;
  LocatorManager* locators = GetLocatorManager();
  const Locator* locator = locators != nullptr ? locators->FindLocator("locator_" + respawnAt) : nullptr;
  if (locator == nullptr) return;
  respawnPosition = locator->location;
  respawnRotation = Quaternion::FromDirection(locator->k);
  hasLocator = true;
}

void HealthWaypointRegionMain::OnEnter(TorvaSceneNode* node) {
  if (node == nullptr) return;
  const CritterManagerInterface& critters = GetCritterManagerInterface();
  HeroInterface& hero = CoreServices::GetHero();
  if (node != critters.GetHero()) {
    const std::string vehicleName = hero.GetVehicleName();
    // The node is known not to be null here, so a vehicle name that finds no critter cannot match
    // it.
    if (vehicleName.empty() || critters.FindCritter(vehicleName) != node) return;
  }
  // A waypoint naming no locator leaves his last respawn point, and the camera
  // region that goes with it, as they were.
  if (!hasLocator) return;

  HeroFields& fields = hero.GetFields();
  fields.respawnPosition = respawnPosition;
  // Turned as a copy, so entering again does not add another half turn. A locator whose K axis is
  // +Z leaves him facing -Z.
  Quaternion rotation = respawnRotation;
  rotation.Multiply(Quaternion::FromEulerAngles(0.0f, std::numbers::pi_v<float>, 0.0f));
  fields.respawnRotation = rotation;

  if (const CameraManager* cameras = GetCameraManager()) {
    if (GameCam* camera = cameras->FindCamera("taddocam")) hero.RememberCameraRegion(camera);
  }
}
