// A save folder → the save list → continuing it → the progress table and the
// zone entry read back → saved again → what was saved reads back the same.
// Input: a little-endian u32 n, then n bytes of "progress.tdf", then the
// bytes of "save.diary".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/LevelManager.h"
#include "core/SaveDiary.h"
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"

namespace {

LevelManager& Manager() {
  static LevelManager* manager = [] {
    SaveDiary::SetSaveRootOverride(fuzz::ScratchFolder::Path() + "/saves");
    SetSaveNameClock([] { return int64_t(1492787710); });
    return LevelManager::Create();
  }();
  return *manager;
}

void Reset(LevelManager& manager) {
  manager.saveSlots.clear();
  manager.currentSlot = -1;
  manager.levelProgress.clear();
  manager.currentLevel.reset();
  manager.loadKind = kLoadShop;
  manager.changeRequested = false;
  manager.saveDiary.OpenFile(u"", "");
}

// Continues the chosen save and reads its progress table and zone entry.
bool ContinueAndRead(LevelManager& manager) {
  manager.LoadSaveSlots();
  if (manager.currentSlot < 0 || !manager.ContinueSavedGame()) return false;
  TextData saveData;
  if (manager.saveDiary.ReadTextData("saveData.tdf", saveData)) {
    if (const TextData* levels = saveData.FindSection("Levels", true)) manager.ReadSavedLevels(*levels);
  }
  TextData zone;
  if (manager.saveDiary.ReadTextData(GetFileName(manager.nextLevel) + "_" + manager.nextArea + ".tdf", zone)) {
    for (const char* section : {"Objects", "Regions", "Locators"}) {
      if (const TextData* found = zone.FindSection(section, true)) (void)found->GetChildren().size();
    }
  }
  return true;
}

bool SameCounters(const AreaProgress& a, const AreaProgress& b) {
  return a.ClustersFound == b.ClustersFound && a.ClustersRemaining == b.ClustersRemaining &&
         a.JugsMax == b.JugsMax && a.JugsRemaining == b.JugsRemaining && a.WhammysFound == b.WhammysFound &&
         a.WhammysRemaining == b.WhammysRemaining && a.PagesFound == b.PagesFound &&
         a.PagesRemaining == b.PagesRemaining && a.JuneBugsFound == b.JuneBugsFound &&
         a.JuneBugsRemaining == b.JuneBugsRemaining && a.HeartsFound == b.HeartsFound &&
         a.HeartsRemaining == b.HeartsRemaining;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LevelManager& manager = Manager();
  Reset(manager);
  const std::string root = SaveDiary::GetSaveRootPath();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);

  size_t progressSize = 0;
  if (size >= 4) {
    progressSize = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
    progressSize = std::min(progressSize, size - 4);
  }
  const uint8_t* progress = size >= 4 ? data + 4 : data;
  fuzz::ScratchFolder::Write("saves/slot/progress.tdf", progress, progressSize);
  const size_t diaryStart = size >= 4 ? 4 + progressSize : size;
  fuzz::ScratchFolder::Write("saves/slot/save.diary", data + diaryStart, size - diaryStart);

  if (!ContinueAndRead(manager)) return 0;

  // Play resumes where the save says, and saves again.
  const SaveSlot resumed = manager.saveSlots[size_t(manager.currentSlot)];
  manager.currentLevel = std::make_unique<CurrentLevel>();
  manager.currentLevel->levelPath = manager.nextLevel;
  manager.currentLevel->areaName = manager.nextArea;
  manager.SaveProgress();
  const std::vector<LevelProgress> saved(manager.levelProgress.begin(), manager.levelProgress.end());
  const std::string folder = SaveDiary::FolderForName(manager.BuildSaveName(manager.nextArea));
  if (folder.empty() || manager.saveSlots[size_t(manager.currentSlot)].folderPath != folder) return 0;

  Reset(manager);
  if (!ContinueAndRead(manager)) std::abort();  // a save just written must continue
  const SaveSlot& again = manager.saveSlots[size_t(manager.currentSlot)];
  if (again.folderPath != folder || again.seenCutscenes.size() > resumed.seenCutscenes.size()) std::abort();
  if (IsSavableName(resumed.highestLevel) && again.highestLevel != resumed.highestLevel) std::abort();
  for (const LevelProgress& level : saved) {
    if (!IsSavableName(level.name)) continue;
    const LevelProgress& read = manager.FindLevelProgress(level.name);
    for (const AreaProgress& area : level.areas) {
      if (!IsSavableName(area.name) || area.name == "jimmysfanboat") continue;
      const AreaProgress& back = manager.FindAreaProgress(level.name, area.name);
      if (!SameCounters(area, back) || back.JuneBugsCollected != back.JuneBugsFound) std::abort();
    }
    (void)read;
  }
  return 0;
}
