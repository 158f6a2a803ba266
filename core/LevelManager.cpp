/*
 * Records level changes as plain fields and carries them out later, so a caller can ask for a
 * change while the level it runs in is still alive. A request sets loadKind, the target and
 * changeRequested; LoadCurrentLevel then branches on loadKind. That field keeps its value after
 * the load, so it also tells how the level in play was reached, which the replay test relies on.
 * One shared instance exists between Create and Destroy.
 */
#include "core/LevelManager.h"

#include "core/CurrentLevelSource.h"
#include "core/FrameworkInterface.h"
#include "core/GameUiInterface.h"
#include "core/LevelFramework.h"
#include "core/TravelInterface.h"
#include "render/device/LoadScreen.h"
#include "scene/RegionManager.h"
#include "scene/TorvaEngine.h"

namespace {

// Sent when a zone finished loading.
constexpr int32_t kMessageLevelZoneLoaded = 6;
// Tags a trolley stop sign's stop as discovered.
constexpr int32_t kMessageTagStop = 20;

LevelManager* g_manager = nullptr;

}  // namespace

// LevelScript and the arrival locators read the loaded level through this.
class LevelManager::LevelSource final : public CurrentLevelSource {
 public:
  // Holds the manager, not a level: each call reads currentLevel afresh, so the source stays valid
  // across loads and gives empty names or false while nothing is loaded.
  explicit LevelSource(const LevelManager& manager) : manager_(manager) {}
  std::string GetLevelPath() const override {
    return manager_.currentLevel != nullptr ? manager_.currentLevel->levelPath : std::string();
  }
  std::string GetZoneName() const override {
    return manager_.currentLevel != nullptr ? manager_.currentLevel->areaName : std::string();
  }
  bool IsShopLevel() const override { return manager_.currentLevel != nullptr && manager_.currentLevel->isShop; }

 private:
  const LevelManager& manager_;
};

LevelManager::LevelManager() : levelSource_(std::make_unique<LevelSource>(*this)) {}

LevelManager::~LevelManager() {
  // Uninstalls the source before the member is freed, but only if it is the installed one; a
  // source set by someone else stays.
  if (&CoreServices::GetCurrentLevel() == levelSource_.get()) CoreServices::SetCurrentLevel(nullptr);
}

LevelManager* LevelManager::Create() {
  if (g_manager == nullptr) {
    g_manager = new LevelManager();
    CoreServices::SetCurrentLevel(g_manager->levelSource_.get());
  }
  return g_manager;
}

LevelManager* LevelManager::Get() { return g_manager; }

void LevelManager::Destroy() {
  if (g_manager == nullptr) return;
  // Unloading comes first, while Get still returns the manager to code that runs during the
  // unload.
  g_manager->UnloadLevel();
  delete g_manager;
  g_manager = nullptr;
}

void LevelManager::RequestLevelChange(const std::string& levelPath, const std::string& zone, bool save,
                                      float gameTime, bool record) {
  if (record) {
    // The sign is tested before the cast: -1, no slot selected, would otherwise become a huge
    // index.
    if (currentSlot >= 0 && static_cast<size_t>(currentSlot) < saveSlots.size()) {
      saveSlots[static_cast<size_t>(currentSlot)].UpdateLevelSummary("", "");
    }
    // The manager is no script: the signs get no sender.
    CoreServices::GetLevelFramework().SendCritterMessageByPrefix("signtrolley", nullptr, kMessageTagStop,
                                                                 MessageArgument());
  }
  // Must be tested before loadKind is overwritten below, since kLoadRequested would make the
  // answer false.
  if (IsChapterReplay()) {
    // A replay never leads elsewhere, and never saves.
    loadKind = kLoadShop;
    nextLevel = kGameFileNames.shopLevel;
    nextArea = kGameFileNames.shopZone;
    changeRequested = true;
    saveOnChange = false;
    return;
  }
  loadKind = kLoadRequested;
  nextLevel = levelPath;
  nextArea = zone;
  nextGameTime = gameTime;
  saveOnChange = save;
  changeRequested = true;
}

void LevelManager::StartChapter(const std::string& levelPath, const std::string& zone, bool replay) {
  newGame = false;
  loadKind = kLoadChapter;
  nextLevel = levelPath;
  nextArea = zone;
  nextGameTime = 0.0f;
  changeRequested = true;
  chapterReplay = replay;
}

void LevelManager::ReturnToShopLevel(std::unique_ptr<LoadScreen> screen) {
  loadKind = kLoadShop;
  nextLevel = kGameFileNames.shopLevel;
  nextArea = kGameFileNames.shopZone;
  changeRequested = true;
  loadScreen = std::move(screen);
}

// Both parts are needed: chapterReplay starts true and other requests leave it alone, so with
// kLoadShop a stale true still gives false.
bool LevelManager::IsChapterReplay() const { return loadKind == kLoadChapter && chapterReplay; }

CurrentLevel* LevelManager::LoadCurrentLevel() {
  switch (loadKind) {
    case kLoadShop:
      OpenInitialDiary("Default Data");
      LoadShopLevel();
      break;
    case kLoadRequested:
      LoadLevel(nextLevel, nextArea, nextGameTime);
      break;
    case kLoadChapter:
      // Chapters start without the stops gathered in earlier play.
      CoreServices::GetTravel().ClearStops();
      OpenInitialDiary("Default Data");
      LoadLevel(nextLevel, nextArea, 0.0f);
      break;
    default:
      break;
  }
  changeRequested = false;
  // Read from the field, so an unknown loadKind returns whatever level was already there.
  return currentLevel.get();
}

CurrentLevel* LevelManager::LoadShopLevel() {
  // Rereads the slots from disk and reselects the current one, even if the level load then fails.
  LoadSaveSlots();
  if (LoadLevel(kGameFileNames.shopLevel, kGameFileNames.shopZone, 0.0f) == nullptr) return nullptr;
  // The load has sent it once; the shop's objects hear it twice.
  CoreServices::GetFramework().BroadcastCritterMessage(nullptr, kMessageLevelZoneLoaded, MessageArgument());
  CoreServices::GetLocators().BroadcastLocatorMessage(nullptr, kMessageLevelZoneLoaded, MessageArgument());
  if (TorvaEngine* engine = TorvaEngine::Instance()) {
    if (RegionManager* regions = engine->GetRegionManager()) {
      regions->BroadcastMessage(nullptr, kMessageLevelZoneLoaded, MessageArgument());
    }
  }
  return currentLevel.get();
}
