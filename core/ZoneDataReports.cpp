#include "core/ZoneDataReports.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/LevelManager.h"
#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/bundles/AreaLoad.h"
#include "render/world/WorldSettings.h"
#include "scene/RumbleCache.h"
#include "scene/TorvaEngine.h"

namespace {

// The caches that look for loose files in the level's folders, with what each holds.
struct LooseFolder {
  AssetCache* cache;
  const char* folder;
  const char* what;
};
std::vector<LooseFolder> LooseFolders() {
  TorvaEngine* engine = TorvaEngine::Instance();
  if (engine == nullptr) return {};
  return {
      {dynamic_cast<AssetCache*>(engine->GetTextureCache()), "textures", "textures"},
      {dynamic_cast<AssetCache*>(engine->GetModelCache()), "models", "models"},
      {dynamic_cast<AssetCache*>(engine->GetAnimationCache()), "anims", "animations"},
      {dynamic_cast<AssetCache*>(engine->GetSoundManager()), "sounds", "sounds"},
      {dynamic_cast<AssetCache*>(engine->GetParticleEffectCache()), "particles", "particle effects"},
      {engine->GetRumbleCache(), "rumbles", "rumbles"},
  };
}

}  // namespace

std::string DataFilePath(const std::string& gamePath) {
  std::string file = GetFileSystem().ResolvePath(gamePath);
  if (!file.empty()) return file;
  std::string_view rest = gamePath;
  if (rest.substr(0, 5) == "game:") rest.remove_prefix(5);
  while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
  file = GetFileSystem().GetDataRoot() + std::string(rest);
  std::replace(file.begin(), file.end(), '\\', '/');
  return file;
}

ZoneMisses TakeZoneMisses() {
  ZoneMisses misses;
  for (const LooseFolder& loose : LooseFolders()) {
    misses.push_back(loose.cache != nullptr ? loose.cache->GetMisses() : AssetCache::MissCounts());
  }
  return misses;
}

void ReportMissingLooseFolders(const std::string& zone, const std::string& levelPath, const ZoneMisses& before) {
  const std::vector<LooseFolder> folders = LooseFolders();
  for (size_t i = 0; i < folders.size() && i < before.size(); ++i) {
    if (folders[i].cache == nullptr) continue;
    int missed = 0;
    std::string first;
    for (const auto& [name, count] : folders[i].cache->GetMisses()) {
      const auto earlier = before[i].find(name);
      if (earlier != before[i].end() && earlier->second >= count) continue;
      if (missed++ == 0) first = name;
    }
    if (missed == 0) continue;
    const std::string folder = DataFilePath(levelPath + "\\" + folders[i].folder);
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) continue;
    std::fprintf(stderr, "taddo: the zone \"%s\" asked for %d %s that are not there (the first \"%s\"): %s is missing\n",
                 zone.c_str(), missed, folders[i].what, first.c_str(), folder.c_str());
  }
}

void ReportZoneBundles(const std::string& zone, const std::string& levelPath,
                       const std::vector<BundleOutcome>& bundles) {
  const struct {
    const char* file;
    const char* what;
  } expected[] = {{"particles.hot", "particle effects"}, {"rumbles.hot", "rumbles"}, {"textures.hot", "textures"}};
  for (const BundleOutcome& bundle : bundles) {
    const std::string file = DataFilePath(bundle.path);
    if (bundle.found && !bundle.loaded && bundle.kind != kBundleWorld) {
      std::fprintf(stderr, "taddo: the zone \"%s\" loads without %s: it is damaged or unreadable\n", zone.c_str(),
                   file.c_str());
      continue;
    }
    if (bundle.found || !bundle.common) continue;
    const std::string name = GetFileName(bundle.path);
    for (const auto& common : expected) {
      if (ToLower(name) != common.file) continue;
      std::fprintf(stderr, "taddo: the level \"%s\" loads without its common %s: %s is missing\n",
                   GetFileName(levelPath).c_str(), common.what, file.c_str());
    }
  }
}

void ReportZoneWorldData(const std::string& zone, const std::string& levelPath, const TextData& world) {
  const WorldConfigReport& config = GetWorldConfigReport();
  switch (config.state) {
    case WorldConfigReport::State::kRead:
      break;
    case WorldConfigReport::State::kMissing:
      std::fprintf(stderr, "taddo: the zone \"%s\" takes the default configuration: %s is missing\n", zone.c_str(),
                   config.file.c_str());
      break;
    case WorldConfigReport::State::kDamaged:
      std::fprintf(stderr,
                   "taddo: the zone \"%s\" takes the default configuration: %s is damaged (no \"Version = 1;\" "
                   "that reads)\n",
                   zone.c_str(), config.file.c_str());
      break;
    case WorldConfigReport::State::kOutOfRange:
      std::fprintf(stderr,
                   "taddo: the zone \"%s\" takes the default configuration: %s holds a number out of range (%s)\n",
                   zone.c_str(), config.file.c_str(), config.value.c_str());
      break;
  }
  std::string missing;
  for (const char* section : {"Zones", "Settings", "Lights", "Cameras"}) {
    if (world.FindSection(section, true) != nullptr) continue;
    missing += std::string(missing.empty() ? "" : ", ") + "[" + section + "]";
  }
  if (!missing.empty()) {
    std::fprintf(stderr, "taddo: the zone \"%s\" loads without %s: the Index.tdf of %s has no such section\n",
                 zone.c_str(), missing.c_str(), DataFilePath(ZoneWorldFile(levelPath, zone)).c_str());
  }
}

