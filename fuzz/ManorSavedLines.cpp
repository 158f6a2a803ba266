// The saved lines of the manor's scripts: bytes as a saved block, loaded into each class's
// script on a node of its kind, saved, loaded into a fresh one and saved again; the two
// saves must be the same lines.
#include <cstdint>

#include "SavedLinesSupport.h"

namespace {

// One class a line.
constexpr fuzz::SavedClass kManorClasses[] = {
    {"ManorHouseLevelMain", "-"},
    {"CaptainsRoomRegionMain", "-"},
    {"PassageEnterMain", ""},
    {"PassageExitMain", ""},
    {"BoltroidBattleRegionMain", "-"},
    {"TrainSwitchAMain", ""},
    {"TrainSwitchBMain", ""},
    {"TrainSwitchCMain", ""},
    {"Train_AaMain", ""},
    {"Train_AbMain", ""},
    {"EntryHatchMain", ""},
    {"PoodleTargetMain", ""},
    {"FrontPorchRegionMain", "-"},
    {"ChicoryMain", ""},
    {"PhonographMain", ""},
    {"FloorAMain", ""},
    {"FloorCMain", ""},
    {"SwitchBMain", ""},
    {"BellTrophyHungMain", ""},
    {"PullCordMain", ""},
    {"ButlerTumblerRoomMain", ""},
    {"DoorFoyerMain", ""},
    // The eggs' zones.
    {"VexmoEggMain", ""},
    {"EggFireBugMain", "EggFireBug"},
    {"EggImpMain", ""},
    {"PowderKegMain", ""},
    {"CrossBowMain", ""},
    {"DynamiteMain", "Dynamite"},
    {"LeverTNTMain", ""},
    {"PlayroomRegionMain", "-"},
    {"TinToyTerrorRegionMain", "-"},
    {"ChandelierMain", ""},
    {"Switch_bathroomMain", ""},
    {"Switch_diningRoomMain", ""},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  fuzz::CheckClassesSettle(bytes, size, "manorhouse", kManorClasses);
  return 0;
}
