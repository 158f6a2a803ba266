#include "levels/common/PlaySoundOnNode.h"

#include "scene/SoundManager.h"
#include "scene/WaveAsset.h"

void PlaySoundOnNode(TorvaSceneNode* parent, const AssetHandle<WaveAsset>& sound, uint32_t flags, bool attach,
                     float minDistance, float maxDistance) {
  // Without an asset there is nothing to play; the node would only be an empty voice.
  if (!sound) return;
  SpawnOneShotSoundNode(sound, sound->name, flags, parent, attach, minDistance, maxDistance);
}

void PlaySoundFollowingNode(TorvaSceneNode* parent, const AssetHandle<WaveAsset>& sound, uint32_t flags, bool attach,
                            float minDistance, float maxDistance) {
  PlaySoundOnNode(parent, sound, flags | SoundFlags::kPositional, attach, minDistance, maxDistance);
}
