#pragma once

// The fire bug: hovers and darts about at a fixed height inside its patrol
// circle, chases the hero when he comes within range level with or below it,
// winds up and spits a fire shot at him (straight, to a side or downwards).
// Its attacks play on the node's second animation slot over the flying clip.
// Level code derives further bugs from it; only those enter the stopped state.

#include <cstdint>
#include <string>

#include "objects/MonsterMain.h"
#include "player/NodeLink.h"

class SoundNode;

class FireBugMain : public MonsterMain {
 public:
  static constexpr int32_t kStateHover = 0;
  static constexpr int32_t kStatePatrol = 2;
  // A patrol dart after an attack, in which the bug does not look for the hero.
  static constexpr int32_t kStateDart = 3;
  static constexpr int32_t kStateChase = 4;
  static constexpr int32_t kStateWindUp = 5;
  static constexpr int32_t kStateAttackStraight = 6;
  static constexpr int32_t kStateAttackDown = 7;
  static constexpr int32_t kStateAttackLeft = 8;
  static constexpr int32_t kStateAttackRight = 9;
  static constexpr int32_t kStateDamage = 14;
  static constexpr int32_t kStateDying = 15;
  static constexpr int32_t kStateVictory = 16;
  static constexpr int32_t kStateStopped = 17;

  static constexpr int32_t kMessageHeroRespawned = 2;
  static constexpr int32_t kMessageHeroDied = 4;

  explicit FireBugMain(TorvaSceneNode* node);
  ~FireBugMain() override;

  void Update() override;
  // The bug's timers carry id 0 only; any id moves hover to patrol and back.
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnSecondaryAnimationFinished() override;
  // "fire" spits the shot.
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;
  void SetState(int32_t newState) override;

  // The direction a shot leaves the muzzle in for the attack state: the aim at
  // the hero's centre, or the state's fixed direction when the aim points
  // behind the bug or too steeply up or down.
  Vector3 ShotDirection(const Vector3& muzzle) const;
  // The flame bone's point in the world (the node's position without the bone).
  Vector3 MuzzlePoint() const;

  ClipHandle hoverClip;
  ClipHandle flyClip;
  ClipHandle attackStraightClip;
  ClipHandle attackDownClip;
  ClipHandle attackLeftClip;
  ClipHandle attackRightClip;
  ClipHandle windUpClip;
  int32_t flameBone = -1;
  // The running looping cue, a child of the node.
  ChildLink<SoundNode> loopSound{GetNode()};

 private:
  void DestroyLoopSound();
  void StartLoopSound(const char* cue);
  void PlayPrimary(const ClipHandle& clip, bool loop);
  void PlaySecond(const ClipHandle& clip);
  void ChooseAttack();
  void SpitFire();
  void FinishDying();
};
