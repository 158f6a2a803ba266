#pragma once

// What the parts of the scare-house ride share: the process-wide values of the ride and
// the message numbers its car and the hero's ride state trade. Main thread only.

#include <cstdint>
#include <deque>
#include <string>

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

// The hero's kill comments, numbered 2 to 6.
inline constexpr const char* kVoiceLineFormat = "taddo_cd_rss_%02d";

// The values of the ride that outlive its scripts.
struct RideShared {
  // Set while the try-again menu is up; the pause page keeps away then.
  bool tryAgainOpen = false;
  // Kills left before the hero comments on one; 0 when the car starts.
  int32_t voiceCountdown = 0;
  // The pause page's item: 0 restart ride, 1 quit ride. Kept between pauses.
  int32_t pauseSelection = 0;
  // The hero's kill comments, lines of kVoiceLineFormat shuffled; the car refills the
  // list only when it is empty, the monsters take from it.
  std::deque<std::string> voiceLines;
};

RideShared& GetRideShared();

}  // namespace scarehouse
