/*
 * Keeps the registry of lights and turns it into shader constants. A registered light enters a map
 * of all lights and the object or world family its flags name, where fixed point and spot lights
 * are keyed by x so that a search can stop early. The choosing functions fill sets of four slots,
 * and some remember the result in an indexed cache that registering, moving and removing lights
 * invalidate. SetLightConstants uploads one set, UploadActiveLights the numbered registry. One
 * lock guards maps, cache and world lights, and the per-thread scopes hold it across several
 * choices.
 */
#include "render/lights/LightLists.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "foundation/WriterFirstSharedMutex.h"
#include "foundation/math/Color.h"
#include "foundation/math/Frustum.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "platform/GpuDevice.h"
#include "render/assets/BitmapFont.h"
#include "render/lights/LightNode.h"
#include "render/device/RenderContext.h"
#include "render/device/RendererUtilities.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace {

using LightMap = std::multimap<float, LightNode*>;  // equal keys keep insertion order

// A remembered choice, named by its index in the cache. Entries are marked invalid but never
// erased singly, so an index keeps its meaning until ResetLightLists empties the cache. The light
// pointers are borrowed, so a light that leaves the lists must invalidate the entries that hold
// it.
struct WorldCacheEntry {
  Vector3 position;
  float radius = 0.0f;
  LightNode* lights[kMaxLight] = {};
  std::uint32_t ambient = 0;  // 0xAARRGGBB
  std::uint8_t valid = 0;
  std::uint8_t hasLights = 0;
};

// A pair of families: index 0 objects, 1 world.
struct LightFamily {
  // Sorted holds fixed point and spot lights by the x of their registered position. The others
  // share key 0 in unsorted, so they are visited in the order they were put in.
  LightMap sorted;
  LightMap unsorted;
};

struct LightState {
  // No function holding it calls one that takes it again. Choices that fill no cache entry
  // only read, and take it shared: models prepared on several workers choose at once.
  WriterFirstSharedMutex lock;
  // A registered light stands here once and once more in each family its flags name, so one that
  // lights both world and objects is in three maps. The maps don't own their lights; the forced
  // light is the exception, as ClearDebugLight deletes it.
  LightMap all;
  LightFamily families[2];
  std::unordered_set<const LightNode*> registered;
  std::vector<WorldCacheEntry> cache;
  std::vector<LightNode*> worldLights;
  LightNode* forcedLight = nullptr;
};

// Made on the first call, so a light registered while other statics are still being constructed
// finds the lists ready.
LightState& State() {
  static LightState state;
  return state;
}

LightFamily& Family(LightState& state, bool world) { return state.families[world ? 1 : 0]; }

// How many LightChoiceScopes this thread holds: the lock is held shared while it is not 0.
thread_local int tlChoiceScopes = 0;
// How many LightCacheScopes this thread holds: the lock is held exclusively while it is not 0.
thread_local int tlCacheScopes = 0;

// Takes the lock shared unless this thread's choice scope already holds it.
std::shared_lock<WriterFirstSharedMutex> ShareUnlessScoped(LightState& state) {
  // The deferred lock owns nothing, so its destructor releases nothing and the scope keeps its
  // hold. Locking again here could block this thread behind a writer that is itself waiting for
  // the scope to end.
  if (tlChoiceScopes > 0 || tlCacheScopes > 0) {
    return std::shared_lock<WriterFirstSharedMutex>(state.lock, std::defer_lock);
  }
  return std::shared_lock<WriterFirstSharedMutex>(state.lock);
}

// These two switches may be flipped on one thread while another reads them. The debug mode and
// drawer below are plain variables and have no such protection.
std::atomic<bool> gLightingEnabled{true};
std::atomic<bool> gRealTimeShadowsEnabled{true};
int gLightDebugMode = -1;
LightDebugDrawer* gLightDebugDrawer = nullptr;

ShadowLightList& ShadowLights() {
  static ShadowLightList lights;
  return lights;
}

std::array<LightSource, kMaxTotalLights>& GlobalLightArray() {
  static std::array<LightSource, kMaxTotalLights> lights{};
  return lights;
}

// Per thread: a worker's choice never overwrites the record another thread's draw reads.
std::vector<LightNode*>& ChosenLights() {
  thread_local std::vector<LightNode*> chosen;
  return chosen;
}

bool IsPointOrSpot(const LightNode* light) {
  return light->type == LightDefinition::kTypePoint || light->type == LightDefinition::kTypeSpot;
}

// Moving lights and lights without a place stay out of the x order because BestFour scores them 0:
// the sweep stops on the x gap, which says nothing about their score and could pass them over.
bool IsSorted(const LightNode* light) { return light->dynamicRangeFactor == 0.0f && IsPointOrSpot(light); }

// Built from the registered position, not the node's current one, so the key still matches the map
// entry after the node itself has moved. Changing the registered position or the moving factor of
// a listed light changes this result without moving its entry.
float SortKey(const LightNode* light) { return IsSorted(light) ? light->GetRegisteredPosition().x : 0.0f; }

// A factor of 0 marks a fixed light and leaves the range alone; otherwise it scales it, so range
// 10 with factor 0.5 reaches 5.
float Reach(const LightNode* light) {
  return light->dynamicRangeFactor != 0.0f ? light->range * light->dynamicRangeFactor : light->range;
}

bool IsHiddenOrDead(const LightNode* light) {
  return !light->IsAlive() || !light->IsShown();
}

// Strictly inside ((reach + radius) * 1.05), measured from the registered position.
bool InReach(const LightNode* light, const Vector3& position, float radius, float& distanceSquared) {
  // Squares are compared to spare a root. With reach 10 and radius 2 the limit is 12.6, so a light
  // 12.5 away passes (156.25 < 158.76). The squared distance is written even when the answer is
  // false, and Consider turns it into the score.
  distanceSquared = (position - light->GetRegisteredPosition()).LengthSquared();
  const float limit = (Reach(light) + radius) * 1.05f;
  return distanceSquared < limit * limit;
}

