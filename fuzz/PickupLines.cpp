// The saved lines of the pickups that save any (dust mote, golden june bug, power icon,
// reward icon): bytes as a zone-state block, loaded into each pickup's script, saved,
// loaded into a fresh one and saved again; the two saves must be the same lines.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/TextData.h"
#include "objects/Critter.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaScript.h"

namespace {

constexpr const char* kClasses[] = {"DustMoteMain", "GoldenJuneBugMain", "PowerIconMain", "RewardPowerIconMain"};

std::string LoadAndSave(const char* className, const TextData& block) {
  auto* node = new Critter();
  TorvaScript* script = ScriptManager::Instance().CreateScript(className, node);
  if (script == nullptr) std::abort();
  node->AttachScript(script);
  script->LoadVariables(block);
  std::string saved = script->SaveVariables();
  node->Destroy();
  node->QueueIfDead();
  ScriptManager::Instance().FlushDeletes();
  NodeTypeRegistry::Instance().FlushPendingDeletes();
  return saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::unique_ptr<TextData> block = TextData::CreateFromText(text, "pickup");
  if (block == nullptr) return 0;
  for (const char* className : kClasses) {
    const std::string first = LoadAndSave(className, *block);
    const std::unique_ptr<TextData> again = TextData::CreateFromText(first, "pickup");
    if (again == nullptr || LoadAndSave(className, *again) != first) std::abort();
  }
  return 0;
}
