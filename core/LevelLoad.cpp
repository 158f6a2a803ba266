// The level load: a level path and a zone name become a running zone, with the
// load screen drawing between the steps. And the unload that takes it down.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/CutsceneMusic.h"
#include "core/FrameworkInterface.h"
#include "core/GameSummary.h"
#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "core/LevelFramework.h"
#include "core/LevelManager.h"
#include "core/MusicManager.h"
#include "core/TaddoGameOptions.h"
#include "core/TravelInterface.h"
#include "core/ZoneDataReports.h"
#include "core/ZoneNameMap.h"
#include "foundation/AssetCache.h"
#include "foundation/EngineAllocator.h"
#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/bundles/AreaLoad.h"
#include "particles/TorvaParticleManager.h"
#include "render/assets/MaterialCache.h"
#include "render/device/LoadScreen.h"
#include "render/effects/EnvironmentCapture.h"
#include "render/scene/DebugGeometrySet.h"
#include "render/scene/SceneRenderer.h"
#include "scene/AreaLoadServices.h"
#include "scene/AreaLoading.h"
#include "scene/InputManager.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/RootNode.h"
#include "scene/RumbleCache.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/ScriptRef.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr float kFadeSeconds = 1.0f;
constexpr float kMusicFadeSeconds = 0.5f;
constexpr uint32_t kLoadMusicFlags = 0x405;
constexpr uint32_t kEnvironmentMapSize = 256;
constexpr int32_t kMessageZoneLoaded = 6;
constexpr int32_t kMessageZoneStarted = 20;
constexpr int32_t kEventChapterReached = 41;
constexpr int32_t kEventLevelLoaded = 45;
constexpr int32_t kEventShopLoaded = 46;

void Pump(LoadScreen* screen) { AreaLoadServices::Get().PumpLoadScreen(screen); }

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

RegionManager* GetRegions() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetRegionManager() : nullptr;
}

void ReportEvent(int32_t type, int32_t amount) {
  if (std::shared_ptr<AchievementsManager> achievements = AchievementsManager::GetInstance()) {
    achievements->OnGameEvent(type, amount);
  }
}

// Each cache looks for its assets in the level's own folder.
void PointCachesAt(const std::string& levelPath) {
  TorvaEngine* engine = TorvaEngine::Instance();
  if (engine == nullptr) return;
  const struct {
    AssetCache* cache;
    const char* folder;
  } folders[] = {
      {dynamic_cast<AssetCache*>(engine->GetTextureCache()), "/textures/"},
      {dynamic_cast<AssetCache*>(engine->GetModelCache()), "/models/"},
      {dynamic_cast<AssetCache*>(engine->GetAnimationCache()), "/anims/"},
      {dynamic_cast<AssetCache*>(engine->GetSoundManager()), "/sounds/"},
      {dynamic_cast<AssetCache*>(engine->GetParticleEffectCache()), "/particles/"},
      {engine->GetRumbleCache(), "/rumbles/"},
  };
  for (const auto& entry : folders) {
    if (entry.cache != nullptr) entry.cache->SetFolder(levelPath + entry.folder);
  }
}

// The section path level / "taddo" / zone of the damage file; empty when missing.
const TextData& FindSectionPath(const TextData& root, const std::string& a, const std::string& b,
                                const std::string& c) {
  return *root.FindSection(a)->FindSection(b)->FindSection(c);
}

}  // namespace

