// The saved lines of the carnival's scripts: bytes as a saved block, loaded into each
// class's script on a node of its kind, saved, loaded into a fresh one and saved again;
// the two saves must be the same lines.
#include <cstdint>

#include "SavedLinesSupport.h"

namespace {

// One class a line.
constexpr fuzz::SavedClass kCarnivalClasses[] = {
    {"CarnivalLevelMain", "-"},
    {"GeneratorMain", ""},
    {"LandORidesRegionMain", "-"},
    {"FerrisWheelMain", ""},
    {"DoorServiceMain", ""},
    {"HouseOMirrorsRegionMain", "-"},
    {"BattleDoorsMain", ""},
    {"EvilTaddoMirrorMain", ""},
    {"Switch_GeneratorMain", ""},
    {"MirrorMonsterRegionMain", "-"},
    {"EvilTaddoMain", ""},
    {"FrogHOMMain", ""},
    {"ImpHOMMain", ""},
    {"CrabHOMMain", ""},
    {"CrabJrHOMMain", ""},
    {"MirrorMonsterAMain", "FireBug"},
    {"CircusCannonMain", "CircusCannon"},
    {"TrickLiftMain", ""},
    {"FinalBridgeMain", ""},
    {"BumperBlockMain", ""},
    {"BumperSwitchMain", ""},
    {"BumpercarBumpoffRegionMain", "-"},
    {"DoorExitBumpoffMain", ""},
    {"AreaLoad_insideVexmobotRegionMain", "-"},
    {"VexmoBotHeadMain", ""},
    {"VexmoBotLegsMain", ""},
    {"VexmoBotMidriffMain", ""},
    {"ControlRoomMain", ""},
    {"MidwayRegionMain", "-"},
    {"BowlingBallMain", "BowlingBall"},
    {"HiStrkerWeightMain", "HiStrkerWeight"},
    {"DoorPulleyBucketMain", ""},
    {"HiStrikerMain", ""},
    {"GlassShopBrokenMain", ""},
    {"BreakableWindowMain", ""},
    {"FortuneCoinMain", "FortuneCoin"},
    {"FortuneTellerMain", ""},
    {"FortuneTellerDoorMain", ""},
};

// The midway's gator trap, trailer frogs and wheel of mystery.
constexpr fuzz::SavedClass kMidwayGameClasses[] = {
    {"BubbaTrapRegionMain", "-"},
    {"TrapBubbaGatorMain", ""},
    {"CageBubbaMain", ""},
    {"BubbaGatorDoorsMain", ""},
    {"FiveLeggedChairMain", ""},
    {"TrailerFrogsMain", ""},
    {"TrailerFrogMain", ""},
    {"Switch_TrailerFrogsMain", ""},
    {"SwitchCarnivalMain", ""},
    {"WheelOfMysteryMain", ""},
    {"switch_wheelOfMysteryMain", ""},
    {"WheelOfMysteryDoorsMain", ""},
    {"FrogOfMysteryMain", ""},
    {"ExtraLifeOfMysteryMain", ""},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  fuzz::CheckClassesSettle(bytes, size, "carnival", kCarnivalClasses);
  fuzz::CheckClassesSettle(bytes, size, "carnival", kMidwayGameClasses);
  return 0;
}
