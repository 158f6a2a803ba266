/*
 * Holds the ride's one set of shared values, made on first use.
 */
#include "levels/sewers/basketcase/BasketCaseRide.h"

namespace basketcase {

RideShared& GetRideShared() {
  static RideShared shared;
  return shared;
}

}  // namespace basketcase