// Tries the expected key first, which is short unless many lights share it. The full scan covers a
// light registered as fixed at x = 7 and later given a moving factor: its key now computes as 0
// while its entry is still under 7. A light that isn't in the map also costs the full scan.
LightMap::iterator FindIn(LightMap& map, float key, const LightNode* light) {
  auto [first, last] = map.equal_range(key);
  for (auto it = first; it != last; ++it) {
    if (it->second == light) return it;
  }
  // Keyed under a value that has changed since: look everywhere.
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (it->second == light) return it;
  }
  return map.end();
}

void EraseFrom(LightMap& map, float key, const LightNode* light) {
  const auto it = FindIn(map, key, light);
  if (it != map.end()) map.erase(it);
}

// A light that goes away must not stay among the frame's shadow lights.
void RemoveFromShadowLights(const LightNode* light) {
  ShadowLightList& shadows = ShadowLights();
  for (int k = 0; k < shadows.count;) {
    // Later lights close up in order, and k stays put after a removal because the next light has
    // just moved into slot k. A light added twice is therefore removed twice.
    if (shadows.lights[k] == light) {
      for (int j = k; j + 1 < shadows.count; ++j) shadows.lights[j] = shadows.lights[j + 1];
      shadows.lights[--shadows.count] = nullptr;
    } else {
      ++k;
    }
  }
}

// Any entry holding the light goes, whatever its family: a cache hit must never reach a
// light that has left the lists (it may be moving or about to be deleted).
void ForgetCachedChoices(LightState& state, const LightNode* light) {
  // Callers hold the lock exclusively. An invalid entry keeps its slot, position and radius, so
  // the next choice made with the same index refills it in place.
  for (WorldCacheEntry& entry : state.cache) {
    if (std::find(std::begin(entry.lights), std::end(entry.lights), light) != std::end(entry.lights)) {
      entry.valid = 0;
    }
  }
}

// The cached choices near a world light that has come into the lists may now miss it.
void ForgetChoicesNear(LightState& state, const LightNode* light) {
  if (!light->lightWorld) return;
  const float reach = Reach(light);
  // Measured from the registered position, so MoveRegisteredLight has to store the new one before
  // calling this.
  const Vector3& position = light->GetRegisteredPosition();
  for (WorldCacheEntry& entry : state.cache) {
    if (!entry.valid) continue;
    // The same margin as InReach, so an entry the light could be chosen for is caught: radius 2
    // and reach 10 drop entries up to 12.6 away. A distance exactly on the limit is dropped too,
    // which costs only one new search.
    const float limit = (entry.radius + reach) * 1.05f;
    if ((position - entry.position).LengthSquared() <= limit * limit) entry.valid = 0;
  }
}

void AddAmbient(Vector4& ambient, const LightNode* light) {
  ambient = ambient + Vector4(light->colour, 1.0f);
}

// The four nearest so far; earlier lights win ties.
struct BestFour {
  // The FLT_MAX places lose to real distances. Until four lights are found the last place keeps
  // that score, and so the sweep in ChooseLightsForObject cannot stop early.
  LightScore ranked[kMaxLight] = {{FLT_MAX, nullptr}, {FLT_MAX, nullptr}, {FLT_MAX, nullptr}, {FLT_MAX, nullptr}};

  // Inserts by shifting the weaker entries down. With scores 1, 4 and 9 held, a new 4 is not less
  // than the old one, so it goes third and gives 1, 4, 4, 9; a fifth light pushes the last one
  // out.
  void Consider(LightNode* light, const Vector3& position, float radius) {
    if (IsHiddenOrDead(light)) return;
    // A world's own light is also in the lists; it takes one slot, not two.
    for (const LightScore& entry : ranked) {
      if (entry.light == light) return;
    }
    float distance = 0.0f;
    if (IsPointOrSpot(light)) {
      float distanceSquared = 0.0f;
      if (!InReach(light, position, radius, distanceSquared)) return;
      // Moving lights in reach score 0, and so do directional ones, which skip the reach test
      // altogether. They rank ahead of fixed lights at a distance, and four of them fill the set.
      distance = light->dynamicRangeFactor != 0.0f ? 0.0f : std::sqrt(distanceSquared);
    }
    const LightScore candidate(distance, light);
    for (int i = 0; i < kMaxLight; ++i) {
      if (candidate < ranked[i]) {
        for (int j = kMaxLight - 1; j > i; --j) ranked[j] = ranked[j - 1];
        ranked[i] = candidate;
        return;
      }
    }
  }
  bool Any() const { return ranked[0].light != nullptr; }
};

// Spot lights gather from slot 1 on, so the shaders see them in a run; slot 0 stays.
void ReorderSpots(LightNode* (&lights)[kMaxLight]) {
  auto isSpot = [](const LightNode* light) { return light && light->type == LightDefinition::kTypeSpot; };
  int target = 1;
  while (target < kMaxLight && isSpot(lights[target])) ++target;
  // Point, point, spot, spot becomes point, spot, point, spot and then point, spot, spot, point.
  // Taking the vacated slot as the next target works because there are just four slots: if slot 2
  // held no spot, slot 3 is the last one looked at.
  for (int slot = target + 1; slot < kMaxLight; ++slot) {
    if (!isSpot(lights[slot])) continue;
    std::swap(lights[slot], lights[target]);
    target = slot;
  }
}

void Row(float* out, const Vector4& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  out[3] = v.w;
}

