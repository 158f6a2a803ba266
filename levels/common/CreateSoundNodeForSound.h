#pragma once

// A sound node for a sound the caller already holds, kept by the caller (a run loop, a
// crowd): made under the parent and named after the sound, so a script hears its name
// when it ends.

#include <cstdint>

#include "foundation/AssetCache.h"

class SoundNode;
class TorvaSceneNode;
class WaveAsset;

// The node under the parent, named after the sound's file name (empty for an empty
// handle); the flags and the attach flag go through unchanged, and flag 4 starts it.
SoundNode* CreateSoundNodeForSound(TorvaSceneNode* parent, const AssetHandle<WaveAsset>& sound, uint32_t flags,
                                   bool attach);
