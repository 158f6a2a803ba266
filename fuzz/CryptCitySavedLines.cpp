// The saved lines of the crypt city's scripts: bytes as a saved block, loaded into each
// class's script on a node of its kind, saved, loaded into a fresh one and saved again;
// the two saves must be the same lines.
#include <cstdint>

#include "SavedLinesSupport.h"

namespace {

// One class a line.
constexpr fuzz::SavedClass kCryptCityClasses[] = {
    {"CryptCityLevelMain", "-"},
    {"ZombieGuidanceCounselorRegionMain", "-"},
    {"DoorExitZGCMain", ""},
    {"GbcmlMain", "Gbcml"},
    {"CryptBakerMain", "CryptBaker"},
    {"CryptBelleMain", "CryptBelle"},
    {"CryptClownMain", "CryptClown"},
    {"CryptFootballMain", "CryptFootball"},
    {"CryptHulaMain", "CryptHula"},
    {"ZombieBakerMain", "ZombieBaker"},
    {"ZombieBelleMain", "ZombieBelle"},
    {"ZombieClownMain", "ZombieClown"},
    {"ZombieFootballMain", "ZombieFootball"},
    {"ZombieHulaGirlMain", "ZombieHulaGirl"},
    {"CryptImpMain", ""},
    {"ZGCImpMain", "ZGCImp"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  fuzz::CheckClassesSettle(bytes, size, "cryptcity", kCryptCityClasses);
  return 0;
}