// Each light takes 16 floats, or four registers, in the order position, colour, direction,
// factors; light 2's colour starts at float 36. SetLightConstants and UploadActiveLights share
// this layout, so a change here affects both buffers.
void WriteSources(const LightSource* sources, int count, float* out) {
  for (int i = 0; i < count; ++i) {
    Row(out + i * 16 + 0, sources[i].position);
    Row(out + i * 16 + 4, sources[i].colour);
    Row(out + i * 16 + 8, sources[i].direction);
    Row(out + i * 16 + 12, sources[i].factors);
  }
}

// Written row by row without transposing, so the shader gets the matrix in the order it has in
// memory.
void WriteMatrix(float* out, const Matrix4& m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out[r * 4 + c] = m.m[r][c];
  }
}

// int4 registers carry the integers' bits.
void SetIntRegister(RenderContext& context, int buffer, int reg, const int (&values)[4]) {
  // Copied rather than cast, because a cast would convert the value: -1 has to arrive with all 32
  // bits set, not as the bit pattern of -1.0f.
  float bits[4];
  std::memcpy(bits, values, sizeof bits);
  context.SetShaderConstants(buffer, reg, bits, 1);
}

constexpr int kRegLight = 0;
constexpr int kRegAmbientColor = 36;
constexpr int kRegLightType = 37;
constexpr int kRegShadowTypes = 43;
constexpr int kRegShadowParams = 61;
// Record k starts at register 61 + 15 * k, so the second one starts at 76. In it, registers 0 to
// 11 are three matrices, followed by position, direction and colour.
constexpr int kShadowRecordRegisters = 15;
constexpr int kFirstShadowTextureSlot = 7;

// Shadow records, shadow types and shadow maps of the frame's shadow lights.
void UploadShadowPart(RenderContext& context, bool fill) {
  // The whole block starts from zeros and is uploaded even when nothing is filled in, so records
  // from an earlier draw cannot linger in the registers.
  float records[kMaxShadows * kShadowRecordRegisters * 4] = {};
  int shadowTypes[4] = {-1, -1, -1, -1};
  for (int k = 0; k < kMaxShadows; ++k) {
    // Register 14 of a record is its colour. Unused records keep white there, while a filled one
    // is overwritten at the same place, float 56.
    float* colour = records + (k * kShadowRecordRegisters + 14) * 4;
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
  }
  if (fill && AreRealTimeShadowsEnabled()) {
    const ShadowLightList& shadows = ShadowLights();
    for (int k = 0; k < shadows.count && k < kMaxShadows; ++k) {
      const LightNode* light = shadows.lights[k];
      // A skipped slot keeps type -1 and its blank record. The lights after it stay at their own
      // index, so record, type and texture slot still belong together.
      if (!light) continue;
      float* record = records + k * kShadowRecordRegisters * 4;
      WriteMatrix(record, light->shadowViewProjection);
      WriteMatrix(record + 16, light->shadowView);
      WriteMatrix(record + 32, light->shadowProjection);
      const Vector3& position = *light->GetPosition();
      Row(record + 48, Vector4(position, light->type == LightDefinition::kTypeDirectional ? 1000.0f : 4.0f));
      Row(record + 52, Vector4(light->direction, 2048.0f));
      Row(record + 56, Vector4(0.25f, 0.25f, 0.25f, 1.0f));
      shadowTypes[k] = light->type;
      const int slot = kFirstShadowTextureSlot + k;
      context.SetTextureView(slot, light->GetShadowTexture());
      context.SetSamplerState(slot, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Clamp);
      context.SetSamplerState(slot, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Clamp);
    }
  }
  SetIntRegister(context, kPSConst, kRegShadowTypes, shadowTypes);
  context.SetShaderConstants(kPSConst, kRegShadowParams, records, kMaxShadows * kShadowRecordRegisters);
}

// The light's entry as the shaders read it, without range and weight.
void FillSpotOrDirectional(LightSource& source, const LightNode* light) {
  // The stored direction is relative to the node, so it is turned by the world rotation first.
  // Both branches set position.w to 1 only for the moment: SetLightSlot and UploadActiveLights
  // replace it with the squared range.
  const Vector3 direction = light->GetWorldRotation().Rotate(light->direction);
  if (light->type == LightDefinition::kTypeSpot) {
    source.direction = Vector4(direction, 1.0f);
    source.position = Vector4(light->GetRegisteredPosition(), 1.0f);
    source.colour = Vector4(light->colour, 1.0f) * light->GetDecayFactor();
    source.colour.w = light->colourWeight;
    const float cone = light->GetConeCos();
    const float penumbra = light->GetPenumbraCos();
    source.factors = Vector4(cone, penumbra, 1.0f, light->decay);
    // The inverse width of the band between the two cosines: 0.9 and 0.8 give 10. Equal cosines
    // would divide by zero, so they keep the 1 set above.
    if (cone != penumbra) source.factors.z = 1.0f / (cone - penumbra);
  } else {
    // A directional light has no place of its own, so it is put far back along its direction: (0,
    // -1, 0) gives (0, 10000, 0).
    source.position = Vector4(direction * -10000.0f, 1.0f);
    source.colour = Vector4(light->colour, light->colourWeight);
    source.direction = Vector4(direction, 1.0f);
    source.factors = Vector4(-1.0f, -1.0f, 1.0f, 0.0f);
  }
}

