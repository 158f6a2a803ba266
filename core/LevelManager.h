#pragma once

// The one object that knows which level and zone are loaded, which are to be
// loaded next, and which save slot and save archive are in use. Scripts ask it
// for a change; the frame loop sees changeRequested and returns; the main loop
// then calls LoadCurrentLevel. Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/ProgressRecords.h"
#include "core/SaveDiary.h"
#include "core/SaveSlot.h"

class HUDUIBase;
class LoadScreen;
class SoundNode;
class TextData;
class TorvaSceneNode;
class TorvaScript;
struct SaveFolderEntry;

// The game's fixed file and level names.
struct GameFileNames {
  const char* saveData;
  const char* progressFile;
  const char* shopLevel;
  const char* shopZone;
  const char* firstLevel;
  const char* firstZone;
};
inline constexpr GameFileNames kGameFileNames{
    "saveData.tdf", "progress.tdf", "game:\\levels\\zumboshop", "zumboshop", "game:\\levels\\frenchQuarter",
    "courtyard"};

// The file that holds a zone's world, which a zone cannot load without:
// "<level>\Area_<zone>\world.hot".
inline std::string ZoneWorldFile(const std::string& levelPath, const std::string& zone) {
  return levelPath + "\\Area_" + zone + "\\world.hot";
}

// What the next load is.
enum LevelLoadKind : int32_t {
  kLoadShop = 0,
  kLoadRequested = 1,
  kLoadChapter = 2,
};

class LevelManager {
 public:
  // Create makes the manager once and installs it as the current-level source;
  // Destroy unloads the level and removes both. Get is null outside the two.
  static LevelManager* Create();
  static LevelManager* Get();
  static void Destroy();

  LevelManager();
  ~LevelManager();
  LevelManager(const LevelManager&) = delete;
  LevelManager& operator=(const LevelManager&) = delete;

  // Requests. The last request before LoadCurrentLevel wins.
  void RequestLevelChange(const std::string& levelPath, const std::string& zone, bool save, float gameTime,
                          bool record);
  void StartChapter(const std::string& levelPath, const std::string& zone, bool replay);
  // Takes the given screen (may be null); a screen attached before is deleted.
  void ReturnToShopLevel(std::unique_ptr<LoadScreen> screen);
  bool IsChapterReplay() const;

  // Carries out the pending load; the loaded level or null when it failed.
  CurrentLevel* LoadCurrentLevel();
  CurrentLevel* LoadShopLevel();

  // The load and unload sequence (core/LevelLoad.cpp).
  CurrentLevel* LoadLevel(const std::string& levelPath, const std::string& zone, float gameTime);
  void UnloadLevel();
  // Puts the level script on the root's script stack, over a plain script that keeps the
  // root when the level script goes, so the scene updates it like any top script.
  static void BindLevelScript(TorvaScript& script, TorvaSceneNode& root);

  // Zone section readers (core/ZoneReaders.cpp). A missing section makes nothing;
  // the screen (may be null) is pumped between blocks.
  void ReadZones(CurrentLevel& level, const TextData& world);
  void ReadAreaSettings(CurrentLevel& level, const TextData& world);
  void ReadSky(CurrentLevel& level, const std::string& zone);
  void ReadObjects(CurrentLevel& level, const TextData& zoneState, LoadScreen* screen);
  void ReadParticles(CurrentLevel& level, const TextData& world, LoadScreen* screen);
  void ReadAmbientSounds(CurrentLevel& level, const TextData& world, LoadScreen* screen);
  void ReadCameras(CurrentLevel& level, const std::string& levelPath, const TextData& world);

  // The hero from the saved [taddo] section, or at the level's start with the
  // chapter's powers on a chapter replay (core/HeroCreation.cpp). Null when the
  // framework makes none.
  TorvaSceneNode* CreateHero(CurrentLevel& level, const TextData& saveData);

  // Saves, slots and progress (core/LevelManagerSaves.cpp)
  int AddSaveSlot();
  // The save name for the UTC time of the save-name clock (core/SaveSlot.h).
  std::u16string BuildSaveName(const std::string& base) const;
  void ClearLevelProgress();
  bool ContinueSavedGame();
  AreaProgress& FindAreaProgress(const std::string& level, const std::string& area);
  LevelProgress& FindLevelProgress(const std::string& level);
  void LoadAreaProgress();
  void LoadSaveSlots();
  void OpenInitialDiary(const std::string& name);
  void ReadSavedLevels(const TextData& levels);
  // False when a save was due and could not be written (said in one line on the
  // standard error); the save before it stays.
  bool SaveProgress();
  int StartNewGame();
  void StoreAreaProgress();
  // False when nothing was written (no slot, no folder, or a failed write).
  bool WriteProgressFile(const std::string& folder);
  // Sub-folders of the save root, newest first; a save being built (a
  // temporary) is none.
  static void ListSaveFolders(std::vector<SaveFolderEntry>& folders);
  // End of the saves block.

  // Fields, in this order.
  std::unique_ptr<HUDUIBase> hud;
  std::unique_ptr<CurrentLevel> currentLevel;
  std::string nextLevel;
  std::string nextArea;
  float nextGameTime = 0.0f;
  int32_t loadKind = kLoadShop;
  bool chapterReplay = true;
  int32_t currentSlot = -1;
  std::vector<SaveSlot> saveSlots;
  SaveDiary saveDiary;
  // The save list's first read clears the save root of what a killed save
  // left (SaveDiary::TidySaveRoot).
  bool saveRootTidied = false;
  bool changeRequested = false;
  bool saveOnChange = false;
  bool currentIsShop = false;
  bool newGame = false;
  std::unique_ptr<LoadScreen> loadScreen;
  // A deque: references to records stay valid while others are added.
  std::deque<LevelProgress> levelProgress;
  bool firstLoad = true;
  SoundNode* loadScreenMusic = nullptr;

 private:
  class LevelSource;
  std::unique_ptr<LevelSource> levelSource_;
  // A load of another path (case ignored) is a level change. The manager's, not
  // the process's: a new manager's first load must read the level's common
  // bundles, which went with the last manager's engine.
  std::string lastLevelPath_;
};
