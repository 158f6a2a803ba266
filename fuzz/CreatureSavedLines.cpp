// The saved lines of the creatures that save their own variables: bytes as a zone-state
// block, loaded into each creature's script, saved, loaded into a fresh one and saved
// again; the two saves must be the same lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SavedLinesSupport.h"
#include "objects/Critter.h"
#include "scene/TorvaScript.h"

namespace {

// One class a line.
constexpr const char* kClasses[] = {
    "PitFrogMain", "RoachMain", "BrackishCrabMain", "BrackishCrabJrMain", "BubbaGatorMain",
    "KillerDilloMain", "ImpMain", "FireBugMain",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  for (const char* className : kClasses) {
    fuzz::CheckSavedLinesSettle(bytes, size, "creature", [className](const TextData& block) {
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