// Lights of one family into sets of four; ambient lights sum into set 0. Caller holds the lock.
void FillSetsLocked(LightState& state, LightSetList& list, bool world, const Vector3* position, float radius) {
  // Cleared here because SetLightSlot only adds to the record; without it, lights of the previous
  // choice would remain in it.
  ChosenLights().clear();
  if (state.forcedLight) {
    LightSet& set = list.GetLastSet();
    SetLightSlot(set, state.forcedLight, 0);
    for (int i = 1; i < kMaxLight; ++i) SetLightSlot(set, nullptr, i);
    return;
  }
  Vector4 ambient;
  int count = 0;
  const LightFamily& family = Family(state, world);
  for (const LightMap* map : {&family.unsorted, &family.sorted}) {
    for (const auto& [key, light] : *map) {
      // Ambient lights take no slot and are summed before the tests below, so they count whatever
      // their distance and even when hidden.
      if (light->type == LightDefinition::kTypeAmbient) {
        AddAmbient(ambient, light);
        continue;
      }
      // Without a position nothing is tested and the family's lights are all listed, hidden ones
      // included; CollectAllLights relies on this. With a position, directional lights pass on
      // being alive and shown alone.
      if (position) {
        if (IsHiddenOrDead(light)) continue;
        float distanceSquared = 0.0f;
        if (IsPointOrSpot(light) && !InReach(light, *position, radius, distanceSquared)) continue;
      }
      // A set is opened only when a light needs it: the first light opens one and the fifth, at
      // count 4, another. Sets are appended to what the list already holds.
      if (count % kMaxLight == 0) list.AddSet();
      SetLightSlot(list.GetLastSet(), light, count % kMaxLight);
      ++count;
    }
  }
  // With no set added this writes to the list's inline set, so ambient light survives even where
  // no other light reaches.
  list.GetSet(0).ambient = ambient;
}

}  // namespace

// --- LightSetList ---

LightSetList::LightSetList() = default;
LightSetList::~LightSetList() = default;

// An empty list still counts as one set, the inline one, so a caller looping over the count has a
// set to draw with.
int LightSetList::GetCount() const { return sets_.empty() ? 1 : static_cast<int>(sets_.size()); }

LightSet& LightSetList::GetSet(int index) {
  if (sets_.empty()) return inline_;
  return sets_[std::clamp(index, 0, static_cast<int>(sets_.size()) - 1)];
}

const LightSet& LightSetList::GetSet(int index) const {
  if (sets_.empty()) return inline_;
  return sets_[std::clamp(index, 0, static_cast<int>(sets_.size()) - 1)];
}

// The first call retires the inline set: from then on GetSet looks only at the added ones, and
// anything written to the inline set earlier is no longer returned.
LightSet& LightSetList::AddSet() { return sets_.emplace_back(); }

LightSet& LightSetList::GetLastSet() { return GetSet(GetCount() - 1); }

const LightSet& LightSetList::GetLastSet() const { return GetSet(GetCount() - 1); }

// --- Registration ---

void RegisterLight(LightNode* light) {
  if (!light) return;
  LightState& state = State();
  std::lock_guard guard(state.lock);
  // A light already registered is left alone. A second entry in the multimaps would make it take
  // part twice, and removal erases only one entry per map.
  if (!state.registered.insert(light).second) return;
  const float key = SortKey(light);
  const bool sorted = IsSorted(light);
  state.all.emplace(key, light);
  if (light->lightWorld) {
    LightFamily& family = Family(state, true);
    (sorted ? family.sorted : family.unsorted).emplace(key, light);
  }
  if (light->lightObjects) {
    LightFamily& family = Family(state, false);
    (sorted ? family.sorted : family.unsorted).emplace(key, light);
  }
  ForgetChoicesNear(state, light);
}

void UnregisterLight(LightNode* light) {
  if (!light) return;
  // Done before the registration check, so a light that was never listed also lets go of its
  // shadow target and its place among the shadow lights.
  light->ReleaseShadowTarget();
  RemoveFromShadowLights(light);
  LightState& state = State();
  std::lock_guard guard(state.lock);
  if (state.registered.erase(light) == 0) return;
  const float key = SortKey(light);
  EraseFrom(state.all, key, light);
  // All four maps are searched instead of those its flags name now, since flags, type or moving
  // factor may have changed after it was registered.
  for (LightFamily& family : state.families) {
    EraseFrom(family.sorted, key, light);
    EraseFrom(family.unsorted, key, light);
  }
  ForgetCachedChoices(state, light);
}

void MoveRegisteredLight(LightNode* light, const Vector3& position) {
  if (!light) return;
  light->ReleaseShadowTarget();
  RemoveFromShadowLights(light);
  LightState& state = State();
  {
    std::lock_guard guard(state.lock);
    if (state.registered.count(light) != 0) {
      // Out of the lists as UnregisterLight takes it, the entries kept rather than freed...
      const float oldKey = SortKey(light);
      // Room for a hit in each map searched: the one of all lights and two in each of the two
      // families. Reusing the extracted nodes spares freeing and allocating when a light moves
      // often.
      std::array<LightMap::node_type, 5> kept;
      size_t keptCount = 0;
      const auto take = [&](LightMap& map) {
        const auto it = FindIn(map, oldKey, light);
        if (it != map.end()) kept[keptCount++] = map.extract(it);
      };
      take(state.all);
      for (LightFamily& family : state.families) {
        take(family.sorted);
        take(family.unsorted);
      }
      // Two passes are needed for a move: this one drops choices that hold the light at its old
      // place, and ForgetChoicesNear below drops those that may want it at the new one.
      ForgetCachedChoices(state, light);
      light->SetRegisteredPosition(position);
      // ... and back in where RegisterLight puts it, in the same order among equal keys.
      const float key = SortKey(light);
      const bool sorted = IsSorted(light);
      const auto put = [&](LightMap& map) {
        // Runs short of nodes when the light now belongs to more maps than it was taken from, for
        // example after a flag was switched on. Nodes left over are freed with the array.
        if (keptCount == 0) {
          map.emplace(key, light);
          return;
        }
        LightMap::node_type& entry = kept[--keptCount];
        entry.key() = key;
        entry.mapped() = light;
        map.insert(std::move(entry));
      };
      put(state.all);
      if (light->lightWorld) put(sorted ? Family(state, true).sorted : Family(state, true).unsorted);
      if (light->lightObjects) put(sorted ? Family(state, false).sorted : Family(state, false).unsorted);
      ForgetChoicesNear(state, light);
      return;
    }
  }
  // Reached only for a light that isn't registered. The lock has been released by now, which
  // matters because RegisterLight takes it itself.
  light->SetRegisteredPosition(position);
  RegisterLight(light);
}

