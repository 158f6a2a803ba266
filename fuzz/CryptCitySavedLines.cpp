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
    // The gatekeeper jam.
    {"GatekeeperJamRegionMain", "-"},
    {"SkeletonJazzGuyCCMain", ""},
    {"BarMain", ""},
    {"GateHarpMain", ""},
    {"MondoMolePuzzleRegionMain", "-"},
    {"MoleGate_BMain", ""},
    {"MoleTomb_AMain", ""},
    {"GateMoleMain", ""},
    // The mausoleum and the sarcophagus hustle.
    {"GwistlethorpeMausoleumRegionMain", "-"},
    {"BellMain", ""},
    {"BellRingerLeftMain", ""},
    {"DoorExitMain", ""},
    {"LanternMain", ""},
    {"FireFliesMain", "FireFlies"},
    {"NetMain", "Net"},
    {"MirrorUrnMain", ""},
    {"SarcophagusHustleRegionMain", "-"},
    {"CannonMain", "Cannon"},
    {"CannonCartMain", ""},
    {"CryptBlock_AaMain", ""},
    {"SpringMain", "Spring"},
    // The rat race rodeo.
    {"RatRaceRodeoRegionMain", "-"},
    {"RodeoRatMain", ""},
    {"TaddoOnRatMain", ""},
    {"FloorHoleMain", ""},
    {"EntranceRampMain", ""},
    {"ExitRampMain", ""},
    {"MrsGCollapsedMain", ""},
    {"RockChunkMain", ""},
    {"MrsGMain", ""},
};

// Classes whose lines depend on the node's name: the gate that keeps the yard's solved flag
// (any case) and a harp bar.
struct NamedClass {
  const char* className;
  const char* nodeName;
};
constexpr NamedClass kNamedCryptCityClasses[] = {
    {"MoleGate_AMain", "molegate_a"},
    {"MoleGate_AMain", "moleGate_A"},
    {"BarMain", "bar3"},
    {"SwitchCryptMain", "B"},
    {"SwitchCryptMain", "x"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  fuzz::CheckClassesSettle(bytes, size, "cryptcity", kCryptCityClasses);
  for (const NamedClass& entry : kNamedCryptCityClasses) {
    fuzz::CheckSavedLinesSettle(bytes, size, "cryptcity", [&entry](const TextData& block) {
      auto* node = new Critter();
      node->SetName(entry.nodeName);
      TorvaScript* script = ScriptManager::Instance().CreateScript(entry.className, node);
      if (script == nullptr || script->GetClassName().empty()) std::abort();
      node->AttachScript(script);
      script->LoadVariables(block);
      std::string saved = script->SaveVariables();
      fuzz::DeleteNode(node);
      return saved;
    });
  }
  return 0;
}
