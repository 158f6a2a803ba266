#pragma once

// The land of rides' cannons, A to E. Using one hides the hero inside it and shows it on
// its launch camera; a second later it fires him from the muzzle of its barrel bone along
// the barrel's line for two seconds, without collision, then sets him down on its
// destination camera short of the destination locator, from where he skids onto it and
// the hero camera takes over behind him. For a cannon node named N the zone provides
// "camera_<N>Launch", "camera_<N>Dest" and "locator_<N>Dest"; a missing one is skipped.

#include <cstdint>
#include <string>

#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"

class Taddo;

class RidesCannonMain : public CritterMain {
 public:
  enum State : int32_t { kReady = 0, kLoaded = 1, kFlying = 2, kSkidding = 3 };
  static constexpr int32_t kTimerShot = 0;
  static constexpr int32_t kTimerLanding = 1;
  static constexpr int32_t kTimerEnd = 2;
  static constexpr float kLoadSeconds = 1.0f;
  static constexpr float kFlightSeconds = 2.0f;
  // Units per second along the barrel; the rise is a share of that per unit forward.
  static constexpr float kFlightSpeed = 5.0f;
  static constexpr float kFlightRise = 0.25f;
  // How far in front of the barrel bone he leaves it.
  static constexpr float kMuzzleDistance = 1.5f;
  // He is set down this much below the locator so that the skid keeps him on the ground.
  static constexpr float kLandingDrop = 0.08f;

  explicit RidesCannonMain(TorvaSceneNode* node);
  ~RidesCannonMain() override;

  bool IsActivatable() override { return true; }
  // Only a ready cannon takes him in.
  void Activate() override;
  // The flight and the skid.
  void Update() override;
  // The shot, the landing and the end.
  void OnTimer(int32_t id) override;

  // The camera and locator names of this cannon.
  std::string LaunchCameraName() const;
  std::string DestCameraName() const;
  std::string DestLocatorName() const;

  // Units per second of the skid, falling by one each second.
  float skidSpeed = 0.0f;

 private:
  void Shoot();
  void Land();
  void End();
  static Taddo* FindHero();
  // The hero's local rotation applied to +z.
  static Vector3 HeroForward(const Taddo& hero);
};

class CannonAMain : public RidesCannonMain {
 public:
  using RidesCannonMain::RidesCannonMain;
};
class CannonBMain : public RidesCannonMain {
 public:
  using RidesCannonMain::RidesCannonMain;
};
class CannonCMain : public RidesCannonMain {
 public:
  using RidesCannonMain::RidesCannonMain;
};
class CannonDMain : public RidesCannonMain {
 public:
  using RidesCannonMain::RidesCannonMain;
};
class CannonEMain : public RidesCannonMain {
 public:
  using RidesCannonMain::RidesCannonMain;
};
