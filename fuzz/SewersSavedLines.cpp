// The saved lines of the sewers' scripts: bytes as a saved block, loaded into each class's
// script on a node of its kind, saved, loaded into a fresh one and saved again; the two
// saves must be the same lines.
#include <cstdint>

#include "SavedLinesSupport.h"

namespace {

// One class a line: the level's, the basket-case ride's, the throttle-up ride's, then the
// trials' (main tunnel, chutes, propeller room, rocket lab), then the arena's nail box and bridges.
constexpr fuzz::SavedClass kSewersClasses[] = {
    {"SewersLevelMain", "-"},
    {"LaundryCarMain", ""},
    {"BasketStopperPanMain", ""},
    {"TaddoLaundryCar", ""},
    {"ThrottleUpAirplaneMain", "Airplane"},
    {"ThrottleUpObstacleMain", ""},
    {"IrisCityMain", ""},
    {"ThrottleUpAirplaneExitArea", ""},
    {"AreaLoad_RocketLabTURegionMain", "-"},
    {"AreaLoad_WrathOfJaniceTURegionMain", "-"},
    {"MainTunnelRegionMain", "-"},
    {"DoorRockBlockMain", ""},
    {"ReverseElevatorMain", ""},
    {"WheelPlatformAMain", ""},
    {"SwitchBoxGateMain", ""},
    {"DoorRockBlockHintRegionMain", "-"},
    {"Switch_ArmorDilloChuteMain", ""},
    {"Switch_SwitchBoxGateMain", ""},
    {"ArmorDilloChuteMain", ""},
    {"ChuteKillerDilloMain", ""},
    {"PropellerMain", ""},
    {"Switch_ShimmerAMain", ""},
    {"Switch_PropellerMain", ""},
    {"ElevatorPropellorRoomMain", ""},
    {"FlamePipesMain", ""},
    {"GasCanisterMain", "GasCanister"},
    {"LiftMain", ""},
    {"ShortcutHatchMain", ""},
    {"Airplane_RocketLabMain", "Airplane"},
    {"NailBoxMain", ""},
    {"ArenaMainBridgeMain", ""},
    {"BridgeMainTunnelMain", ""},
    {"BridgeStealthRoomMain", ""},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  fuzz::CheckClassesSettle(bytes, size, "sewers", kSewersClasses);
  return 0;
}
