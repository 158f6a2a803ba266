// A switch's saved lines: bytes as its block's text, loaded into a new switch that then
// hears the zone-loaded message, saved, loaded into another and saved again; the two
// saves must be the same lines.
#include <cstdint>
#include <string>

#include "SavedLinesSupport.h"
#include "objects/Critter.h"
#include "shared/SwitchMain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  fuzz::CheckSavedLinesSettle(bytes, size, "switch", [](const TextData& block) {
    auto* node = new Critter();
    node->SetName("switch");
    auto* script = new BasicWallSwitchMain(node);
    node->AttachScript(script);
    script->LoadVariables(block);
    script->HandleMessage(nullptr, SwitchMain::kMessageZoneLoaded, 0);
    std::string saved = script->SaveVariables();
    fuzz::DeleteNode(node);
    return saved;
  });
  return 0;
}
