#include "levels/common/PlaySoundOnNode.h"

#include <string_view>

#include "scene/SoundManager.h"
#include "scene/WaveAsset.h"

namespace {

// The sound's own name: its cache key without the folder and the extension, the name a
// script asks for it by and hears back when it ends.
std::string_view SoundStem(std::string_view key) {
  const size_t slash = key.find_last_of("/\\:");
  if (slash != std::string_view::npos) key.remove_prefix(slash + 1);
  const size_t dot = key.rfind('.');
  if (dot != std::string_view::npos && dot > 0) key = key.substr(0, dot);
  return key;
}

}  // namespace

void PlaySoundOnNode(TorvaSceneNode* parent, const AssetHandle<WaveAsset>& sound, uint32_t flags, bool attach,
                     float minDistance, float maxDistance) {
  // Without an asset there is nothing to play; the node would only be an empty voice.
  if (!sound) return;
  SpawnOneShotSoundNode(sound, SoundStem(sound->name), flags, parent, attach, minDistance, maxDistance);
}

void PlaySoundFollowingNode(TorvaSceneNode* parent, const AssetHandle<WaveAsset>& sound, uint32_t flags, bool attach,
                            float minDistance, float maxDistance) {
  PlaySoundOnNode(parent, sound, flags | SoundFlags::kPositional, attach, minDistance, maxDistance);
}
