/*
 * Registers three scripts that supply names, clips and a flag to shared vehicle classes. The one
 * behaviour added here is the engine sound, played from the OnSeated hook.
 */
#include "levels/carnival/bumpoff/BumperCarClimb.h"

#include "objects/Critter.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(BumperCarExitArea);
TORVA_REGISTER_SCRIPT(TaddoEnterBumperCar);
TORVA_REGISTER_SCRIPT(TaddoExitBumperCar);

BumperCarExitArea::BumperCarExitArea(TorvaSceneNode* node) : FanBoatExitArea(node) {}

BumperCarExitArea::~BumperCarExitArea() = default;

TaddoEnterBumperCar::TaddoEnterBumperCar(TorvaSceneNode* node)
    : TaddoEnterVehicle(node, "fanboat", "taddo_fanBumperCarEntry") {}

TaddoEnterBumperCar::~TaddoEnterBumperCar() = default;

void TaddoEnterBumperCar::OnSeated(Critter* vehicle) {
  // The sound is given the vehicle passed in, not this script's own node.
  PlaySound("fanbtstart", SoundFlags::kNotify, vehicle, false, 0.0f, 0.0f);
}

TaddoExitBumperCar::TaddoExitBumperCar(TorvaSceneNode* node)
    : TaddoExitVehicle(node, "fanboat", "taddo_fanBumperCarExit", true) {}

TaddoExitBumperCar::~TaddoExitBumperCar() = default;
