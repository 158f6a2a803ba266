/*
 * Probes the cache once, at construction, for the numbered step sounds of each surface, then plays
 * a random one from the list of whichever surface is current at each step.
 */
#include "player/FootstepSoundSet.h"

#include <string>

#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "scene/SoundCache.h"
#include "scene/SoundManager.h"
#include "scene/WaveAsset.h"

namespace {

struct Surface {
  const char* name;
  int32_t key;
};

// In probe order.
constexpr Surface kSurfaces[] = {
    {"step01", 0x10000}, {"step02", 0x20000}, {"step05", 0x30000},   {"step07", 0x40000},
    {"step03", 0x50000}, {"step06", 0x60000}, {"steppiano", FootstepSoundSet::kPianoSurface},
};

// Asset names are two digits; a surface list never gets near the end of them.
constexpr int kMaxNumber = 99;

}  // namespace

FootstepSoundSet::FootstepSoundSet(std::string_view prefix, SoundCache* cache) {
  if (cache == nullptr) cache = SoundManager::Instance();
  if (cache == nullptr) return;
  // A probe run normally ends on a name that is not there, so reporting is silenced and the
  // caller's setting put back afterwards.
  const bool report = cache->reportMissing;
  cache->reportMissing = false;
  const std::string base(prefix);
  for (const Surface& surface : kSurfaces) {
    std::vector<AssetHandle<WaveAsset>> sounds;
    for (int number = 1; number <= kMaxNumber; ++number) {
      AssetHandle<WaveAsset> sound = cache->Get(FormatString("%s%s_%02i", base.c_str(), surface.name, number));
      if (!sound) break;
      sounds.push_back(sound);
    }
    // A surface without sounds gets no entry, so PlayStep stays silent on it.
    if (!sounds.empty()) surfaces[surface.key] = std::move(sounds);
  }
  cache->reportMissing = report;
}

SoundNode* FootstepSoundSet::PlayStep(TorvaSceneNode* node) {
  const auto found = surfaces.find(currentSurface);
  if (found == surfaces.end() || found->second.empty()) return nullptr;
  const std::vector<AssetHandle<WaveAsset>>& sounds = found->second;
  // The empty case returned above, so the remainder is defined: with 3 sounds, 7 picks index 1.
  const AssetHandle<WaveAsset>& sound = sounds[NextRandom() % sounds.size()];
  return SpawnOneShotSoundNode(sound, "Walk sound", 0, node, true, 0.0f, 0.0f);
}
