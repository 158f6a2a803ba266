#include "player/HeadslamWeapon.h"

#include "core/AchievementsManager.h"
#include "core/Globals.h"
#include "particles/FireFlyNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(HeadslamWeapon);
TORVA_REGISTER_NODE_TYPE(HighHeadslamWeapon);
TORVA_REGISTER_SCRIPT(HeadslamWeaponMain);
TORVA_REGISTER_SCRIPT(HighHeadslamWeaponMain);

HeadslamWeaponMain::HeadslamWeaponMain(TorvaSceneNode* node) : WeaponMain(node) {
  attackKind = "Headslam";
  effectName = "areaeffect_headslam";
  rate = 20.0f;
  lifetime = 1.0f;
  // Nothing to do until it is fired.
  DisableUpdate();
}

void HeadslamWeaponMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number != kMessageFire) {
    WeaponMain::HandleMessage(sender, number, argument);
    return;
  }
  // Only a pointer to the radius sizes it; a bare number fires it as it is.
  if (argument.PointsTo<float>()) {
    const float radius = argument.Read<float>(lifetime);
    const float largest = GetGlobals().taddoHeadslamMaxradius;
    lifetime = radius;
    if (radius >= largest) {
      lifetime = largest;
      effectName = "areaeffect_headslambig";
      damage = kBigDamage;
    }
  }
  WeaponMain::HandleMessage(sender, kMessageFire, 0);
  // The new effect is placed at once, not a frame late.
  if (effectNode != nullptr) effectNode->LateUpdate();
}

void HighHeadslamWeaponMain::OnVictimKilled(Critter* /*victim*/) {
  if (const auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kKillEvent, 1);
}
