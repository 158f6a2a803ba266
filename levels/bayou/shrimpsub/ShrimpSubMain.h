#pragma once

// The script of the shrimp sub, the hero's underwater vehicle in the bog wallow. It is
// moored at use pads that serve as its docks; the hero boards it there, drives it under
// the water and leaves it when a dock region sends it home.
// States: 0 idle, 1 driving, 2 surfacing, 3 impact, 4 damaged, 5 destroyed, 6 the hero
// climbs in, 7 none, 8 parked (it can be boarded), 9 gliding back to a dock.
// Messages: 0 a hit (it costs the hero's health), 2 the respawn broadcast, 6 zone loaded
// (floating bits, the water's height, placement at the dock), 7 a pad links itself, 18
// seat the hero, 20 go home to the dock named by the text argument, 21 answers through a
// bool whether the hero has ever used the sub.
// Saved: "State" (0..9, 8 when missing or out of range) and "TaddoHasUsed".

#include <cstdint>
#include <string>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "objects/MonsterMain.h"

class FireFlyNode;
class InputManager;
class HeatShimmer;
class SoundNode;
class Taddo;
class TaddoCam;

// One frame of the driver's controls.
struct SubInput {
  // Steer, -1..1 (left negative).
  float x = 0.0f;
  // Stick forward (dive) positive, -1..1.
  float y = 0.0f;
  // 0..1.
  float throttle = 0.0f;
};

class ShrimpSubMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateIdle = 0,
    kStateDriving = 1,
    kStateSurfacing = 2,
    kStateImpact = 3,
    kStateDamaged = 4,
    kStateDestroyed = 5,
    kStateClimbingIn = 6,
    kStateNone = 7,
    kStateParked = 8,
    kStateGliding = 9,
  };

  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageRespawn = 2;
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageLink = 7;
  static constexpr int32_t kMessageSeat = 18;
  static constexpr int32_t kMessageGoToDock = 20;
  static constexpr int32_t kMessageHasUsed = 21;
  // The health widget's message: the damage taken.
  static constexpr int32_t kHealthDamaged = 22;
  static constexpr int32_t kMaxMovePasses = 8;
  static constexpr float kCylinderHeight = 1.0f;
  static constexpr float kCylinderRadius = 0.5f;
  // How far in front of its dock critter the sub lies.
  static constexpr float kDockOffset = 0.58567f;
  static constexpr uint32_t kFloatyBitCount = 256;

  explicit ShrimpSubMain(TorvaSceneNode* node);
  ~ShrimpSubMain() override;

  // Parked only.
  bool IsActivatable() override { return state == kStateParked; }
  // Boarding.
  void Activate() override;
  void Update() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  void SetState(int32_t newState) override;

  // The frame of every state with the given controls and step.
  void Step(const SubInput& input, float dt);
  // The frame of states 1 and 4.
  void Drive(const SubInput& input, float dt);
  // Moves the node by its velocity over dt in at most eight sweeps, sliding along and
  // turning away from what it grazes, never above the water.
  void Move(float dt);
  // The pad or the keyboard, as the active device gives them; nothing without control.
  static SubInput ReadInput(const InputManager* input);

  // The point just in front of the dock critter, at the height of the sub's home; the
  // sub's own place (at that height) when no critter has the name.
  Vector3 GetDockPosition(const std::string& dock);
  // Starts the glide home to dockName; nothing without one.
  void BeginDockReturn();
  // The camera went under the water / came up (and at seating).
  void BeneathSetUp();
  void AboveWaterSetUp();
  // The dive's splash, once per dive.
  virtual void PlaySplash();
  // The node's child went away.
  void ForgetChild(TorvaSceneNode* child);

  float speed = 0.0f;
  float savedCamFollow = 1.0f;
  Vector3 recoverAxis;
  float recoverTimer = 0.0f;
  float recoverRate = 0.0f;
  float bank = 0.0f;
  float waterLevel = 0.0f;
  ClipList idleClips;
  ClipList forwardClips;
  ClipList surfacingClips;
  ClipList damageClips;
  ClipList deathClips;
  ClipList entryClips;
  ClipList exitClips;
  ClipList impactClips;
  int32_t tailEndBone = -1;
  HeatShimmer* shimmer = nullptr;
  FireFlyNode* bubbles = nullptr;
  ModelHandle subModel;
  Quaternion exitFromRotation;
  Quaternion exitToRotation;
  float nearestDockDistance = 0.0f;
  Vector3 exitFromPosition;
  Vector3 exitToPosition;
  std::string dockName;
  float exitBlend = 0.0f;
  SoundNode* motorSound = nullptr;
  SoundNode* idleSound = nullptr;
  bool splashPlayed = false;
  bool cameraUnderwater = false;
  bool TaddoHasUsed = false;
  // The floating bits added at the zone load.
  TorvaSceneNode* floatyBits = nullptr;

 private:
  // The hero aboard, not collidable, and the sub waiting to seat him.
  void TakeHero(Taddo& hero);
  void Seat();
  void FinishDockReturn();
  void Glide(float dt);
  void FadeEngine(float dt);
  void CarryHero(const Vector3& start);
  void OnHit(MessageArgument argument);
  void LinkPad(TorvaScript* sender);
  void PlaceAtDock();
  void RestoreHeroCamera();
  // Told to remove itself when its particles are done, stopped, off its bone and dropped.
  void DropBubbles();
  void DestroyMotor();
  ClipHandle NextClip(ClipList& list);
  TaddoCam* FindHeroCamera() const;

};
