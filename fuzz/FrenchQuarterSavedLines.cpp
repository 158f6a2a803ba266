// The saved lines of the French Quarter's scripts: bytes as a saved block, loaded into each
// class's script on a node of its kind, saved, loaded into a fresh one and saved again;
// the two saves must be the same lines.
#include <cstdint>

#include "SavedLinesSupport.h"

namespace {

// One class a line: the level's, the courtyard's, main street's, the bakery's, the square's,
// the docks', then the museum's.
constexpr fuzz::SavedClass kFrenchQuarterClasses[] = {
    {"FrenchquarterLevelMain", "-"},
    {"CourtyardRegionMain", "-"},
    {"DoorsCourtyardMain", ""},
    {"DoorsHallwayMain", ""},
    {"TrainingFrogAMain", ""},
    {"TrainingFrogBMain", ""},
    {"TrainingFrogBAltMain", ""},
    {"MainstreetRegionMain", "-"},
    {"ReggieMain", ""},
    {"PrimoMain", ""},
    {"WrenchMain", ""},
    {"RocketMain", ""},
    {"PipeGasMain", ""},
    {"GasPuddleRegionMain", "-"},
    {"GatesRegionMain", "-"},
    {"GateTrapMain", ""},
    {"GateFrogMain", ""},
    {"RewardGateFrogMain", ""},
    {"ReggieWreckageMain", ""},
    {"RewardReggiePrimoMain", ""},
    {"CanGasMain", "CanGas"},
    {"SteamRollerMain", ""},
    {"WallBlockingSquareMain", ""},
    {"BakeryRegionMain", "-"},
    {"InFlourRegionMain", "-"},
    {"BlenderMain", ""},
    {"BlenderWeaponMain", "BlenderWeapon"},
    {"WallSwitchMain", ""},
    {"OvenMain", "Oven"},
    {"GingerDeadManMain", "GingerDeadMan"},
    {"FlourSackMain", "FlourSack"},
    {"DialogueTaddoCarryRegionMain", "-"},
    {"ScaleMain", ""},
    {"DoorStorageRoomMain", "DoorStorageRoom"},
    {"TheSquareRegionMain", "-"},
    {"ClockPlatformMain", "ClockPlatform"},
    {"ClockDoorMain", ""},
    {"DoorMovieTheaterMain", ""},
    {"DoorJazzClubMain", ""},
    {"DialogueMovieRegionMain", "-"},
    {"DialogueHorseRegionMain", "-"},
    {"MoneyMain", "Money"},
    {"HornMain", "Horn"},
    {"BeretMain", "Beret"},
    {"StatueHorseMain", ""},
    {"AppleMain", "Apple"},
    {"SkeletonJazzGuyMain", ""},
    {"MuseumGateMain", ""},
    {"BigPigRegionMain", "-"},
    {"NocymbaldropRegionMain", "-"},
    {"bigPigExitDoorsMain", ""},
    {"RewardBigPigMain", ""},
    {"BigPigMain", ""},
    {"CymbalsMain", "Cymbals"},
    {"SafeHookRopeMain", ""},
    {"SwitchSafeMain", ""},
    // The museum's.
    {"MuseumRegionMain", "-"},
    {"MuseumStartBattleRegionMain", "-"},
    {"MuseumUpperDeckRegionMain", "-"},
    {"SwitchMuseumMain", ""},
    {"DoorDomeMain", ""},
    {"DoorEntranceMain", ""},
    {"TeslaCoilLowerMain", ""},
    {"TeslaCoilUpperMain", ""},
    {"ZapHatMain", "ZapHat"},
    {"WalkWayIntactMain", ""},
    {"WalkwayDebrisMain", ""},
    {"TerradactylMain", ""},
    {"PterybombMain", ""},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  fuzz::CheckClassesSettle(bytes, size, "frenchquarter", kFrenchQuarterClasses);
  return 0;
}
