#pragma once

// One-shot sounds under a node, for level scripts: the sound node is named after the
// sound (its file name without folder or extension), the name the script hears when it
// ends (with the notify flag).

#include <cstdint>

#include "foundation/AssetCache.h"

class TorvaSceneNode;
class WaveAsset;

// A one-shot sound node for the sound under the parent; the flags, the attach flag and
// the two distances go through unchanged. An empty handle plays nothing.
void PlaySoundOnNode(TorvaSceneNode* parent, const AssetHandle<WaveAsset>& sound, uint32_t flags, bool attach,
                     float minDistance, float maxDistance);
// The same with the positional flag added, so the sound follows its parent.
void PlaySoundFollowingNode(TorvaSceneNode* parent, const AssetHandle<WaveAsset>& sound, uint32_t flags, bool attach,
                            float minDistance, float maxDistance);
