/*
 * Supplies the boat's critter name and clip to the shared climb, which calls OnSeated only when it
 * has found the boat.
 */
#include "levels/common/TaddoEnterBoat.h"

#include "objects/Critter.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoEnterBoat);

TaddoEnterBoat::TaddoEnterBoat(TorvaSceneNode* node) : TaddoEnterVehicle(node, "fanboat", "taddo_fanBoatEntry") {}

TaddoEnterBoat::~TaddoEnterBoat() = default;

void TaddoEnterBoat::OnSeated(Critter* boat) { PlaySound("fanbtstart", SoundFlags::kNotify, boat, false, 0.0f, 0.0f); }
