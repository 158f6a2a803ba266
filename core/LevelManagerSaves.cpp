// The level manager's saves: the save list, new and continued games, the
// progress table and writing a save.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/FrameworkInterface.h"
#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "core/TravelInterface.h"
#include "foundation/File.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/Xdf.h"
#include "platform/Directory.h"
#include "platform/FileStream.h"
#include "scene/RegionManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"

namespace {

constexpr const char* kInitialDiary = "game:\\saves\\initialize.diary";

// The game clock as the progress file keeps it: whole seconds, never negative.
int32_t GameClockSeconds() {
  const float seconds = SceneServices::GetGameClock().GetGameTime();
  if (!(seconds > 0.0f)) return 0;
  if (seconds >= 2147483647.0f) return INT32_MAX;
  return static_cast<int32_t>(seconds);
}

// Points the slot at the save being written in `folder`: a save made while a
// change is requested records where play goes on.
void PointSlotAt(const LevelManager& manager, SaveSlot& slot, const std::string& folder) {
  slot.folderPath = folder;
  if (manager.loadKind == kLoadRequested) {
    slot.level = manager.nextLevel;
    slot.area = manager.nextArea;
    slot.gameTime = GameClockSeconds();
  }
}

// Writes the diary and the selected slot's progress file into the folder of
// `name`. Without a selected slot nothing is written. On failure the slot
// keeps describing the save that is still on disk, and the player is told:
// he would otherwise believe the game saved. False only on a failure.
bool WriteSave(LevelManager& manager, std::u16string_view name) {
  if (manager.currentSlot < 0 || size_t(manager.currentSlot) >= manager.saveSlots.size()) return true;
  SaveSlot& slot = manager.saveSlots[size_t(manager.currentSlot)];
  const SaveSlot before = slot;
  std::string folder;
  const bool written =
      manager.saveDiary.WriteToFolder(name, folder, [&](const std::string& path, std::string& progressFile) {
        PointSlotAt(manager, slot, path);
        if (!slot.gameId.empty() && slot.saveNumber < INT32_MAX) ++slot.saveNumber;
        progressFile = MakeXdfEnvelope(slot.BuildProgressText());
        return true;
      });
  if (written) return true;
  slot = before;
  std::string where = SaveDiary::FolderForName(name);
  if (where.empty()) where = SaveDiary::GetSaveRootPath();
  const int error = manager.saveDiary.GetWriteError();
  std::fprintf(stderr, "taddo: the game could not be saved to %s%s%s; the save before it stays\n", where.c_str(),
               error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
  return false;
}

}  // namespace

void LevelManager::ListSaveFolders(std::vector<SaveFolderEntry>& folders) {
  folders.clear();
  const std::string root = SaveDiary::GetSaveRootPath();
  std::vector<platform::DirectoryEntry> entries;
  if (root.empty() || !platform::ListDirectory(root, "*", entries)) return;
  // Equal times fall back to the name, so the order never depends on the disk.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.modifiedTime != b.modifiedTime ? a.modifiedTime > b.modifiedTime : a.name < b.name;
  });
  for (const platform::DirectoryEntry& entry : entries) {
    // A link leads out of the save root: nothing there is a save of ours.
    if (!entry.isFolder || entry.isLink || platform::IsTemporaryName(entry.name)) continue;
    SaveFolderEntry folder;
    folder.path = root + "/" + entry.name;
    folder.name = ToWide(entry.name);
    folder.modifiedTime = static_cast<uint64_t>(std::max<int64_t>(entry.modifiedTime, 0));
    folders.push_back(std::move(folder));
  }
}

void LevelManager::LoadSaveSlots() {
  if (!saveRootTidied) {
    saveRootTidied = true;
    SaveDiary::TidySaveRoot();
  }
  std::vector<SaveFolderEntry> folders;
  ListSaveFolders(folders);
  saveSlots.clear();
  currentSlot = -1;
  int chosen = -1;
  for (const SaveFolderEntry& folder : folders) {
    const std::string path = folder.path + "/" + kGameFileNames.progressFile;
    File file;
    if (!platform::FileExists(path) || !file.OpenRead(path)) continue;
    SaveSlot slot;
    TextData data;
    // A progress file far beyond any save's is damage, never read whole.
    if (file.GetSize() <= kMaxProgressFileBytes && data.LoadFromStream(file, path)) {
      slot.ReadProgressFile(data, folder);
      // A save of one game follows another by its number; folder times can be equal.
      if (slot.gameTime >= 0 && (chosen < 0 || slot.IsLaterThan(saveSlots[size_t(chosen)]))) {
        chosen = static_cast<int>(saveSlots.size());
      }
    }
    saveSlots.push_back(std::move(slot));
  }
  currentSlot = chosen;
}

int LevelManager::AddSaveSlot() {
  saveSlots.emplace_back();
  return static_cast<int>(saveSlots.size()) - 1;
}

int LevelManager::StartNewGame() {
  CoreServices::GetTravel().ClearStops();
  newGame = true;
  if (currentSlot >= 0 && size_t(currentSlot) < saveSlots.size()) saveSlots[size_t(currentSlot)].BeginGame();
  OpenInitialDiary("New Game");
  const std::u16string name = BuildSaveName(kGameFileNames.firstZone);
  // The request goes first so the progress file, written as part of the
  // folder, already records where the new game starts.
  RequestLevelChange(kGameFileNames.firstLevel, kGameFileNames.firstZone, false, 0.0f, false);
  WriteSave(*this, name);
  return 0;
}

