#include "core/ZoneNameMap.h"

#include <map>
#include <string>

#include "core/LevelFramework.h"
#include "foundation/Strings.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaEngine.h"

namespace {

enum class NodeKind { kCritter, kRegion };

std::map<std::string, NodeKind, std::less<>>& NameMap() {
  static std::map<std::string, NodeKind, std::less<>> map;
  return map;
}

}  // namespace

// A name already present keeps its first kind.
void AddCritterToNameMap(std::string_view name) {
  if (!name.empty()) NameMap().emplace(ToLower(name), NodeKind::kCritter);
}

void AddRegionToNameMap(std::string_view name) {
  if (!name.empty()) NameMap().emplace(ToLower(name), NodeKind::kRegion);
}

void ClearNodeNameMap() { NameMap().clear(); }

TorvaSceneNode* FindNodeInNameMap(std::string_view name) {
  const std::string key = ToLower(name);
  const auto it = NameMap().find(key);
  if (it == NameMap().end()) return nullptr;
  if (it->second == NodeKind::kCritter) return CoreServices::GetLevelFramework().FindCritter(key);
  TorvaEngine* engine = TorvaEngine::Instance();
  RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
  return regions != nullptr ? regions->FindRegion(key) : nullptr;
}
