#include "levels/common/CreateSoundNodeForSound.h"

#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/WaveAsset.h"

SoundNode* CreateSoundNodeForSound(TorvaSceneNode* parent, const AssetHandle<WaveAsset>& sound, uint32_t flags,
                                   bool attach) {
  // An empty name lets the node take the sound's file name, folder and extension left off;
  // without a sound it stays unnamed.
  return CreateSoundNodeForAsset(sound, "", flags, parent, attach);
}