CurrentLevel* LevelManager::LoadLevel(const std::string& levelPath, const std::string& zone, float gameTime) {
  StopCutsceneMusic();
  GameUiInterface& ui = CoreServices::GetGameUi();
  LevelFramework& objects = CoreServices::GetLevelFramework();
  HeroInterface& heroService = CoreServices::GetHero();

  // The saving screen goes up before the zone being left is taken down, so
  // the save is of that zone.
  if (saveOnChange) {
    std::unique_ptr<LoadScreen> saving(ui.CreateLoadScreen(levelPath, zone, true));
    if (saving != nullptr) saving->RenderFrame(true, kFadeSeconds);
    const bool written = SaveProgress();
    if (saving != nullptr) ui.EndSaving(*saving, written);
    loadScreen = std::move(saving);
  }
  // The save is written: from here to the first frame nothing changes the data folders.
  const SteadyDataStretch steadyData;
  if (loadScreen == nullptr) {
    if (firstLoad) {
      loadScreen.reset(ui.CreateLoadScreen("intro", "intro", false));
      firstLoad = false;
    } else {
      loadScreen.reset(ui.CreateLoadScreen(levelPath, zone, false));
    }
    if (loadScreen != nullptr) loadScreen->RenderFrame(true, kFadeSeconds);
  }
  LoadScreen* screen = loadScreen.get();

  if (SoundManager* sound = SoundManager::Instance()) sound->SetMuted(true, false);
  if (InputManager* input = GetEngineInput()) input->hold = true;
  ui.FreeCreditsText();
  UnloadLevel();
  BeginAllocationEpoch();

  // The furthest chapter the selected save has reached.
  if (currentSlot >= 0 && static_cast<size_t>(currentSlot) < saveSlots.size()) {
    SaveSlot& slot = saveSlots[static_cast<size_t>(currentSlot)];
    const GameSummary& chapters = GameSummary::Get();
    const int zoneIndex = chapters.FindChapterIndex(zone);
    if (zoneIndex > chapters.FindChapterIndex(slot.highestLevel)) {
      slot.highestLevel = zone;
      // Without a chapter list there is nothing to report a share of.
      const int count = chapters.GetChapterCount();
      if (count > 0) {
        float percent = static_cast<float>(zoneIndex - 1) / static_cast<float>(count) * 100.0f;
        if (percent > 0.0f) percent = std::max(percent, 1.0f);
        ReportEvent(kEventChapterReached, static_cast<int32_t>(percent));
      }
    }
  }

  hud = ui.CreateHud();
  objects.SetCameraHudNotify(true);
  if (InputManager* input = GetEngineInput()) input->SetTime(gameTime);

  // Whatever named it (a save, a zone's exit), a level is a folder of the
  // data's levels: a path of its own would load a world from anywhere.
  if (!IsDataLevelPath(levelPath) || !IsZoneName(zone)) {
    std::fprintf(stderr, "taddo: the zone \"%s\" did not load: \"%s\" is no level of the data\n", zone.c_str(),
                 levelPath.c_str());
    return nullptr;
  }
  PointCachesAt(levelPath);
  const bool isShop = ToLower(levelPath) == ToLower(kGameFileNames.shopLevel);
  const bool levelChanged = ToLower(levelPath) != ToLower(lastLevelPath_);
  lastLevelPath_ = levelPath;
  // Assets read from files on disk wait through the flush: the new level takes again those it asks for.
  FlushAssetCaches(levelChanged, true);

  loadScreenMusic = CreateSoundNode("game:\\music/load_screen_edit.wav", kLoadMusicFlags, nullptr, false);
  if (loadScreenMusic != nullptr) loadScreenMusic->SetVolume(GetGameOptions().musicVolume);

  const ZoneMisses missesBefore = TakeZoneMisses();
  std::vector<BundleOutcome> bundles;
  const std::unique_ptr<TextData> world = LoadAreaWithLoadScreen(levelPath, zone, screen, levelChanged, &bundles);
  if (world == nullptr) {
    // The level loop ends here; the player would see only the load screen go.
    const std::string name = ZoneWorldFile(levelPath, zone);
    std::string file = GetFileSystem().ResolvePath(name);
    if (file.empty()) file = name;
    std::error_code error;
    std::fprintf(stderr, "taddo: the zone \"%s\" did not load: %s %s\n", zone.c_str(), file.c_str(),
                 std::filesystem::is_regular_file(file, error) ? "is damaged or unreadable" : "is missing");
    return nullptr;
  }

  // Said only of a zone that loads: a zone that does not is said as such alone.
  ReportZoneBundles(zone, levelPath, bundles);
  ReportZoneWorldData(zone, levelPath, *world);

  const std::string levelName = FileNamePart(levelPath);
  // One read of the damage file serves the critters' table, the whammy list and the
  // level script's defaults.
  const std::shared_ptr<const TextData> damage = TextData::ReadShared("game:\\damage.tdf");
  CoreServices::GetFramework().LoadDamageTable(levelName, damage->IsLoaded() ? *damage : TextData::GetNotFound());
  Pump(screen);

  currentLevel = std::make_unique<CurrentLevel>();
  CurrentLevel& level = *currentLevel;
  level.levelPath = levelPath;
  level.areaName = zone;
  level.isShop = isShop;
  level.progress.ClustersRemaining = 0;
  level.progress.JugsRemaining = 0;
  level.progress.PagesRemaining = 0;
  level.progress.WhammysRemaining = 0;

  TorvaParticleManager* particles = TorvaParticleManager::Get();
  // Effects made during the load wait in the start queue.
  if (particles != nullptr) particles->SetStarted(false);

  ReadZones(level, *world);
  ReadAreaSettings(level, *world);
  ReadSky(level, zone);
  CoreServices::GetLocators().ReadLocators(*world, screen);

  const std::unique_ptr<TextData> zoneState = TextData::CreateEmpty();
  const std::string zoneStateName = levelName + "_" + zone + ".tdf";
  if (!saveDiary.ReadTextData(zoneStateName, *zoneState)) {
    // Its objects, regions and locator states come from there: what was read still loads.
    std::fprintf(stderr,
                 "taddo: the zone \"%s\" starts without its objects: the save diary \"%s\" holds no readable %s\n",
                 zone.c_str(), ToNarrow(saveDiary.GetName()).c_str(), zoneStateName.c_str());
  }
  ReadObjects(level, *zoneState, screen);
  if (RegionManager* regions = GetRegions()) regions->Load(*zoneState);
  ReadParticles(level, *world, screen);
  ReadAmbientSounds(level, *world, screen);
  ReadCameras(level, levelPath, *world);
  CoreServices::GetLocators().LoadLocatorScripts(*zoneState);

  objects.AddDebugCamera();

  // The level's own main script, else its region main; on the root's stack, so the scene
  // runs its update, messages and timers as it does every node's top script.
  SceneManager* scene = TorvaEngine::Instance() != nullptr ? TorvaEngine::Instance()->GetSceneManager() : nullptr;
  TorvaSceneNode* root = scene != nullptr ? scene->GetRoot() : nullptr;
  ScriptManager& scripts = ScriptManager::Instance();
  const std::string levelMain = levelName + "LevelMain";
  TorvaScript* levelScript =
      scripts.CreateScript(scripts.IsClassRegistered(levelMain) ? levelMain : levelName + "RegionMain", root);
  if (levelScript != nullptr && root != nullptr) BindLevelScript(*levelScript, *root);
  level.levelScript = levelScript;

  level.ReadLevelWhammys(damage.get());

  const std::unique_ptr<TextData> saveData = TextData::CreateEmpty();
  const bool saveFound = saveDiary.ReadTextData(kGameFileNames.saveData, *saveData);
  TorvaSceneNode* hero = CreateHero(level, *saveData);
  CoreServices::GetTravel().ClearStops();
  Pump(screen);

  if (saveFound) {
    ReadSavedLevels(*saveData->FindSection("Levels"));
    CoreServices::GetTravel().LoadSaveSection(*saveData);
  } else if (levelScript != nullptr) {
    levelScript->LoadVariables(damage != nullptr ? FindSectionPath(*damage, levelName, "taddo", zone)
                                                 : TextData::GetNotFound());
  }

  // The objects just read counted what is left; the table knows what was found.
  Pump(screen);
  const AreaProgress counted = level.progress;
  LoadAreaProgress();
  level.progress.ClustersRemaining = counted.ClustersRemaining;
  level.progress.JugsRemaining = counted.JugsRemaining;
  level.progress.PagesRemaining = counted.PagesRemaining;
  level.progress.WhammysRemaining = counted.WhammysRemaining;
  level.progress.JuneBugsRemaining = counted.JuneBugsRemaining;
  level.progress.HeartsRemaining = counted.HeartsRemaining;
  Pump(screen);

  if (levelScript != nullptr) {
    const std::unique_ptr<TextData> variables = TextData::CreateEmpty();
    if (saveDiary.ReadTextData(levelScript->GetClassName() + ".tdf", *variables)) levelScript->LoadVariables(*variables);
  }

  HeroFields& heroFields = heroService.GetFields();
  heroFields.vehicle = heroFields.targetVehicle;

  // Where the hero enters: his target locator, a chapter start, the first one.
  LocatorPlace entry;
  const bool entryFound = heroService.FindTargetLocator(entry) || objects.FindChapterStartLocator(entry) ||
                          objects.LocatorAt(0, entry);
  Vector3 entryPosition = level.heroStartPosition;
  Quaternion entryRotation = level.heroStartRotation;
  if (!entryFound && !level.heroStartFound && saveData->FindSection("taddo", true) == nullptr) {
    std::fprintf(stderr,
                 "taddo: the zone \"%s\" has no start locator and no hero object: the hero starts at the origin\n",
                 zone.c_str());
  }
  if (entryFound) {
    entryPosition = entry.location;
    entryRotation = Quaternion::FromDirection(entry.k);
    if (hero != nullptr) {
      hero->SetWorldPosition(entry.location);
      hero->SetRotation(entryRotation);
    }
  }

  objects.RemoveCamera("TADDOCAM");
  heroService.CreateHeroCamera(entryPosition, entryRotation);
  objects.SetCurrentCamera("TADDOCAM", 0.0f);
  objects.SetDefaultCamera("TADDOCAM");

  if (levelScript != nullptr) levelScript->OnEnter(hero);
  Pump(screen);

  ScriptRef zoneScript;
  if (RegionManager* regions = GetRegions()) {
    TorvaSceneNode* region = regions->FindRegion(zone);
    if (region == nullptr) region = regions->CreateRegion(zone, zone, nullptr);
    TorvaScript* script = region != nullptr ? region->GetScript() : nullptr;
    if (script != nullptr && script != levelScript) {
      zoneScript = ScriptRef(script);
      script->OnEnter(hero);
    }
  }
  Pump(screen);

  if (MaterialCache* materials = GetMaterialCache()) {
    materials->SetDefaultEnvironmentMap(CaptureEnvironmentMap(kEnvironmentMapSize, Vector3{0.0f, 1000.0f, 0.0f}));
  }
  Pump(screen);
  ReadEnvironmentMaps(*world);
  Pump(screen);
  if (particles != nullptr) particles->StartPendingEffects();
  Pump(screen);

  CoreServices::GetFramework().BroadcastCritterMessage(nullptr, kMessageZoneLoaded, MessageArgument());
  Pump(screen);
  CoreServices::GetLocators().BroadcastLocatorMessage(nullptr, kMessageZoneLoaded, MessageArgument());
  if (RegionManager* regions = GetRegions()) regions->BroadcastMessage(nullptr, kMessageZoneLoaded, MessageArgument());
  if (TorvaScript* script = entryFound ? entry.script.Get() : nullptr) script->Activate();
  Pump(screen);

  currentIsShop = isShop;
  if (hud != nullptr) hud->CreateWidgets();
  if (InputManager* input = GetEngineInput()) input->RestartClock();

  // The fade-out owns the screen from here.
  if (LoadScreen* fading = loadScreen.release()) fading->RenderFrame(false, kFadeSeconds);

  if (loadScreenMusic != nullptr) loadScreenMusic->Stop(kMusicFadeSeconds);
  if (SoundManager* sound = SoundManager::Instance()) sound->SetMuted(false, false);
  const TaddoGameOptions& options = GetGameOptions();
  SetSoundVolume(options.soundVolume);
  SetMusicVolume(options.musicVolume);
  if (InputManager* input = GetEngineInput()) input->SetRumbleEnabled(options.vibrate != 0);

  // The level script may have gone with a script it ran; the ScriptRef knows.
  const ScriptRef levelRef(level.levelScript);
  if (TorvaScript* script = levelRef.Get()) {
    TorvaScript::Deliver(*script, nullptr, kMessageZoneStarted, MessageArgument());
  }
  if (TorvaScript* script = zoneScript.Get(); script != nullptr && script != levelRef.Get()) {
    TorvaScript::Deliver(*script, nullptr, kMessageZoneStarted, MessageArgument());
  }

  ReportMissingLooseFolders(zone, levelPath, missesBefore);
  PurgeCarriedAssets();
  ReportEvent(isShop ? kEventShopLoaded : kEventLevelLoaded, 0);
  return currentLevel.get();
}

