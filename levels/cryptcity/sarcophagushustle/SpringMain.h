#pragma once

// The sarcophagus hustle's spring and the hero's ride on it. Picked up, the spring carries
// the hero: he bounces, each bounce launched toward where he faced, higher while jump is
// held on landing (a fifth of the top height a bounce), dying down without it. He steps off
// with the pick-up button on the ground; a death or a bottomless fall drops the spring,
// and he picks it up again once he is back. While he rides, the hero camera keeps the
// highest point of the last two seconds, so it does not bob with every bounce.

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "foundation/AssetCache.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "render/models/ModelCache.h"
#include "world/AnimationClip.h"

class Taddo;

class Spring : public CarriedObject {};

class SpringMain : public CarriedObjectMain {
 public:
  static constexpr int32_t kUsageBounces = 5;
  static constexpr int32_t kMessageRespawned = 3;
  static constexpr int32_t kMessageBounced = 25;
  static constexpr int32_t kMessageHeroArrived = 15;

  explicit SpringMain(TorvaSceneNode* node);
  ~SpringMain() override;

  // The carried object's handling first, then the ride's.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  int32_t bounces = 0;
  bool pickUpAgain = false;
  // Saved as "ridden": a game saved while he rides it has him back on it when he arrives.
  bool ridden = false;
};

class TaddoSpring : public CritterMain {
 public:
  enum Ride : int32_t { kIdle = 0, kGetOn = 1, kLaunch = 2, kAir = 3, kLand = 4, kLastLand = 5, kNone = 7 };
  static constexpr float kHeightStepShare = 0.2f;
  static constexpr float kFallSteps = 2.5f;
  static constexpr float kAirSpeedShare = 0.7f;
  static constexpr float kCameraBlend = 0.5f;
  static constexpr float kVerticalStiffness = 2.0f;
  static constexpr float kTurnStiffness = 8.0f;
  static constexpr float kDefaultVerticalStiffness = 8.0f;
  static constexpr float kDefaultTurnStiffness = 128.0f;
  static constexpr float kSampleSeconds = 2.0f;
  static constexpr int kJumpButton = 12;
  static constexpr int kPickupButton = 15;
  static constexpr int kLeftTrigger = 18;
  static constexpr int kRightTrigger = 19;
  static constexpr uint32_t kKillSurface = 0x400;

  explicit TaddoSpring(TorvaSceneNode* node);
  ~TaddoSpring() override;

  void Update() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  bool AcceptScript(const std::string& className) override;
  void OnSoundFinished(const std::string& name) override;
  void Kill() override;

  void SetRide(int32_t ride, bool force);
  // The hero's top speed and upward speed for a bounce of the height; nothing without a
  // gravity above 0.
  void Launch(float h);
  // The next height after a landing with jump held, and without.
  float RaisedHeight() const;
  float LoweredHeight() const;
  // The forward speed in the air for a facing at the angle's cosine to the launch.
  static float AirSpeed(float speed, float facingDotLaunch);

  Taddo* GetHero() const;

  AssetHandle<AnimationClip> getClip;
  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> jumpStartClip;
  AssetHandle<AnimationClip> jumpFloatClip;
  AssetHandle<AnimationClip> landClip;
  AssetHandle<AnimationClip> lastLandClip;
  AssetHandle<AnimationClip> damageClip;
  AssetHandle<AnimationClip> tumbleClip;
  ModelHandle savedModel;
  float savedHeight = 0.0f;
  std::string savedIdle;
  int32_t ride = kNone;
  float height = 0.0f;
  float heightStep = 0.0f;
  Vector3 launchDirection;
  std::deque<std::pair<float, float>> samples;
  bool noWhammy = false;
  bool gotOff = false;
};
