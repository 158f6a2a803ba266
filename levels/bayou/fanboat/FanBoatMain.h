#pragma once

// The script of the fan boat the hero drives across the bayou's water. States: 0 it
// glides in after a zone change with the hero aboard, 1 parked (it can be boarded
// from a linked pad), 2 the hero climbs in, 3 driving with the engine idle, 4 driving
// under throttle, 5 it glides to a dock and the hero climbs out.
// Messages: 2 the hero waits to respawn (on his last life the boat starts at its
// default place next time), 6 zone loaded (placement), 7 a pad links itself, 15 the
// hero arrived aboard, 18 seat the hero, 20 speed boost, 21 leave at the dock named by
// the text argument, 22 re-seat for a race start, 23 silence the engine, 24 to 26 the
// race's hold on thrust and steering.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "player/FootstepSoundSet.h"

class AnimationClip;
class FanBoat;
class FanBoatWake;
class GatorModel;
class SoundNode;
class Taddo;
class TaddoCam;

// One frame of the driver's controls.
struct BoatInput {
  // Stick, -1..1 (left negative).
  float steer = 0.0f;
  // Right trigger 0..1, or 1 for the hover key.
  float throttle = 0.0f;
};

class FanBoatMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateGlideIn = 0,
    kStateParked = 1,
    kStateBoarding = 2,
    kStateIdle = 3,
    kStateThrottle = 4,
    kStateDockExit = 5,
  };

  static constexpr int32_t kMessageHeroRespawning = 2;
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageLink = 7;
  static constexpr int32_t kMessageArrived = 15;
  static constexpr int32_t kMessageSeat = 18;
  static constexpr int32_t kMessageBoost = 20;
  static constexpr int32_t kMessageLeaveAtDock = 21;
  static constexpr int32_t kMessageReseat = 22;
  static constexpr int32_t kMessageSilence = 23;
  static constexpr int32_t kMessageHoldEngine = 24;
  static constexpr int32_t kMessageRaceStart = 25;
  static constexpr int32_t kMessageRaceEnd = 26;
  static constexpr int32_t kMaxSweeps = 8;
  // Seconds the boat glides in after arriving in a zone with the hero aboard.
  static constexpr float kGlideSeconds = 3.0f;

  explicit FanBoatMain(TorvaSceneNode* node);
  ~FanBoatMain() override;

  // Parked only.
  bool IsActivatable() override { return state == kStateParked; }
  // Puts the hero in the boat.
  void Activate() override;
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Bump sounds off walls of nodes with their own collision geometry.
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void SetState(int32_t newState) override;

  // Where the boat stops at the dock (at the water's height); the boat's own place
  // when no critter has that name.
  Vector3 GetDockExitPosition(const std::string& dock);
  // Starts leaving the boat at dockName (nothing without one).
  void BeginDockExit();
  bool IsOnWater();
  // The frame of states 3 and 4 with the given controls and step.
  void Drive(const BoatInput& input, float dt);
  // Moves the node by its velocity over dt with at most eight sweeps.
  void MoveWithCollision(float dt);
  // The frame of every state with the given controls and step.
  void Step(const BoatInput& input, float dt);
  // The pad or the keyboard, as the active device gives them.
  static BoatInput ReadInput();

  // A landing in the water: the splash effect and its sound.
  virtual void Splash(const Vector3& at, float volume);
  // A bump sound off the surface of the flags.
  virtual void PlayBump(int32_t collisionFlags);

  FanBoat* GetBoat() const;

  float waterLevel = 0.0f;
  float tiltTime = 0.0f;
  float tiltTotal = 0.0f;
  Quaternion tiltFrom;
  Quaternion tiltTo;
  // The driving rotation without bank.
  Quaternion boatHeading;
  float bank = 0.0f;
  float groundTime = 0.0f;
  bool lowFriction = false;
  bool engineHeld = false;
  bool inputEnabled = true;
  AssetHandle<AnimationClip> rudderClip;
  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> forwardClip;
  float rudderLength = 0.0f;
  float rudder = 0.0f;
  float spinTime = 0.0f;
  float spinTotal = 0.0f;
  float spinRate = 0.0f;
  AssetHandle<GatorModel> boatModel;
  SoundNode* idleSound = nullptr;
  SoundNode* moveSound = nullptr;
  float throttle = 0.0f;
  float savedCamFollow = 1.0f;
  float savedCamFov = 0.0f;
  float savedCamFovSetting = 0.0f;
  float boostFovBlend = 0.0f;
  float boostTime = 0.0f;
  float nearestDockDistance = 0.0f;
  Vector3 exitFrom;
  Vector3 exitTo;
  std::string dockName;
  float exitBlend = 0.0f;
  FootstepSoundSet bumps{"fanbt"};
  bool airborne = true;
  float bumpTime = 0.0f;
  TorvaSceneNode* lastHitNode = nullptr;
  TorvaSceneNode* lastBumpNode = nullptr;
  bool UseDefaultStartLoc = false;
  Vector3 DefaultStartLoc;
  Vector3 DefaultStartFacing;
  Vector3 PuzzleStartLoc;
  Vector3 PuzzleStartFacing;
  Vector3 glideTarget;
  float glideTime = 0.0f;
  FanBoatWake* wake = nullptr;
  // The surface normal of the last floor touched.
  Vector3 groundNormal{0.0f, 1.0f, 0.0f};
  // Set by the sweeps when the boat came down on a floor above the water this frame.
  bool landedThisFrame = false;

 private:
  void PlaceFacing(const Vector3& position, const Vector3& facing);
  void LinkFromPad(TorvaScript* sender);
  void Seat();
  void Arrive();
  void EndDockExit();
  void ReleaseWake();
  void DestroyEngineSounds();
  TaddoCam* FindHeroCamera() const;
};
