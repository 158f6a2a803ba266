// The hero's saved block: bytes as the block's text, loaded into a new hero, saved,
// loaded into another and saved again; the two saves must be the same lines.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/TextData.h"
#include "player/Taddo.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/ScriptManager.h"

namespace {

std::string LoadAndSave(const TextData& block) {
  auto* hero = new Taddo();
  hero->LoadProperties(block);
  std::string saved = hero->SaveProperties();
  // With his boomerang and what else he made under himself.
  hero->Destroy();
  hero->QueueIfDead();
  ScriptManager::Instance().FlushDeletes();
  NodeTypeRegistry::Instance().FlushPendingDeletes();
  return saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::unique_ptr<TextData> block = TextData::CreateFromText(text, "taddo");
  if (block == nullptr) return 0;
  const std::string first = LoadAndSave(*block);
  const std::unique_ptr<TextData> again = TextData::CreateFromText(first, "taddo");
  if (again == nullptr || LoadAndSave(*again) != first) std::abort();
  return 0;
}
