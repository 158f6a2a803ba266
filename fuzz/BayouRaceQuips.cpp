// Jimmy's race taunts: bytes as the damage file, read into the racing opponent's three
// line lists, which must hold exactly the values of their names in "bayou" /
// "jimmysfanboat" / "quips"; then taunts are taken for each leader, which must each start
// a cooldown of 5 to 15 s and keep every list's size.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "SavedLinesSupport.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "levels/bayou/fanboatrace/RacingOpponent.h"
#include "levels/bayou/fanboatrace/RacingOpponentMain.h"

namespace {

size_t CountQuipValues(const TextData* damage, std::string_view name) {
  const TextData* level = damage != nullptr ? damage->FindSection("bayou", true) : nullptr;
  const TextData* zone = level != nullptr ? level->FindSection("jimmysfanboat", true) : nullptr;
  const TextData* quips = zone != nullptr ? zone->FindSection("quips", true) : nullptr;
  if (quips == nullptr) return 0;
  size_t count = 0;
  for (const TextDataValue* value : quips->GetValues()) {
    if (ToLower(value->GetName()) == name) ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::unique_ptr<TextData> damage = TextData::CreateFromText(text, "damage");
  auto* node = new RacingOpponent();
  auto* opponent = new RacingOpponentMain(node);
  node->AttachScript(opponent);
  opponent->LoadQuips(damage.get());
  const size_t winning = CountQuipValues(damage.get(), "jimmywinning");
  const size_t losing = CountQuipValues(damage.get(), "jimmylosing");
  const size_t taddo = CountQuipValues(damage.get(), "taddowinning");
  if (opponent->jimmyWinningLines.size() != winning || opponent->jimmyLosingLines.size() != losing ||
      opponent->taddoWinningLines.size() != taddo) {
    std::abort();
  }
  opponent->SetState(RacingOpponentMain::kStateRacing);
  FanboatRaceState& race = GetFanboatRaceState();
  for (int round = 0; round < 6; ++round) {
    race.leader = 1 + round % 2;
    race.gap = 0.5f;
    opponent->quipCooldown = 0.0f;
    opponent->Advance(0.0f, 0.0f);
    if (opponent->quipCooldown < 5.0f || opponent->quipCooldown >= 15.0f) std::abort();
    if (opponent->jimmyWinningLines.size() != winning || opponent->jimmyLosingLines.size() != losing ||
        opponent->taddoWinningLines.size() != taddo) {
      std::abort();
    }
  }
  fuzz::DeleteNode(node);
  ClearFanboatRaceState();
  return 0;
}