// --- Choices ---

void ChooseLightsForObject(const Vector3& position, float radius, LightSet& set, bool world, int* cacheIndex,
                           bool skipDirectional) {
  LightState& state = State();
  // At most one of the two is locked, and it is held until the function returns. Inside a cache
  // scope neither is, as the thread already holds the lock exclusively.
  std::unique_lock exclusive(state.lock, std::defer_lock);
  std::shared_lock shared(state.lock, std::defer_lock);
  if (cacheIndex != nullptr) {
    // Filling a cache entry writes: a scope held on this thread could never let it in.
    assert(tlChoiceScopes == 0);
    if (tlCacheScopes == 0) exclusive.lock();
  } else {
    shared = ShareUnlessScoped(state);
  }
  // Reset ahead of every return: SetLightSlot with a null light writes a dark source but leaves
  // the light pointer of the slot as it was.
  set = LightSet{};
  ChosenLights().clear();

  if (state.forcedLight) {
    SetLightSlot(set, state.forcedLight, 0);
    for (int i = 1; i < kMaxLight; ++i) SetLightSlot(set, nullptr, i);
    return;
  }

  // An index that names no entry is treated as none.
  if (cacheIndex && (*cacheIndex < -1 || *cacheIndex >= static_cast<int>(state.cache.size()))) *cacheIndex = -1;
  // A hit compares neither position, radius nor family with the arguments, so an index has to stay
  // with one object that asks the same question each time. An invalid entry falls through to a
  // full search and is refilled.
  if (cacheIndex && *cacheIndex != -1) {
    const WorldCacheEntry& entry = state.cache[static_cast<std::size_t>(*cacheIndex)];
    if (entry.valid) {
      if (entry.hasLights) {
        for (int i = 0; i < kMaxLight; ++i) SetLightSlot(set, entry.lights[i], i);
      }
      set.ambient = ColorToVector4(entry.ambient);
      return;
    }
  }

  const LightFamily& family = Family(state, world);
  BestFour best;
  // These come first, so they win ties against family lights. They are picked by their object
  // flag, whichever family was asked for.
  for (LightNode* light : state.worldLights) {
    if (light && light->lightObjects) best.Consider(light, position, radius);
  }
  for (const auto& [key, light] : family.unsorted) {
    if (light->type == LightDefinition::kTypeAmbient) {
      AddAmbient(set.ambient, light);
    } else if (light->type != LightDefinition::kTypeDirectional || !skipDirectional) {
      best.Consider(light, position, radius);
    }
  }

  // Sweep outward along x from the object; a side stops once its x gap alone is farther
  // than the fourth best.
  const LightMap& sorted = family.sorted;
  // The forward side starts at the first key not below the object's x and the backward side just
  // before it, so no light is visited twice. The sides take turns, which lets near lights on
  // either one tighten the limit for both.
  auto forward = sorted.lower_bound(position.x);
  auto backward = forward;
  bool forwardOpen = true;
  bool backwardOpen = true;
  while (forwardOpen || backwardOpen) {
    if (forwardOpen) {
      // The true distance is never less than the gap in x, so nothing farther along can enter the
      // four. With the object at x = 10 and a fourth best of 5, a key of 16 closes this side; a
      // gap of exactly 5 is still looked at.
      if (forward == sorted.end() || forward->first - position.x > best.ranked[kMaxLight - 1].score) {
        forwardOpen = false;
      } else {
        best.Consider(forward->second, position, radius);
        ++forward;
      }
    }
    if (backwardOpen) {
      if (backward == sorted.begin()) {
        backwardOpen = false;
      } else {
        auto previous = std::prev(backward);
        if (position.x - previous->first > best.ranked[kMaxLight - 1].score) {
          backwardOpen = false;
        } else {
          best.Consider(previous->second, position, radius);
          backward = previous;
        }
      }
    }
  }

  // The set keeps its ambient light. No cache entry is made or refilled, so an index of -1 stays
  // -1 and the next call searches again.
  if (!best.Any()) return;
  LightNode* chosen[kMaxLight];
  for (int i = 0; i < kMaxLight; ++i) chosen[i] = best.ranked[i].light;
  ReorderSpots(chosen);
  for (int i = 0; i < kMaxLight; ++i) SetLightSlot(set, chosen[i], i);

  if (cacheIndex) {
    if (*cacheIndex == -1) {
      *cacheIndex = static_cast<int>(state.cache.size());
      WorldCacheEntry& entry = state.cache.emplace_back();
      entry.position = position;
      entry.radius = radius;
    }
    WorldCacheEntry& entry = state.cache[static_cast<std::size_t>(*cacheIndex)];
    // Packed into eight bits per channel, so a later hit may return a slightly different ambient
    // than this first choice, which keeps the full floats.
    entry.ambient = Vector4ToColor(set.ambient);
    bool any = false;
    for (int i = 0; i < kMaxLight; ++i) {
      entry.lights[i] = chosen[i];
      any = any || chosen[i] != nullptr;
    }
    entry.hasLights = any ? 1 : 0;
    entry.valid = 1;
  }
}

