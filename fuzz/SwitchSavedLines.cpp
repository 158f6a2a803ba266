// A switch's saved lines: bytes as its block's text, loaded into a new switch that then
// hears the zone-loaded message, saved, loaded into another and saved again; the two
// saves must be the same lines.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/TextData.h"
#include "objects/Critter.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/ScriptManager.h"
#include "shared/SwitchMain.h"

namespace {

std::string LoadAndSave(const TextData& block) {
  auto* node = new Critter();
  node->SetName("switch");
  auto* script = new BasicWallSwitchMain(node);
  node->AttachScript(script);
  script->LoadVariables(block);
  script->HandleMessage(nullptr, SwitchMain::kMessageZoneLoaded, 0);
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
  const std::unique_ptr<TextData> block = TextData::CreateFromText(text, "switch");
  if (block == nullptr) return 0;
  const std::string first = LoadAndSave(*block);
  const std::unique_ptr<TextData> again = TextData::CreateFromText(first, "switch");
  if (again == nullptr || LoadAndSave(*again) != first) std::abort();
  return 0;
}
