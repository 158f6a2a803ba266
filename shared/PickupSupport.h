#pragma once

// What the pickups share: who may collect them, the loaded area's counters,
// their sounds and their one-shot effects. Main thread only.

#include <cstdint>
#include <string_view>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "world/AnimationClip.h"

class Taddo;
class TorvaSceneNode;
struct AreaProgress;

// The hero when the node is him or the critter his Vehicle names and his health is
// above 0; null otherwise (no hero, another node, a dead hero).
Taddo* FindCollectingHero(TorvaSceneNode* other);

// The loaded area's counters; null while no level is loaded.
AreaProgress* CurrentAreaProgress();

// The game clock's step of this frame.
float PickupFrameStep();

// Plays a pickup's cue once at the node (unpositioned without one).
void PlayPickupSound(std::string_view name, uint32_t flags, TorvaSceneNode* at);

// Sounds a pickup asks for, in order, for whoever must know which cue played (the
// sound itself may be missing). Null stops listening.
using PickupSoundObserver = void (*)(std::string_view name, void* userData);
void SetPickupSoundObserver(PickupSoundObserver observer, void* userData);

// A started effect in the zone (0: the scene root) at the point, removed when done.
void SpawnPickupEffect(std::string_view effect, const Vector3& at, int32_t zone);

// A clip that may be missing, without a report; null when missing or without a cache.
AssetHandle<AnimationClip> FindPickupClip(std::string_view name);
// Loops the clip on a model node; nothing when either is missing.
void LoopPickupClip(TorvaSceneNode* node, std::string_view name);

float VectorLength(const Vector3& v);