void ChooseGlobalLights(LightSet& set, bool world) {
  LightState& state = State();
  const std::shared_lock guard = ShareUnlessScoped(state);
  set = LightSet{};
  ChosenLights().clear();
  // Four slots: a world with more lights keeps its first four.
  const int count = std::min(static_cast<int>(state.worldLights.size()), kMaxLight);
  for (int i = 0; i < count; ++i) {
    LightNode* light = state.worldLights[static_cast<std::size_t>(i)];
    // Light i keeps slot i, so a null light or one without the object flag leaves a gap instead of
    // moving later ones up. Neither distance nor visibility is tested.
    if (light && light->lightObjects) SetLightSlot(set, light, i);
  }
  for (const auto& [key, light] : Family(state, world).unsorted) {
    if (light->type == LightDefinition::kTypeAmbient) AddAmbient(set.ambient, light);
  }
}

LightCacheScope::LightCacheScope() {
  assert(tlChoiceScopes == 0);
  // Only the outermost scope locks. While it is open this thread may choose lights for objects or
  // ask for the global ones, but must not register, move or list lights: those functions lock
  // unconditionally and would wait for themselves.
  if (tlCacheScopes++ == 0) State().lock.lock();
}

LightCacheScope::~LightCacheScope() {
  if (--tlCacheScopes == 0) State().lock.unlock();
}

LightChoiceScope::LightChoiceScope() {
  // Nesting is counted per thread, so a scope has to end on the thread that opened it. It suits
  // runs of choices without a cache index, as filling an entry needs the exclusive lock.
  if (tlChoiceScopes++ == 0) State().lock.lock_shared();
}

LightChoiceScope::~LightChoiceScope() {
  if (--tlChoiceScopes == 0) State().lock.unlock_shared();
}

void ChooseLightsForModel(LightSetList& list, const Vector3& position, float radius) {
  LightState& state = State();
  std::lock_guard guard(state.lock);
  FillSetsLocked(state, list, false, &position, radius);
}

void CollectAllLights(LightSetList& list, bool world) {
  LightState& state = State();
  std::lock_guard guard(state.lock);
  FillSetsLocked(state, list, world, nullptr, 0.0f);
}

void SetLightSlot(LightSet& set, LightNode* light, int index) {
  if (index < 0 || index >= kMaxLight) return;
  LightSource& source = set.sources[index];
  // An empty slot gets a black light far away, so a shader that reads it anyway adds no colour.
  // The set's light pointer and filled flag aren't touched.
  if (!light) {
    source.position = Vector4(1000.0f, 1000.0f, 1000.0f, 1.0f);
    source.colour = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    source.direction = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    source.factors = Vector4(-1.0f, -1.0f, 1.0f, 0.0f);
    return;
  }
  std::vector<LightNode*>& chosen = ChosenLights();
  // The record grows only as far as the highest slot used, with nulls in the gaps, so readers of
  // GetChosenLights have to expect null and fewer than four entries.
  if (chosen.size() <= static_cast<std::size_t>(index)) chosen.resize(static_cast<std::size_t>(index) + 1, nullptr);
  chosen[static_cast<std::size_t>(index)] = light;
  set.lights[index] = light;

  if (light->type == LightDefinition::kTypePoint) {
    source.position = Vector4(light->GetRegisteredPosition(), 1.0f);
    source.colour = Vector4(light->colour, 1.0f) * light->GetDecayFactor();
    source.colour.w = light->colourWeight;
    source.direction = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    source.factors = Vector4(-1.0f, -1.0f, 1.0f, light->decay);
    // A set records one moving light. One of weight 0.8 is kept against a later 0.5, but at equal
    // weights the later one takes over because the comparison is strict.
    if (light->dynamicRangeFactor != 0.0f) {
      // The brightest moving light keeps the set's moving-light record.
      const bool keepOther = set.movingLightFactor != 0.0f &&
                             set.sources[set.movingLightSlot % kMaxLight].colour.w > source.colour.w;
      if (!keepOther) {
        set.movingLightFactor = light->dynamicRangeFactor;
        set.movingLightSlot = static_cast<std::uint8_t>(index);
      }
    }
  } else if (light->type == LightDefinition::kTypeSpot) {
    FillSpotOrDirectional(source, light);
    set.hasSpot = 1;
  } else if (light->type == LightDefinition::kTypeDirectional) {
    FillSpotOrDirectional(source, light);
  }
  // Replaces the 1 written to w above with the squared range, so a range of 20 is uploaded as 400.
  source.position.w = light->range * light->range;
  set.filled = 1;
}

const std::vector<LightNode*>& GetChosenLights() { return ChosenLights(); }

// --- Constants ---

void SetLightConstants(const LightSet* set, int /*reserved*/, bool withShadows) {
  RenderContext* context = GetRenderContext();
  if (!context) return;
  int lightTypes[4] = {-1, -1, -1, -1};
  // An ambient of exactly white counts as unlit, just like a null set or lighting switched off:
  // single lights could add nothing to full white.
  const bool lit = IsLightingEnabled() && set &&
                   !(set->ambient.x == 1.0f && set->ambient.y == 1.0f && set->ambient.z == 1.0f);
  if (lit) {
    for (int i = 0; i < kMaxLight; ++i) lightTypes[i] = set->lights[i] ? set->lights[i]->type : -1;
    float registers[kMaxLight * 16];
    WriteSources(set->sources, kMaxLight, registers);
    context->SetShaderConstants(kPSConst, kRegLight, registers, kMaxLight * kLightSourceRegisters);
    SetIntRegister(*context, kPSConst, kRegLightType, lightTypes);
    UploadShadowPart(*context, withShadows);
    SetIntRegister(*context, kPSConst, kRegLightType, lightTypes);
    const Vector4& ambient = set->ambient;
    // No ambient at all becomes a medium grey, so surfaces that no light reaches don't turn black.
    const Vector4 uploaded = (ambient.x != 0.0f || ambient.y != 0.0f || ambient.z != 0.0f)
                                 ? ambient
                                 : Vector4(0.4f, 0.4f, 0.4f, 1.0f);
    float values[4];
    Row(values, uploaded);
    context->SetShaderConstants(kPSConst, kRegAmbientColor, values, 1);
  } else {
    // The light sources of the previous draw stay in their registers; types of -1 mark all four
    // slots as empty, and white ambient shows the surface at full brightness.
    const int shadowTypes[4] = {-1, -1, -1, -1};
    SetIntRegister(*context, kPSConst, kRegShadowTypes, shadowTypes);
    SetIntRegister(*context, kPSConst, kRegLightType, lightTypes);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    context->SetShaderConstants(kPSConst, kRegAmbientColor, white, 1);
  }
}

