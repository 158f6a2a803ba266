#pragma once

// What the parts of the scare-house ride share: the process-wide values of the ride,
// the message numbers its scripts trade, and the two small faces the ride state asks
// of the ride camera and of a needle bullet (their classes implement them). Main
// thread only.

#include <cstdint>
#include <deque>
#include <string>

#include "foundation/math/Vector3.h"

class GameCam;

namespace scarehouse {

// The area the ride runs in, and its level.
inline constexpr const char* kAreaName = "scarehouse";
inline constexpr const char* kCarnivalLevel = "game:\\levels\\carnival";
inline constexpr const char* kLandORidesArea = "landorides";
inline constexpr const char* kLeaveLocator = "loadFromScareHouse";

// The car ("carride").
inline constexpr const char* kCarName = "carride";
inline constexpr int32_t kCarStart = 20;      // argument: the rider node
inline constexpr int32_t kCarSwitchA = 21;
inline constexpr int32_t kCarSwitchB = 22;
inline constexpr int32_t kCarBump = 23;       // a monster reached the car
inline constexpr int32_t kCarHalt = 24;       // the hero died

// The hero's ride state (TaddoCarRide, his top script while he rides).
inline constexpr int32_t kRideRespawned = 3;
inline constexpr int32_t kRideFailed = 27;
inline constexpr int32_t kRideSucceeded = 28;
inline constexpr int32_t kRideTryAgain = 29;
inline constexpr int32_t kRideQuit = 30;
inline constexpr int32_t kRideSolved = 31;
inline constexpr int32_t kRideFiringOn = 32;
inline constexpr int32_t kRideFiringOff = 33;
inline constexpr int32_t kRideRestart = 34;

// The ride camera's name with the camera manager.
inline constexpr const char* kRideCameraName = "RideCarCamera";

// The values of the ride that outlive its scripts.
struct RideShared {
  // Set while the try-again menu is up; the pause page keeps away then.
  bool tryAgainOpen = false;
  // Kills left before the hero comments on one; 0 when the car starts.
  int32_t voiceCountdown = 0;
  // The pause page's item: 0 restart ride, 1 quit ride. Kept between pauses.
  int32_t pauseSelection = 0;
  // The hero's ride comments, shuffled; refilled only when empty.
  std::deque<std::string> voiceLines;
};

RideShared& GetRideShared();

}  // namespace scarehouse

// What the ride state asks of the ride camera: the crosshair, the heat meter and the
// aim through the crosshair.
class ScareHouseRideCamera {
 public:
  virtual ~ScareHouseRideCamera() = default;
  virtual void CenterCrosshair() = 0;
  // 0..1 of the overheat level.
  virtual void SetHeatLevel(float fraction) = 0;
  virtual void SetOverheated(bool overheated) = 0;
  // Unit world direction through the crosshair.
  virtual Vector3 GetAimDirection() const = 0;
};

// Makes the ride camera (a GameCam that is also a ScareHouseRideCamera); the camera's
// own file installs it. With none installed the ride makes a plain GameCam, which has
// no crosshair and aims along its own facing.
using ScareHouseRideCameraMaker = GameCam* (*)();
void SetScareHouseRideCameraMaker(ScareHouseRideCameraMaker maker);
ScareHouseRideCameraMaker GetScareHouseRideCameraMaker();

// What the ride state asks of a needle bullet's script: its flying speed.
class ScareHouseBullet {
 public:
  virtual ~ScareHouseBullet() = default;
  virtual void SetBulletSpeed(float speed) = 0;
};
