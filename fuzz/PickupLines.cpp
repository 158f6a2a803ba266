// The saved lines of the pickups that save any (dust mote, golden june bug, power icon,
// reward icon): bytes as a zone-state block, loaded into each pickup's script, saved,
// loaded into a fresh one and saved again; the two saves must be the same lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SavedLinesSupport.h"
#include "objects/Critter.h"
#include "scene/TorvaScript.h"

namespace {

constexpr const char* kPickupClasses[] = {"DustMoteMain", "GoldenJuneBugMain", "PowerIconMain", "RewardPowerIconMain"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  for (const char* className : kPickupClasses) {
    fuzz::CheckSavedLinesSettle(bytes, size, "pickup", [className](const TextData& block) {
      auto* node = new Critter();
      TorvaScript* script = ScriptManager::Instance().CreateScript(className, node);
      if (script == nullptr) std::abort();
      node->AttachScript(script);
      script->LoadVariables(block);
      std::string saved = script->SaveVariables();
      fuzz::DeleteNode(node);
      return saved;
    });
  }
  return 0;
}
