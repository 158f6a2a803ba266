/*
 * Adds a timed closing and needle effects to the basic door. An open message starts a five-second
 * timer, whose end sends the door its own close message; a use message is handled by the base
 * class and followed at once by the set-closed message. The five door scripts differ only in their
 * opening clip.
 */
#include "levels/carnival/scarehouse/ScareHouseDoor.h"

#include "levels/carnival/scarehouse/SewingBulletMain.h"
#include "objects/Critter.h"
#include "particles/TorvaParticleManager.h"
#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(DoorAMain);
TORVA_REGISTER_SCRIPT(DoorBMain);
TORVA_REGISTER_SCRIPT(DoorCMain);
TORVA_REGISTER_SCRIPT(DoorDMain);
TORVA_REGISTER_SCRIPT(DoorEMain);

ScareHouseDoor::ScareHouseDoor(TorvaSceneNode* node, const char* openClipName) : BasicDoorMain(node) {
  openClip = FindHeroClip(openClipName);
}

ScareHouseDoor::~ScareHouseDoor() = default;

void ScareHouseDoor::OnTimer(int32_t id) {
  if (id == kCloseTimer) Deliver(*this, this, kMessageCloseToo, 0);
}

void ScareHouseDoor::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageUse:
      BasicDoorMain::HandleMessage(sender, number, argument);
      Deliver(*this, this, kMessageSetClosed, 0);
      return;
    case kMessageOpen:
      // Only a door that starts to open closes again behind the car.
      if (state == kStateClosed || state == kStateClosing) PostTimedMessage(kCloseTimer, kCloseDelay, false);
      BasicDoorMain::HandleMessage(sender, number, argument);
      return;
    default:
      BasicDoorMain::HandleMessage(sender, number, argument);
      return;
  }
}

void ScareHouseDoor::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  const auto* object = dynamic_cast<const Critter*>(mover);
  // Anything but a needle is ignored, the ride car included.
  if (object == nullptr || object->GetTypeName() != SewingBulletMain::kBulletType) return;
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    particles->SpawnEffectAt("bulletMiss", mover->GetWorldPosition());
  }
}
