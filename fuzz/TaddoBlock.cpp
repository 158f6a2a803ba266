// The hero's saved block: bytes as the block's text, loaded into a new hero, saved,
// loaded into another and saved again; the two saves must be the same lines.
#include <cstdint>
#include <string>

#include "SavedLinesSupport.h"
#include "player/Taddo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  fuzz::CheckSavedLinesSettle(bytes, size, "taddo", [](const TextData& block) {
    auto* hero = new Taddo();
    hero->LoadProperties(block);
    std::string saved = hero->SaveProperties();
    // With his boomerang and what else he made under himself.
    fuzz::DeleteNode(hero);
    return saved;
  });
  return 0;
}
