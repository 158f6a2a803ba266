#pragma once

// The robot head's homing clown missile. It leaves its silo straight, then turns towards
// the hero at a rate that grows with its age, levelling its roll as it goes, until it
// comes close enough that it only flies on. It passes through the world (and through the
// head) for its first 2 seconds; after that any contact, the hero's bullets taking its
// last health, or running into the hero blows it up. A blast hurts the hero when it hits
// him or goes off within the damage range of him.

#include <cstdint>

#include "objects/CritterMain.h"

class SoundNode;

class ClownMissileMain : public CritterMain {
 public:
  static constexpr const char* kFlyingClip = "clownmissile_flying";
  static constexpr const char* kFlySound = "kbm_fly";
  static constexpr const char* kDetonateSound = "kbm_detonat";
  static constexpr const char* kImpactEffect = "poodleImpact";
  static constexpr const char* kHeadName = "vexmobothead";
  static constexpr const char* kHitSource = "vexmobot";
  static constexpr const char* kHitKind = "clownmissile";
  static constexpr float kFlyMinDistance = 5.0f;
  static constexpr float kFlyMaxDistance = 20.0f;
  // Until this age it neither collides with the world nor blows up on the head.
  static constexpr float kArmAge = 2.0f;
  // The cylinder starts this small and grows back over the first second.
  static constexpr float kStartRadius = 0.001f;
  static constexpr float kStartHeight = 0.003f;

  explicit ClownMissileMain(TorvaSceneNode* node);
  ~ClownMissileMain() override;

  void Update() override;
  // Message 0: the hero's bullet; the rest to the base.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  // A node running into the missile counts as the missile running into it.
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;

  // Sound, sparks, the hero's hurt (always for a direct hit, else only within the damage
  // range) and the end of the missile. Does nothing once it is dead.
  void Detonate(bool directHit);

  // The turn, in radians, that one frame of dt allows towards an error of `angle` at the age.
  static float TurnThisFrame(float angle, float age, float dt);

  float age = 0.0f;
  // Set once the missile came within the end-seek distance; it steers no more.
  float seekDone = 0.0f;
  float hitRadius = 0.0f;
  float hitHeight = 0.0f;
  SoundNode* flySound = nullptr;

 private:
  // Turns the node towards the hero and levels its roll.
  void Steer(Critter& missile, float dt);
};
