#pragma once

// What the parts of the throttle-up ride share: its names, message numbers and the ride's
// process-wide values. Main thread only.

#include <cstdint>

namespace throttleup {

inline constexpr const char* kAreaName = "throttleup";
inline constexpr const char* kSewersLevel = "game:\\levels\\sewers";
inline constexpr const char* kPlaneName = "throttleupairplane";
inline constexpr const char* kRocketLabArea = "rocketLab";
inline constexpr const char* kLeaveLocator = "loadFromThrottleUp";

// To the plane.
inline constexpr int32_t kPlaneRestart = 21;
inline constexpr int32_t kPlaneTryAgain = 22;
inline constexpr int32_t kPlaneGiveUp = 23;

// The values of the ride that outlive its scripts; the plane's zone load clears them.
struct RideShared {
  // The plane crashed and the try-again menu is up or about to be: the pause page keeps away.
  bool planeCrashed = false;
  // The pause page's line: 0 restart, 1 quit. Kept between pauses.
  int32_t pauseSelection = 0;
};

RideShared& GetRideShared();

}  // namespace throttleup