void LevelManager::BindLevelScript(TorvaScript& script, TorvaSceneNode& root) {
  script.SetNode(&root);
  // A node whose last script goes is destroyed: the root keeps a plain one underneath.
  if (root.GetScript() == nullptr) root.AttachScriptByName("noscript");
  root.AttachScript(&script);
}

void LevelManager::UnloadLevel() {
  if (currentLevel != nullptr) {
    if (MusicManager* music = MusicManager::Get()) music->StopAll();
    TorvaSceneNode* hero = CoreServices::GetHero().GetHeroNode();
    if (RegionManager* regions = GetRegions()) {
      TorvaSceneNode* region = regions->FindRegion(currentLevel->areaName);
      if (TorvaScript* script = region != nullptr ? region->GetScript() : nullptr) script->OnExit(hero);
    }
    if (currentLevel->levelScript != nullptr) currentLevel->levelScript->OnExit(hero);
    currentLevel.reset();
  }

  TorvaEngine* engine = TorvaEngine::Instance();
  CoreServices::GetLocators().ClearLocators();
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->DestroyAllEffects();
  CoreServices::GetFramework().ClearCritters();
  if (engine != nullptr) {
    if (auto* shapes = dynamic_cast<DebugGeometrySet*>(engine->GetDebugGeometry())) shapes->RemoveAll();
  }
  if (RegionManager* regions = GetRegions()) regions->Clear();
  ClearNodeNameMap();
  CoreServices::GetTravel().ClearSwingHookTargets();
  CoreServices::GetLevelFramework().ClearCameras();
  if (engine != nullptr) {
    if (SceneManager* scene = engine->GetSceneManager()) scene->Reset();
    engine->SetActiveCamera(nullptr);
  }
  // The scene owned the load-screen music.
  loadScreenMusic = nullptr;
  hud.reset();
  ClearEnvironmentMaps();
  if (MaterialCache* materials = GetMaterialCache()) materials->SetDefaultEnvironmentMap(TextureHandle());
  // Far-cull distances belong to the zone whose scripts set them: the next starts without.
  GetSceneFarCull() = SceneFarCull();
}
