/*
 * Holds the ride's one shared state, built on first use.
 */
#include "levels/sewers/throttleup/ThrottleUpRide.h"

namespace throttleup {

RideShared& GetRideShared() {
  static RideShared shared;
  return shared;
}

}  // namespace throttleup
