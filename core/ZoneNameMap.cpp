#include "core/ZoneNameMap.h"

#include <map>
#include <string>

#include "core/LevelFramework.h"
#include "foundation/Strings.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaEngine.h"

namespace {

// Lower-cased level name to the lower-cased name the critter registry files it by.
std::map<std::string, std::string, std::less<>>& CritterNames() {
  static std::map<std::string, std::string, std::less<>> map;
  return map;
}

}  // namespace

// A name already present keeps its first critter.
void AddCritterToNameMap(std::string_view instanceName, std::string_view registeredName) {
  if (registeredName.empty()) return;
  const std::string registered = ToLower(registeredName);
  if (!instanceName.empty()) CritterNames().emplace(ToLower(instanceName), registered);
  CritterNames().emplace(registered, registered);
}

void ClearNodeNameMap() { CritterNames().clear(); }

TorvaSceneNode* FindNodeInNameMap(std::string_view name) {
  const auto it = CritterNames().find(ToLower(name));
  if (it != CritterNames().end()) {
    if (TorvaSceneNode* critter = CoreServices::GetLevelFramework().FindCritter(it->second)) return critter;
  }
  TorvaEngine* engine = TorvaEngine::Instance();
  RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
  return regions != nullptr ? regions->FindRegionIgnoringCase(name) : nullptr;
}