bool LevelManager::ContinueSavedGame() {
  if (currentSlot < 0 || size_t(currentSlot) >= saveSlots.size()) return false;
  SaveSlot& slot = saveSlots[size_t(currentSlot)];
  // Damage that the list has shown is never played.
  if (!slot.NamesDataPlace()) return false;
  std::vector<SaveFolderEntry> folders;
  ListSaveFolders(folders);
  // Exact: on this file system two names differing in case are two folders.
  const auto found = std::find_if(folders.begin(), folders.end(),
                                  [&slot](const SaveFolderEntry& entry) { return entry.path == slot.folderPath; });
  if (found == folders.end()) return false;
  std::string folder;
  if (!saveDiary.OpenFromSave(found->name, folder)) return false;
  newGame = false;
  // A save from before games were told apart starts its game's count here.
  if (slot.gameId.empty()) slot.BeginGame();
  RequestLevelChange(slot.level, slot.area, false, static_cast<float>(slot.gameTime), false);
  return true;
}

std::u16string LevelManager::BuildSaveName(const std::string& base) const {
  return FormatSaveName(base, GetSaveNameTime());
}

void LevelManager::OpenInitialDiary(const std::string& name) { saveDiary.OpenFile(ToWide(name), kInitialDiary); }

LevelProgress& LevelManager::FindLevelProgress(const std::string& level) {
  const std::string key = ToLower(GetFileName(level));
  for (LevelProgress& record : levelProgress) {
    if (record.name == key) return record;
  }
  LevelProgress& added = levelProgress.emplace_back();
  added.name = key;
  return added;
}

AreaProgress& LevelManager::FindAreaProgress(const std::string& level, const std::string& area) {
  LevelProgress& record = FindLevelProgress(level);
  const std::string key = ToLower(area);
  for (AreaProgress& progress : record.areas) {
    if (progress.name == key) return progress;
  }
  AreaProgress& added = record.areas.emplace_back();
  added.name = key;
  return added;
}

void LevelManager::StoreAreaProgress() {
  if (!currentLevel || currentLevel->isShop) return;
  AreaProgress& record = FindAreaProgress(GetFileName(currentLevel->levelPath), currentLevel->areaName);
  // The table's record keeps its own (lower-cased) name.
  std::string name = std::move(record.name);
  record = currentLevel->progress;
  record.name = std::move(name);
}

void LevelManager::LoadAreaProgress() {
  if (!currentLevel || currentLevel->isShop) return;
  currentLevel->progress = FindAreaProgress(GetFileName(currentLevel->levelPath), currentLevel->areaName);
}

void LevelManager::ClearLevelProgress() {
  levelProgress.clear();
  // The race records live beside the table, in the same saved block.
  CoreServices::GetFanboatRaceRecords().Clear();
}

void LevelManager::ReadSavedLevels(const TextData& levels) {
  for (const auto& child : levels.GetChildren()) {
    const LevelProgress& record = FindLevelProgress(ToLower(child->GetName()));
    // A copy: reading adds to the table that holds the name.
    const std::string name = record.name;
    ReadAreaProgress(name, *child);
  }
}

bool LevelManager::WriteProgressFile(const std::string& folder) {
  if (folder.empty() || currentSlot < 0 || size_t(currentSlot) >= saveSlots.size()) return false;
  SaveSlot& slot = saveSlots[size_t(currentSlot)];
  const SaveSlot before = slot;
  PointSlotAt(*this, slot, folder);
  if (!WriteXdfFile(folder + "/" + kGameFileNames.progressFile, slot.BuildProgressText())) {
    // The slot keeps describing the save that is still on disk.
    slot = before;
    return false;
  }
  return true;
}

bool LevelManager::SaveProgress() {
  saveOnChange = false;
  StoreAreaProgress();
  if (loadKind != kLoadRequested || !currentLevel) return true;

  std::string saveData = "[taddo]\n{\n";
  CoreServices::GetHero().SaveProperties(saveData);
  saveData += "}\n[Levels]\n{\n";
  for (const LevelProgress& level : levelProgress) {
    if (!IsSavableName(level.name)) continue;
    saveData += "\t[";
    saveData += level.name;
    saveData += "]\n\t{\n";
    level.AppendAreaProgress(saveData);
    saveData += "\t}\n";
  }
  saveData += "}\n";
  TorvaScript* script = currentLevel->levelScript;
  const std::string scriptClass = script != nullptr ? script->GetClassName() : std::string();
  if (IsSavableName(scriptClass)) {
    saveData += "[" + scriptClass + "]\n{\n}\n";
  }
  CoreServices::GetTravel().WriteSaveSection(saveData);
  saveDiary.StoreText(kGameFileNames.saveData, saveData);

  if (script != nullptr && !scriptClass.empty()) {
    saveDiary.StoreText(scriptClass + ".tdf", script->SaveVariables());
  }

  std::string zone;
  CoreServices::GetFramework().WriteObjectsSection(zone);
  if (TorvaEngine* engine = TorvaEngine::Instance()) {
    if (RegionManager* regions = engine->GetRegionManager()) regions->Save(zone);
  }
  CoreServices::GetLocators().WriteLocatorsSection(zone);
  saveDiary.StoreText(GetFileName(currentLevel->levelPath) + "_" + currentLevel->areaName + ".tdf", zone);

  const std::u16string name = BuildSaveName(nextArea);
  return WriteSave(*this, name);
}