void UploadShadowConstants() {
  RenderContext* context = GetRenderContext();
  if (context) UploadShadowPart(*context, true);
}

void UploadActiveLights() {
  std::array<LightSource, kMaxTotalLights>& entries = GlobalLightArray();
  int count = 0;
  {
    LightState& state = State();
    std::lock_guard guard(state.lock);
    // Numbered in key order, so an index holds only until the next upload: registering or moving
    // one light can shift the numbers of many others.
    for (const auto& [key, light] : state.all) {
      // The array holds kMaxTotalLights; lights past it are left unnumbered.
      if (count >= kMaxTotalLights) {
        light->SetListIndex(-1);
        continue;
      }
      light->SetListIndex(count);
      LightSource& entry = entries[static_cast<std::size_t>(count)];
      ++count;
      if (light->type == LightDefinition::kTypeAmbient) continue;
      if (light->type == LightDefinition::kTypePoint) {
        entry.position = Vector4(light->GetRegisteredPosition(), 1.0f);
        entry.colour = Vector4(light->colour, 1.0f) * light->GetDecayFactor();
        entry.direction = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        entry.factors = Vector4(-1.0f, -1.0f, 1.0f, light->decay);
      } else if (light->type == LightDefinition::kTypeSpot || light->type == LightDefinition::kTypeDirectional) {
        FillSpotOrDirectional(entry, light);
      }
      entry.position.w = light->range * light->range;
      entry.colour.w = light->colourWeight;
    }
  }

  RenderContext* context = GetRenderContext();
  // The lights have received their list indexes by now, even when there is no context to upload
  // to.
  if (!context || count == 0) return;
  platform::GpuBuffer* buffer = context->GetConstantBuffer(kPSLightsConst).buffer.get();
  void* mapped = MapConstantBufferForWrite(buffer);
  if (!mapped) return;
  // On the stack: the upload is every frame's, and a heap block each time is waste.
  std::array<float, static_cast<std::size_t>(kMaxTotalLights) * 16> floats;
  WriteSources(entries.data(), count, floats.data());
  // Only the lights in use are copied; what lies behind them in the mapped buffer is not written.
  std::memcpy(mapped, floats.data(), static_cast<std::size_t>(count) * kLightSourceBytes);
  context->UnmapResource(buffer);
  // Keep the context's copy the same, so a later whole-buffer upload carries these lights.
  context->SetShaderConstants(kPSLightsConst, 0, floats.data(), count * kLightSourceRegisters);
}

// --- Lifecycle ---

void ResetLightLists() {
  // The shadow targets are released while the list still names its lights. The lights themselves
  // are not deleted, only forgotten, and have to be registered again to be chosen.
  ShadowLightList& shadows = ShadowLights();
  for (int k = 0; k < shadows.count; ++k) {
    if (shadows.lights[k]) shadows.lights[k]->ReleaseShadowTarget();
  }
  shadows.Clear();
  ChosenLights().clear();
  LightState& state = State();
  std::lock_guard guard(state.lock);
  state.all.clear();
  for (LightFamily& family : state.families) {
    family.sorted.clear();
    family.unsorted.clear();
  }
  state.registered.clear();
  state.cache.clear();
  // The world's lights end with its level.
  state.worldLights.clear();
}

// --- Switches, shadow lights, world lights ---

void SetLightingEnabled(bool enabled) { gLightingEnabled.store(enabled, std::memory_order_release); }
bool IsLightingEnabled() { return gLightingEnabled.load(std::memory_order_acquire); }
void SetRealTimeShadowsEnabled(bool enabled) { gRealTimeShadowsEnabled.store(enabled, std::memory_order_release); }
bool AreRealTimeShadowsEnabled() { return gRealTimeShadowsEnabled.load(std::memory_order_acquire); }

bool ShadowLightList::Add(LightNode* light) {
  // Refuses null and a full list but not a light that is already in it.
  if (!light || count >= kMaxShadows) return false;
  lights[static_cast<std::size_t>(count++)] = light;
  return true;
}

ShadowLightList& GetShadowLights() { return ShadowLights(); }

void SetShadowLights(std::span<LightNode* const> lights) {
  ShadowLightList& shadows = ShadowLights();
  shadows.Clear();
  // Nulls are passed over because Add refuses them without using up a slot. Lights beyond the
  // limit are dropped, so the most important ones belong first.
  for (LightNode* light : lights) {
    if (shadows.count >= kMaxShadows) break;
    shadows.Add(light);
  }
}

void SetWorldLights(std::vector<LightNode*> lights) {
  LightState& state = State();
  // Replaces the whole list without taking ownership, so the lights must outlive their stay in it.
  std::lock_guard guard(state.lock);
  state.worldLights = std::move(lights);
}

