#pragma once

// What the parts of the basket-case ride share: its names, the message numbers the basket,
// the hero's ride state, the counter and the pause page trade, and the ride's process-wide
// values. Main thread only.

#include <cstdint>

namespace basketcase {

inline constexpr const char* kAreaName = "basketcase";
inline constexpr const char* kSewersLevel = "game:\\levels\\sewers";
inline constexpr const char* kBasketName = "laundrycar";
inline constexpr const char* kRideStateClass = "TaddoLaundryCar";
inline constexpr int32_t kLineCount = 16;
inline constexpr int32_t kLaneCount = 4;
inline constexpr int32_t kLaundryTotal = 100;

// To the basket.
inline constexpr int32_t kBasketBoard = 20;   // argument: the rider's node
inline constexpr int32_t kBasketRiderLeft = 21;
inline constexpr int32_t kBasketReset = 22;
inline constexpr int32_t kBasketStop = 23;
inline constexpr int32_t kBasketAskLaundry = 24;  // argument: a 32-bit integer

// To the hero's ride state.
inline constexpr int32_t kRideHit = 0;  // argument: a HitInfo
inline constexpr int32_t kRideAsk = 20;
inline constexpr int32_t kRideLeave = 21;
inline constexpr int32_t kRideOver = 22;
inline constexpr int32_t kRideTryAgain = 23;
inline constexpr int32_t kRideGiveUp = 24;
inline constexpr int32_t kRideCrashed = 25;
inline constexpr int32_t kRideLaneSwitched = 26;
inline constexpr int32_t kRideNextLine = 27;
inline constexpr int32_t kRideLaundry = 28;
inline constexpr int32_t kRideRestart = 29;

// The values of the ride that outlive its scripts; a zone load of the ride clears them.
struct RideShared {
  // The hero falls or the try-again menu is up: the pause page keeps away.
  bool halted = false;
  // The pause page's line: 0 restart ride, 1 quit ride. Kept between pauses.
  int32_t pauseSelection = 0;
};

RideShared& GetRideShared();

}  // namespace basketcase
