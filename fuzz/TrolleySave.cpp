// The saved "[trolleys]" section and the trolley map file through the trolley
// registry, as a level load reads them. Input: text. Up to the first line that is
// exactly "%%" it is the saved game's main entry; after it, "trolleymap.tdf". Every
// stop kept must name a plain level and write back lines that read back to the same
// stops; the map's shown stops and the current index must stay within the map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "foundation/FileSystem.h"
#include "foundation/TextData.h"
#include "shared/TrolleyRegistry.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

void CheckTrolley(bool condition) {
  if (!condition) std::abort();
}

// The map file lives in a scratch data folder of the process's own.
void UseScratchData() {
  static const bool done = [] {
    GetFileSystem().SetDataRoot(fuzz::ScratchFolder::Path() + "/");
    fuzz::ScratchFolder::Write("trolleymap.tdf", nullptr, 0);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  UseScratchData();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find("\n%%\n");
  const std::string_view save = input.substr(0, split);
  const std::string_view map = split == std::string_view::npos ? std::string_view() : input.substr(split + 4);
  fuzz::ScratchFolder::Write("trolleymap.tdf", reinterpret_cast<const uint8_t*>(map.data()), map.size());

  TrolleyRegistry& registry = TrolleyRegistry::Get();
  registry.ClearStops();
  const std::unique_ptr<TextData> saveData = TextData::CreateFromText(save, "saveData");
  registry.LoadSaveSection(*saveData);

  for (const auto& [key, stop] : registry.GetStops()) {
    CheckTrolley(TrolleyRegistry::IsPlainLevelName(stop.level));
    CheckTrolley(TrolleyRegistry::CanSaveText(key) && TrolleyRegistry::CanSaveText(stop.area) &&
          TrolleyRegistry::CanSaveText(stop.trolley));
  }
  std::string written;
  registry.WriteSaveSection(written);
  const size_t count = registry.GetStopCount();

  // What was written reads back to the same stops.
  const std::unique_ptr<TextData> again = TextData::CreateFromText(written, "saveData");
  CheckTrolley(again->IsLoaded());
  registry.LoadSaveSection(*again);
  CheckTrolley(registry.GetStopCount() == count);
  std::string rewritten;
  registry.WriteSaveSection(rewritten);
  CheckTrolley(rewritten == written);

  int32_t current = -2;
  const auto shown = registry.GetShownStops(current);
  CheckTrolley(shown.size() <= registry.GetMapStops().size());
  CheckTrolley(current >= -1 && (current < 0 || static_cast<size_t>(current) < shown.size()));
  registry.ClearStops();
  return 0;
}
