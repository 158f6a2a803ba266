// The fan-boat race's saved block and lines: bytes as the "jimmysfanboat" area block of a
// save, read into the race's best times, which must come out as times (finite, not
// negative), format without trouble and survive their own save and reload unchanged; and
// the race's scripts with saved lines, whose saves must settle as the other bayou
// scripts' do.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "SavedLinesSupport.h"
#include "core/ProgressRecords.h"
#include "foundation/TextData.h"
#include "levels/bayou/fanboatrace/FanboatRaceRecords.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "objects/Critter.h"
#include "scene/TorvaScript.h"

namespace {

struct RaceSavedClass {
  const char* className;
  bool critter;  // else a plain node
};

// The shortcut switch's "target" is left out: a target the save cannot hold (a brace, a
// semicolon) is not written, and comes back the next round as an empty one, a trait of
// every script's string variables rather than of the race's.
constexpr RaceSavedClass kRaceClasses[] = {
    {"LeadIndicatorRegionMain", false}, {"gate07_RegionMain", false},     {"RaceEndRegionMain", false},
    {"JimmysFanboatRegionMain", false}, {"GateRaceMain", true},
};

bool IsRaceRecordTime(float value) { return std::isfinite(value) && value >= 0.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  if (const std::unique_ptr<TextData> block = TextData::CreateFromText(text, "jimmysfanboat")) {
    ReadFanboatRaceRecords(*block);
    const FanboatRaceState& race = GetFanboatRaceState();
    const float bestRace = race.bestRace;
    const float bestLap = race.bestLap;
    if (!IsRaceRecordTime(bestRace) || !IsRaceRecordTime(bestLap)) std::abort();
    if (FormatRecordTime(bestRace).size() > 16 || FormatRaceGap(-bestLap).size() > 16) std::abort();
    std::string saved;
    WriteFanboatRaceRecords(saved);
    const std::unique_ptr<TextData> again = TextData::CreateFromText(saved, "jimmysfanboat");
    if (again == nullptr) std::abort();
    ReadFanboatRaceRecords(*again);
    // "%f" keeps six decimals: a time that needs more comes back as its nearest.
    if (std::fabs(race.bestRace - bestRace) > 1e-6f * (1.0f + bestRace) ||
        std::fabs(race.bestLap - bestLap) > 1e-6f * (1.0f + bestLap)) {
      std::abort();
    }
    CoreServices::GetFanboatRaceRecords().Clear();
  }

  for (const RaceSavedClass& entry : kRaceClasses) {
    fuzz::CheckSavedLinesSettle(bytes, size, "jimmysfanboat", [&entry](const TextData& block) {
      TorvaSceneNode* node = entry.critter ? new Critter() : new TorvaSceneNode(TorvaSceneNode::kKindPlain);
      TorvaScript* script = ScriptManager::Instance().CreateScript(entry.className, node);
      if (script == nullptr || script->GetClassName().empty()) std::abort();
      node->AttachScript(script);
      script->LoadVariables(block);
      std::string savedLines = script->SaveVariables();
      fuzz::DeleteNode(node);
      return savedLines;
    });
  }
  ClearFanboatRaceState();
  return 0;
}
