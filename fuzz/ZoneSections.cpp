// A zone's sections through the level manager's readers, in the order a level load
// reads them, on a headless engine with the object framework; then the zone unload.
// Input: text. Up to the first line that is exactly "%%" it is the world's text data
// (Zones, Settings, Locators, Particles, AmbientSounds, Cameras); after it, the zone's
// state entry of the save archive (Objects, Regions, Locators). The readers must not
// count more than the sections hold, and the unload must leave an empty scene with
// no region and nothing left in the zone's name map.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "core/FrameworkInterface.h"
#include "core/GameEngineServices.h"
#include "core/LevelManager.h"
#include "core/ZoneNameMap.h"
#include "foundation/CommandLine.h"
#include "foundation/FileSystem.h"
#include "foundation/TextData.h"
#include "render/device/TorvaRenderer.h"
#include "scene/EngineServices.h"
#include "scene/RegionManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"

namespace {

constexpr size_t kMaxZoneInput = 1 << 16;

struct Zone {
  TorvaEngine* engine = nullptr;
  LevelManager* manager = nullptr;
};

// One engine and one manager for the process, on an empty data folder.
Zone& TheZone() {
  static Zone zone = [] {
    fuzz::UseBundleArena(64);
    GetFileSystem().SetDataRoot(fuzz::ScratchFolder::Path() + "/");
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
    static GameEngineServices services;
    EngineServices::Install(&services);
    TorvaEngine::SetCommandLine(CommandLine(std::string_view{}));
    Zone made;
    made.engine = TorvaEngine::Create("", false);
    if (made.engine == nullptr || made.engine->GetSceneManager() == nullptr ||
        made.engine->GetRegionManager() == nullptr) {
      std::abort();
    }
    CoreServices::GetCameras().CreateCameraManager();
    made.manager = LevelManager::Create();
    return made;
  }();
  return zone;
}

// The names a block may be filed under in the zone's name map.
void CollectNames(const TextData& section, std::vector<std::string>& names) {
  for (const auto& block : section.GetChildren()) {
    names.push_back(block->GetName());
    names.push_back(block->GetString("instancename", ""));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxZoneInput) return 0;
  Zone& zone = TheZone();
  LevelManager& manager = *zone.manager;

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view worldText = input;
  std::string_view stateText;
  for (size_t line = 0; line < input.size();) {
    const size_t end = std::min(input.find('\n', line), input.size());
    if (input.substr(line, end - line) == "%%") {
      worldText = input.substr(0, line);
      stateText = input.substr(std::min(end + 1, input.size()));
      break;
    }
    line = end + 1;
  }
  const std::unique_ptr<TextData> world = TextData::CreateFromText(worldText, "world");
  const std::unique_ptr<TextData> state = TextData::CreateFromText(stateText, "fuzz_fuzz.tdf");

  manager.currentLevel = std::make_unique<CurrentLevel>();
  CurrentLevel& level = *manager.currentLevel;
  level.levelPath = "game:\\levels\\fuzz";
  level.areaName = "fuzz";

  manager.ReadZones(level, *world);
  manager.ReadAreaSettings(level, *world);
  manager.ReadSky(level, level.areaName);
  CoreServices::GetLocators().ReadLocators(*world, nullptr);
  manager.ReadObjects(level, *state, nullptr);
  RegionManager& regions = *zone.engine->GetRegionManager();
  regions.Load(*state);
  manager.ReadParticles(level, *world, nullptr);
  manager.ReadAmbientSounds(level, *world, nullptr);
  manager.ReadCameras(level, level.levelPath, *world);
  CoreServices::GetLocators().LoadLocatorScripts(*state);

  if (level.zoneMap.size() > world->FindSection("Zones")->GetValues().size()) std::abort();
  const size_t objects = state->FindSection("Objects")->GetChildren().size();
  if (level.progress.ClustersRemaining < 0 || static_cast<size_t>(level.progress.ClustersRemaining) > objects) {
    std::abort();
  }

  // What every zone hears once it is read.
  CoreServices::GetFramework().BroadcastCritterMessage(nullptr, 6, MessageArgument());
  CoreServices::GetLocators().BroadcastLocatorMessage(nullptr, 6, MessageArgument());
  regions.BroadcastMessage(nullptr, 6, MessageArgument());

  manager.UnloadLevel();
  if (manager.currentLevel != nullptr || regions.GetRegionCount() != 0) std::abort();
  if (!zone.engine->GetSceneManager()->GetRoot()->GetChildren().empty()) std::abort();
  std::vector<std::string> names;
  CollectNames(*state->FindSection("Objects"), names);
  CollectNames(*state->FindSection("Regions"), names);
  for (const std::string& name : names) {
    if (FindNodeInNameMap(name) != nullptr) std::abort();
  }
  return 0;
}
