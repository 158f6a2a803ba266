#pragma once

// The hero's headslam: where he lands, a short-lived area weapon spreads a ring that
// hits the monsters round him. Its reach comes from the height of his fall (message 23
// with a pointer to the radius); at the largest reach it uses the big effect and hits
// twice as hard. The high headslam, after a long fall, also counts its kills.

#include <cstdint>

#include "objects/Weapon.h"
#include "objects/WeaponMain.h"

class HeadslamWeapon : public Weapon {};

class HighHeadslamWeapon : public HeadslamWeapon {};

class HeadslamWeaponMain : public WeaponMain {
 public:
  static constexpr float kBigDamage = 2.0f;

  explicit HeadslamWeaponMain(TorvaSceneNode* node);

  // 23 (argument: a pointer to the radius) sizes the weapon and fires it; the rest is the
  // weapon base's.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class HighHeadslamWeaponMain : public HeadslamWeaponMain {
 public:
  // The achievements hear of each kill.
  static constexpr int32_t kKillEvent = 33;

  using HeadslamWeaponMain::HeadslamWeaponMain;

  void OnVictimKilled(Critter* victim) override;
};
