#pragma once

// The level's trigger regions by instance name (byte-wise, case-sensitive; one
// name may hold several regions). The map does not own the regions: the scene
// graph does, and a region leaves the map when it is deleted. Walks over the
// map survive handlers that create, destroy or delete regions, or clear it.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scene/MessageArgument.h"

class RegionTrigger;
class TextData;
class TorvaSceneNode;
class TorvaScript;
struct Vector3;

class RegionManager {
 public:
  RegionManager() = default;
  ~RegionManager();
  RegionManager(const RegionManager&) = delete;
  RegionManager& operator=(const RegionManager&) = delete;

  // Creates a region for each block of the "Regions" section of a level's data.
  void Load(const TextData& levelData);
  // A region node of the type "<instanceName>region", else "<name>region", else
  // a plain RegionTrigger, with its "...regionmain" script. Without a section it
  // sits under the scene root, disabled.
  RegionTrigger* CreateRegion(std::string_view name, std::string_view instanceName, const TextData* section);
  // Appends the "[Regions]" section. A region whose name or instance name would
  // not read back the same is left out.
  void Save(std::string& out) const;
  // Tests the step against every live region, in map order.
  void TestObject(TorvaSceneNode* node, const Vector3& previous, const Vector3& current, bool forceOutside);
  // Forgets every region; the nodes stay in the scene.
  void Clear();
  // HandleMessage on the top script of every live region.
  void BroadcastMessage(TorvaScript* sender, int32_t number, MessageArgument argument);
  // The same for the regions whose instance name begins with `prefix`, in any
  // letter case.
  void BroadcastMessageByPrefix(std::string_view prefix, TorvaScript* sender, int32_t number,
                                MessageArgument argument);

  // The first live region filed under the instance name, or null.
  RegionTrigger* FindRegion(std::string_view instanceName) const;
  // The first live region, in map order, whose instance name equals `name` in
  // any letter case, else the first whose node name does; null for an empty
  // name or none.
  RegionTrigger* FindRegionIgnoringCase(std::string_view name) const;
  size_t GetRegionCount() const;

 private:
  friend class RegionTrigger;

  using RegionMap = std::multimap<std::string, RegionTrigger*, std::less<>>;

  // One live region of the map, in map order, for the per-step walk.
  struct Slot {
    RegionTrigger* region = nullptr;
    RegionMap::iterator entry;
  };

  // A region being deleted leaves the map (a hole while a walk runs).
  void Forget(RegionTrigger* region);
  // The map changed: the slots no longer match it.
  void MarkChanged() { ++changes_; }
  // The slots as the map is now; only outside a walk, which may be reading them.
  void RefreshSlots();
  // The old walk over the map, from `it` on.
  void TestFrom(RegionMap::iterator it, TorvaSceneNode* node, const Vector3& previous, const Vector3& current,
                bool forceOutside);
  template <class Visit>
  void ForEachLiveRegion(Visit&& visit);
  void RemoveHoles();

  RegionMap regions_;
  int walkDepth_ = 0;
  bool hasHoles_ = false;
  // Contiguous, so a step's test of scores of regions is a short loop; rebuilt
  // when changes_ has moved on from slotsAt_.
  std::vector<Slot> slots_;
  uint64_t changes_ = 0;
  uint64_t slotsAt_ = ~uint64_t{0};
  // Every entry's instance name with A-Z lowered, sorted, each with its place
  // in map order; rebuilt when changes_ has moved on from foldedAt_.
  struct FoldedKey {
    std::string key;
    size_t order;
    RegionMap::const_iterator entry;
  };
  mutable std::vector<FoldedKey> folded_;
  mutable uint64_t foldedAt_ = ~uint64_t{0};
};

// Equal length and equal bytes; a null text equals nothing.
bool StringEqualsCStr(const char* text, const std::string& string);

// Registers the node type "RegionTrigger"; a static registrar also runs it
// before main.
void RegisterRegionTriggerType();
