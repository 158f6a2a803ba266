#pragma once

// The bumper car of the bump-off arena, the critter "bumpercar". The hero boards it from
// its use pad, drives it with the left stick (or the left and right keys) and the
// triggers (or the forward and backward keys), and leaves it with the pick-up button.
// Ramming a raised bumper block at speed throws him out over the front (or, with the
// throttle at or below 0, crashes the car backwards); flying out he arms the arena's
// targets. States: 0 empty, 2 occupied and idle, 3 driving, 5 crashed forward (the hero
// is thrown out), 6 crashed backward. Messages: 0 hit by the robot's legs, 2 the hero
// respawns, 6 reset, 7 the use pad links itself, 18 board, 20 bumped.
//
// A car without its pad still works: the pad steps are skipped and a leaving hero is
// put on the ground beside the car. Without the hero camera no camera step runs.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "player/TaddoFlying.h"

class AnimationClip;
class BumperCarHud;
class Critter;
class SoundNode;
class Taddo;
class TaddoCam;

// One frame of the driver's controls, as read from the active device.
struct BumperCarControls {
  // Left stick x, -1..1.
  float stickX = 0.0f;
  // Raw triggers, 0..255.
  int32_t leftTrigger = 0;
  int32_t rightTrigger = 0;
  // The keyboard and mouse are the active device; the keys below count only then.
  bool keyboard = false;
  bool keyLeft = false;
  bool keyRight = false;
  bool keyForward = false;
  bool keyBackward = false;
  // The pad's pick-up button or the pick-up key went down this frame.
  bool leavePressed = false;
};

class BumperCarMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateEmpty = 0,
    kStateIdle = 2,
    kStateDriving = 3,
    kStateCrashForward = 5,
    kStateCrashBack = 6,
  };

  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageRespawn = 2;
  static constexpr int32_t kMessageReset = 6;
  static constexpr int32_t kMessageLink = 7;
  static constexpr int32_t kMessageBoard = 18;
  static constexpr int32_t kMessageBumped = 20;
  // The pad's pick-up button.
  static constexpr int32_t kLeaveButton = 15;
  static constexpr uint32_t kKillSurface = 0x400;
  static constexpr float kThrottleRate = 2.5f;
  static constexpr float kSteerLimit = 0.99f;
  static constexpr float kBumpSoundInterval = 0.3f;
  static constexpr float kHeightAboveHome = 0.5f;
  static constexpr float kCameraBlendSeconds = 3.0f;
  static constexpr float kDrivingCameraTurnSpeed = 5.0f;
  static constexpr float kClipBlendSeconds = 0.25f;
  static constexpr float kStateBlendSeconds = 0.5f;
  // Where the thrown hero starts, above the car's front, and his launch.
  static constexpr float kThrowLift = 0.6f;
  static constexpr float kThrowSpeed = 3.0f;
  static constexpr float kThrowRise = 1.75f;
  static constexpr const char* kCarName = "bumpercar";
  static constexpr const char* kLegsDeathCamera = "camera_legsDie";

  explicit BumperCarMain(TorvaSceneNode* node);
  ~BumperCarMain() override;

  bool IsActivatable() override { return state == kStateEmpty; }
  // Boards the car: message 18 from itself.
  void Activate() override;
  void Update() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void SetState(int32_t newState) override;

  // The frame of Update with the given controls and step.
  void Drive(const BumperCarControls& controls, float dt);
  // The steering input: the stick, overridden on the keyboard by left (-1), else right (+1).
  static float SteerInput(const BumperCarControls& controls);
  // The throttle input: right trigger / 255, the left trigger (negative) when pressed;
  // on the keyboard forward (1), else backward (-1) overrides both.
  static float ThrottleInput(const BumperCarControls& controls);
  // The active device's controls now.
  static BumperCarControls ReadControls();

  // Takes the hero out of the car and puts him at the pad (beside the car without one).
  void LeaveCar();
  // The hero camera's orbit and turn speed back to play.
  void RestoreCameraOrbit();
  // Puts the use pad on the ground beside the car.
  void PlaceActivator();
  // Where the pad goes: the first free direction of eight around the car, on the ground.
  Vector3 FindPadSpot();
  // Whether the car is the critter the hero's vehicle name gives.
  bool IsHeroVehicle() const;

  // The driving orientation.
  Quaternion heading;
  AssetHandle<AnimationClip> carIdleClip;
  AssetHandle<AnimationClip> carDriveClip;
  AssetHandle<AnimationClip> carCrashForwardClip;
  AssetHandle<AnimationClip> carCrashBackClip;
  AssetHandle<AnimationClip> heroIdleClip;
  AssetHandle<AnimationClip> heroForwardClip;
  AssetHandle<AnimationClip> heroBackwardClip;
  AssetHandle<AnimationClip> heroCrashForwardClip;
  AssetHandle<AnimationClip> heroCrashBackClip;
  SoundNode* motorSound = nullptr;
  // Smoothed, -1..1.
  float throttle = 0.0f;
  float savedCameraTurnSpeed = 1.0f;
  std::string activatorName;
  // Seconds since the last bump sound.
  float bumpSoundTimer = 0.0f;
  float carRadius = 0.0f;
  float carHeight = 0.0f;
  bool firstRide = true;
  // The speedometer while the hero drives.
  NodeLink hud;

  BumperCarHud* GetHud() const;
  // The linked use pad, or null when none is linked or found.
  Critter* FindPad() const;

 private:
  void Board();
  void Bumped();
  void DestroyMotor();
  void DestroyHud();
};

// The hero thrown out of the car over its front: the launched flight, with the arena's
// targets armed (message 20 to every critter whose name begins with "target") until the
// state ends (21).
class TaddoThrownFromCar : public TaddoFlying {
 public:
  static constexpr int32_t kMessageArm = 20;
  static constexpr int32_t kMessageDisarm = 21;
  static constexpr const char* kTargetPrefix = "target";

  explicit TaddoThrownFromCar(TorvaSceneNode* node);
  ~TaddoThrownFromCar() override;

  void Kill() override;
};
