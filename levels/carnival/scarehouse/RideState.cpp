/*
 * Holds the ride's shared values in one static, built on the first call.
 */
#include "levels/carnival/scarehouse/RideState.h"

namespace scarehouse {

RideShared& GetRideShared() {
  static RideShared shared;
  return shared;
}

}  // namespace scarehouse
