#include "levels/carnival/scarehouse/RideState.h"

namespace scarehouse {

RideShared& GetRideShared() {
  static RideShared shared;
  return shared;
}

namespace {

ScareHouseRideCameraMaker& RideCameraMakerSlot() {
  static ScareHouseRideCameraMaker maker = nullptr;
  return maker;
}

}  // namespace

}  // namespace scarehouse

void SetScareHouseRideCameraMaker(ScareHouseRideCameraMaker maker) { scarehouse::RideCameraMakerSlot() = maker; }

ScareHouseRideCameraMaker GetScareHouseRideCameraMaker() { return scarehouse::RideCameraMakerSlot(); }
