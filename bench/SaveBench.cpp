// A whole game save (progress table, zone entry, archive and progress file
// into a new folder, the previous folder removed) against SaveArchive::Save of
// the same entries: the save should cost little beyond writing its archive.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/FrameworkInterface.h"
#include "core/LevelManager.h"
#include "core/SaveDiary.h"
#include "core/SaveSlot.h"
#include "foundation/SaveArchive.h"
#include "foundation/Strings.h"

namespace {

// A zone shaped like the game's: many small object sections.
class ZoneObjects : public FrameworkInterface {
 public:
  void WriteObjectsSection(std::string& text) override {
    text += "[Objects]\n{\n";
    for (int object = 0; object < 60; ++object) {
      text += FormatString("\t[crate%03d]\n\t{\n\t\tClass = Crate;\n\t\tPos = %d.5 1.25 %d.75;\n\t\tAlive = 1;\n\t}\n",
                           object, object * 7, object * 3);
    }
    text += "}\n";
  }
};

// The zone above installed as the framework for one benchmark, the game's own put back after
// it: benches that load levels later in the same run make their objects through it.
struct ZoneFramework {
  ZoneFramework() : previous(&CoreServices::GetFramework()) { CoreServices::SetFramework(&zone); }
  ~ZoneFramework() { CoreServices::SetFramework(previous); }
  ZoneFramework(const ZoneFramework&) = delete;
  ZoneFramework& operator=(const ZoneFramework&) = delete;
  ZoneObjects zone;
  FrameworkInterface* previous;
};

// A scratch save root removed at the end.
struct ScratchRoot {
  ScratchRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torva-save-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

// A game well under way: 8 levels of 5 areas, 32 zone entries from earlier saves.
void FillGame(LevelManager& manager) {
  for (int level = 0; level < 8; ++level) {
    for (int area = 0; area < 5; ++area) {
      AreaProgress& record = manager.FindAreaProgress(FormatString("level%d", level), FormatString("area%d", area));
      record.PagesFound = level + area;
      record.ClustersRemaining = 40 - area;
    }
  }
  ZoneObjects zone;
  for (int entry = 0; entry < 32; ++entry) {
    std::string text;
    zone.WriteObjectsSection(text);
    manager.saveDiary.StoreText(FormatString("level%d_area%d.tdf", entry / 5, entry % 5), text);
  }
  manager.currentLevel = std::make_unique<CurrentLevel>();
  manager.currentLevel->levelPath = "game:\\levels\\level3";
  manager.currentLevel->areaName = "area2";
  manager.loadKind = kLoadRequested;
  manager.nextLevel = "game:\\levels\\level3";
  manager.nextArea = "area2";
  manager.currentSlot = manager.AddSaveSlot();
  manager.saveSlots[0].highestLevel = "area2";
}

void GameSave(benchmark::State& state) {
  ScratchRoot root;
  SaveDiary::SetSaveRootOverride(root.path);
  int64_t now = 1492787710;
  SetSaveNameClock([&now] { return now; });
  ZoneFramework framework;
  LevelManager* manager = LevelManager::Create();
  FillGame(*manager);
  for (auto _ : state) {
    ++now;  // every save gets a folder of its own, as in play
    manager->SaveProgress();
  }
  LevelManager::Destroy();
  SetSaveNameClock({});
  SaveDiary::SetSaveRootOverride({});
}
BENCHMARK(GameSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void ArchiveSaveOfTheSameEntries(benchmark::State& state) {
  ScratchRoot root;
  SaveDiary::SetSaveRootOverride(root.path);
  SetSaveNameClock([] { return int64_t(1492787710); });
  ZoneFramework framework;
  LevelManager* manager = LevelManager::Create();
  FillGame(*manager);
  manager->SaveProgress();  // the entries a save stores, and their texts
  // The save's "saveData.tdf", built as the save builds it (no hero, no stops).
  std::string saveData = "[taddo]\n{\n}\n[Levels]\n{\n";
  for (const LevelProgress& level : manager->levelProgress) {
    saveData += "\t[" + level.name + "]\n\t{\n" + level.WriteAreaProgress() + "\t}\n";
  }
  saveData += "}\n[trolleys]\n{\n}\n";
  SaveArchive archive;
  std::vector<uint8_t> image;
  manager->saveDiary.SaveToMemory(image);
  archive.LoadFromMemory(image.data(), image.size());
  const std::string folder = root.path + "/archive";
  std::filesystem::create_directories(folder);
  std::string zoneText;
  framework.zone.WriteObjectsSection(zoneText);
  for (auto _ : state) {
    // The two entries a save builds fresh each time, then the archive.
    archive.StoreText("level3_area2.tdf", zoneText);
    archive.StoreText("saveData.tdf", saveData);
    benchmark::DoNotOptimize(archive.Save(folder + "/save.diary"));
  }
  LevelManager::Destroy();
  SetSaveNameClock({});
  SaveDiary::SetSaveRootOverride({});
}
BENCHMARK(ArchiveSaveOfTheSameEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
