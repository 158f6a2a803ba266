#pragma once

// The laundry basket of the basket-case ride ("laundrycar"). It runs by itself along a
// chain of sixteen straight rail lines, A to P, each on up to four lanes: the locators
// "locator_line<lane+1><letter>_b" and "_e". The player only jumps it to another lane.
// On the way it collects laundry, takes the stoppers' blows and, at a lane that ends,
// hits the post. The end of line P with all the laundry solves the ride. Its CritterMain
// state is the ride's: 0 parked at home, 1 riding, 2 crashed, 3 stopped (the hero died),
// 4 finished, 5 parked at the end.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class SoundNode;

// One rail line as the basket runs it.
struct BasketRailLine {
  Vector3 start;
  // Unit, from the beginning towards the end.
  Vector3 direction;
  float length = 0.0f;
};

// The line between the two points; false (the line is absent) when they coincide or
// anything about them is not a finite number.
bool MeasureBasketLine(const Vector3& begin, const Vector3& end, BasketRailLine& line);
// Where the basket's contact sweep starts for a move between the two points: the start's
// place at the end's height, so the sweep runs level.
Vector3 BasketLevelStart(const Vector3& from, const Vector3& to);
// "locator_line%d%c_b" or "_e" for the line (0..15) and lane (0..3).
std::string BasketLineLocator(int32_t line, int32_t lane, bool end);

// Which way the player steers this frame.
enum class BasketSteer { kNone, kLeft, kRight };

class LaundryCarMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateHome = 0,
    kStateRiding = 1,
    kStateCrashed = 2,
    kStateStopped = 3,
    kStateFinished = 4,
    kStateParkedAtEnd = 5,
  };
  enum LineMode : int32_t { kModeStart = 0, kModeLaneJump = 1, kModeNextLine = 2 };
  static constexpr const char* kSeatBone = "locator_taddoSeat";
  // Where the basket parks once the ride is solved: the end of line P on lane 4.
  static constexpr int32_t kLineLast = 15;
  static constexpr int32_t kLaneLast = 3;
  static constexpr float kSweepRadius = 0.05f;
  // Pad buttons that steer: the triggers and the D-pad's left and right.
  static constexpr int32_t kPadLeftTrigger = 18;
  static constexpr int32_t kPadRightTrigger = 19;
  static constexpr int32_t kPadLeft = 2;
  static constexpr int32_t kPadRight = 3;

  explicit LaundryCarMain(TorvaSceneNode* node);
  ~LaundryCarMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;
  void Update() override;
  void OnAnimationFinished() override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;

  // Puts the basket on the line of that lane; false (nothing changed) when the line is
  // absent there.
  bool StartLine(int32_t line, int32_t lane, int32_t mode);
  // Every "laundry" critter shown again and 100 pieces to collect.
  void ResetLaundry();
  // One frame of dt seconds with the player's steering; Update reads the input.
  void Step(float dt, BasketSteer steer);
  // The steering the active device and the option keys give this frame.
  static BasketSteer ReadSteering();
  // The contact sweep of a move between the two points: what it touches hears of it.
  void SweepFrom(const Vector3& from, const Vector3& to);

  int32_t laundryLeft = 0;
  // Held by link: the counter and the rider may go with the scene before the basket.
  NodeLink hud;
  NodeLink rider;
  int32_t seatBone = -1;
  int32_t line = -1;
  int32_t lane = -1;
  float speed = 0.0f;
  float progress = 0.0f;
  float lineLength = 0.0f;
  Vector3 lineStart;
  Vector3 lineDirection;
  Vector3 previousLaneStart;
  float jumpBlend = 0.0f;
  AssetHandle<AnimationClip> rideClip;
  AssetHandle<AnimationClip> jumpClip;
  AssetHandle<AnimationClip> turnRightClip;
  AssetHandle<AnimationClip> turnLeftClip;
  SoundNode* slideSound = nullptr;
  bool jumping = false;
  bool crashLineSaid = false;
  bool instructionsPending = true;

 private:
  void Board(TorvaSceneNode* riderNode);
  void HeroArrived();
  void Finish();
  void Steer(BasketSteer steer);
  // Places the basket (and its rider) for this frame's progress; returns where it is.
  Vector3 Place(float dt);
  void FocusHeroCamera(const Vector3& at) const;
  void DropSlideSound();
  void DropHud();
  void TellRider(int32_t number, MessageArgument argument = {});
};

// A stopper across a rail: it plays its hit clip and lets the basket through while it
// reels, then idles and stands in the way again.
class BasketStopperMain : public TorvaScript {
 public:
  explicit BasketStopperMain(TorvaSceneNode* node);
  ~BasketStopperMain() override;

  void Activate() override;
  void OnAnimationFinished() override;

  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> hitClip;
};

// The frying-pan stopper.
class BasketStopperPanMain : public BasketStopperMain {
 public:
  explicit BasketStopperPanMain(TorvaSceneNode* node);
};