// Returns a copy, so the caller can walk it without the lock while another thread replaces the
// list.
std::vector<LightNode*> GetWorldLights() {
  LightState& state = State();
  std::lock_guard guard(state.lock);
  return state.worldLights;
}

int GetWorldLightCacheSize() {
  LightState& state = State();
  std::lock_guard guard(state.lock);
  return static_cast<int>(state.cache.size());
}

// --- Debug display ---

int GetLightDebugMode() { return gLightDebugMode; }
void SetLightDebugMode(int mode) { gLightDebugMode = mode; }
void SetLightDebugDrawer(LightDebugDrawer* drawer) { gLightDebugDrawer = drawer; }
LightDebugDrawer* GetLightDebugDrawer() { return gLightDebugDrawer; }

void CreateDebugLight(const Vector3& cameraPosition, const Vector3& lightPosition, const Vector3& colour) {
  // Deletes an earlier debug light first; otherwise the assignment below would lose the only
  // pointer that owns it.
  ClearDebugLight();
  Vector3 direction = lightPosition - cameraPosition;
  // Closer than about a millionth of a unit there is no usable direction and normalising could
  // divide by zero, so +z stands in.
  direction = direction.LengthSquared() > 1e-12f ? direction.Normalized() : Vector3(0.0f, 0.0f, 1.0f);
  // Made outside the lock: the new light registers itself.
  LightNode* light = CreateDirectionalLight(direction, colour);
  LightState& state = State();
  std::lock_guard guard(state.lock);
  state.forcedLight = light;
}

void ClearDebugLight() {
  LightNode* light = nullptr;
  {
    LightState& state = State();
    std::lock_guard guard(state.lock);
    // Taken out of the state under the lock but deleted after it. No choice can then pick up a
    // dying light, and its unregistering can take the lock itself.
    light = state.forcedLight;
    state.forcedLight = nullptr;
  }
  delete light;  // unregisters itself
}

LightNode* GetDebugLight() {
  LightState& state = State();
  std::lock_guard guard(state.lock);
  return state.forcedLight;
}

namespace {

const char* const kLightDebugModeNames[] = {"Object Lights", "World Lights", "All Lights", "Active Lights"};

void DrawLightVolume(LightDebugDrawer& drawer, LightNode* light, const Vector3& cameraPosition) {
  const Vector3 position = light->GetWorldPosition();
  // While the volume is drawn, choices return this white light alone, shining from the camera
  // towards the volume. ClearDebugLight at the end gives choosing back to the lists.
  CreateDebugLight(cameraPosition, position, Vector3(1.0f, 1.0f, 1.0f));
  if (RenderContext* context = GetRenderContext()) context->SetConstColor(Vector4ToColor(Vector4(light->colour, 1.0f)));
  if (light->type == LightDefinition::kTypePoint) {
    drawer.PushMatrix(Matrix4::FromTranslation(position));
    drawer.DrawSphere(0.1f, 16, 16);
  } else if (light->type == LightDefinition::kTypeSpot) {
    // The rotation is built first and the position written into its fourth row, which places the
    // turned cone at the light without multiplying two matrices.
    Matrix4 placed = Matrix4::FromQuaternion(Quaternion::FromDirection(light->direction));
    placed.m[3][0] = position.x;
    placed.m[3][1] = position.y;
    placed.m[3][2] = position.z;
    drawer.PushMatrix(placed);
    drawer.DrawCone(0.04f, 0.1f, 16, 16);
    Matrix4 turned = Matrix4::FromTranslation(Vector3(0.0f, 0.0f, 0.175f));
    turned.RotateX(3.14159265f);
    drawer.PushMatrix(turned);
    drawer.DrawCylinder(0.04f, 0.1f, 16, 16);
  }
  // Empties the stack in one go, because the spot branch pushes two matrices, the point branch one
  // and other types none.
  drawer.ResetMatrixStack();
  ClearDebugLight();
}

}  // namespace

void DrawLightDebug(int mode) {
  // The mode also indexes the four caption names, so a value outside 0 to 3 has to stop here.
  if (mode < 0 || mode > 3) return;
  LightDebugDrawer* drawer = GetLightDebugDrawer();
  TorvaEngine* engine = TorvaEngine::Instance();
  TorvaCamera* camera = engine ? engine->GetActiveCamera() : nullptr;
  // Mode 3 draws no volumes and shows only its caption, as happens in the other modes when there
  // is no active camera.
  if (drawer && camera && mode != 3) {
    Frustum frustum;
    camera->ComputeFrustum(frustum, false);
    Vector3 cameraPosition;
    camera->GetEyePosition(cameraPosition);
    drawer->SetLights(Matrix4());
    // Copied out: drawing a volume registers and unregisters the forced light.
    std::vector<LightNode*> lights;
    {
      LightState& state = State();
      std::lock_guard guard(state.lock);
      auto take = [&](const LightFamily& family) {
        for (const LightMap* map : {&family.unsorted, &family.sorted}) {
          for (const auto& [key, light] : *map) lights.push_back(light);
        }
      };
      // In mode 2 a light that belongs to both families is listed, and so drawn, twice.
      if (mode == 0 || mode == 2) take(Family(state, false));
      if (mode == 1 || mode == 2) take(Family(state, true));
    }
    for (LightNode* light : lights) {
      if (!frustum.TestSphere(light->GetWorldPosition(), 1.0f, 50.0f)) continue;
      DrawLightVolume(*drawer, light, cameraPosition);
    }
  }
  if (BitmapFont* font = drawer != nullptr ? drawer->GetDebugFont("pauseCounters") : nullptr) {
    font->BeginText();
    font->DrawTextNarrow(40.0f, 30.0f, 0xFFFFFFFF, kLightDebugModeNames[mode], 0, 0.0f);
    font->EndText();
  }
}
