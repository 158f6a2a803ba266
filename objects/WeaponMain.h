#pragma once

// The script of an area weapon: once fired (message 23) it grows a sphere round its
// node, following its effect's growing radius or, without an effect, `rate` per second
// up to `lifetime`, and hits every monster inside once with the hero as the source.
// It ends itself when the effect's cycle ends or the lifetime is reached; a weapon with
// neither an effect nor a positive rate fires until it is put down or stopped. The
// hero's headslam and the levels' weapons derive from it and fill in the fields.

#include <cstdint>
#include <string>
#include <vector>

#include "objects/CarriedObjectMain.h"

class Critter;
class FireFlyNode;

class WeaponMain : public CarriedObjectMain {
 public:
  static constexpr int32_t kStateFiring = kStateBreaking;
  // Fires the weapon (the carried object's break message).
  static constexpr int32_t kMessageFire = kMessageBreak;
  // To the owner's top script when the weapon is stopped, with argument 1.
  static constexpr int32_t kMessageStopped = 23;

  explicit WeaponMain(TorvaSceneNode* node);
  ~WeaponMain() override;

  // Outside firing the carried object's update; firing, one step of the sphere.
  void Update() override;
  // The carried object's handling first; then 21 (put down) leaves the effect behind and
  // forgets the victims, 23 fires, 24 while firing stops the firing and tells the owner
  // when asked.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // A hit of this weapon took the victim's last health: once per victim.
  virtual void OnVictimKilled(Critter* victim);

  std::string effectName;
  // Without an effect: the progress at which the firing ends, and its growth per second.
  float lifetime = 0.0f;
  float rate = 0.0f;
  bool notifyOwner = false;
  // Victims of this firing, compared by address only, in address order.
  std::vector<Critter*> hitList;
  // Told when the weapon is stopped; the level keeps it alive as long as the weapon.
  TorvaSceneNode* owner = nullptr;
  float progress = 0.0f;
  // A child of the weapon node while it fires.
  FireFlyNode* effectNode = nullptr;
  std::string attackKind;
  float damage = 1.0f;

 protected:
  // The effect's growing radius now: the second value of its first emitter (0 without).
  virtual float ReadEffectRadius(FireFlyNode& effect) const;

 private:
  void Fire();
  // The effect stays where it is under the scene root and plays out on its own.
  void LeaveEffectBehind();
  // The monsters the sphere of the radius meets now, each hit once.
  void HitVictims(float radius);
  FireFlyNode* LiveEffect() const;

  // The critters the sphere met this step; kept between steps for its storage.
  std::vector<Critter*> nearScratch_;
};
