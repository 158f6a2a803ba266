#pragma once

// The footstep sounds of one walking character, per ground surface: the motion
// code sets the surface from the collision flags of the floor it stands on, and
// each step plays one of that surface's sounds at random. Main thread only.

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "foundation/AssetCache.h"

class SoundCache;
class SoundNode;
class TorvaSceneNode;
class WaveAsset;

class FootstepSoundSet {
 public:
  // The surface bits of the collision flags.
  static constexpr int32_t kSurfaceMask = 0xf0000;
  // Only code that sets the surface itself (never SetSurface) reaches the piano list.
  static constexpr int32_t kPianoSurface = -1;

  // For each surface, the sounds "<prefix><surface>_01", "_02"... up to the first
  // number missing, from the cache (the sound manager's when null; none at all
  // without either). The cache's missing-asset flag is cleared while probing.
  explicit FootstepSoundSet(std::string_view prefix, SoundCache* cache = nullptr);

  void SetSurface(int32_t collisionFlags) { currentSurface = collisionFlags & kSurfaceMask; }
  // One sound of the current surface, chosen uniformly, spawned once at the node as
  // "Walk sound"; null when the surface has none (there is no fall-back surface).
  SoundNode* PlayStep(TorvaSceneNode* node);

  int32_t currentSurface = 0;
  std::map<int32_t, std::vector<AssetHandle<WaveAsset>>> surfaces;
};
