// The saved lines of the bayou's scripts: bytes as a saved block, loaded into each
// class's script on a node of its kind, saved, loaded into a fresh one and saved again;
// the two saves must be the same lines.
#include <cstdint>

#include "SavedLinesSupport.h"

namespace {

// One class a line.
constexpr fuzz::SavedClass kBayouClasses[] = {
    {"BayouLevelMain", "-"},
    {"CrawdadJimmyMain", ""},
    {"GrateExitMain", ""},
    {"TimberGateMain", ""},
    {"FanBoatMain", "FanBoat"},
    {"TheBogWallowRegionMain", "-"},
    {"DrawBridgeMain", ""},
    {"GatePipeMain", ""},
    {"Switch_DrawBridgeMain", ""},
    {"Switch_GateMain", ""},
    {"Switch_TrapMain", ""},
    {"DockTextRegionMain", "-"},
    {"ShrimpSubMain", "ShrimpSub"},
    {"OnionMain", "Onion"},
    {"TrapOnionMain", ""},
    {"CrawdaddyMain", "Crawdaddy"},
    {"CrawdadTrapMain", ""},
    {"DockSubMain", ""},
    {"SausageMakerMain", ""},
    {"SausageGrinderMain", ""},
    {"TheSausageWorksRegionMain", "-"},
    {"BeaverMain", "Beaver"},
    {"MouseMain", "Mouse"},
    {"RaccoonMain", "Raccoon"},
    {"EarthWoodandWaterRegionMain", "-"},
    {"GateBigMain", ""},
    {"Switch_GateBigMain", ""},
    {"ElevatorEWWMain", ""},
    {"Switch_ElevatorEWWMain", ""},
    {"DoorSausageMain", ""},
    {"DoorOuthouseMain", ""},
    {"Switch_DoorOuthouseMain", ""},
    {"BoatgateRegionMain", "BoatgateRegion"},
    {"GateSmallMain", ""},
    {"SwitchBoatMain", ""},
    {"PellardsShipRegionMain", "-"},
    {"Switch_ShipDoorMain", ""},
    {"WindowShipMain", ""},
    {"OnionMain", "Onion"},
    {"TrapOnionMain", ""},
    {"ShrimpSubMain", "ShrimpSub"},
    {"CrawdaddyMain", "Crawdaddy"},
    {"CrawdadTrapMain", ""},
    {"DockSubMain", ""},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  fuzz::CheckClassesSettle(bytes, size, "bayou", kBayouClasses);
  return 0;
}
