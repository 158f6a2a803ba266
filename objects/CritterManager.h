#pragma once

// The registry of the current zone's critters by lower-cased instance name. It
// makes critters from a type name, a model and a pose or from a block of level
// data, gives each a free name, attaches the script named after the instance or
// the type, finds them by name, prefix and place, sends them messages, pauses,
// starts and removes groups of them, holds the level's damage table and the
// hero's node, and writes the zone state's "[Objects]" section.
//
// One lives for the whole process (built before main, reached through
// GetCritterManager); a manager built later, as tests do, takes over until it
// is destroyed. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterManagerInterface.h"
#include "objects/DamageTable.h"
#include "render/models/ModelCache.h"
#include "scene/MessageArgument.h"

class Critter;
class TextData;
class TorvaScript;

class CritterManager final : public CritterManagerInterface {
 public:
  using Callback = void (*)(Critter* critter, void* userData);

  // Installs itself as the critters' manager and as the process's one.
  CritterManager();
  // Hands both back to the one it took over from. Destroys nothing.
  ~CritterManager() override;
  CritterManager(const CritterManager&) = delete;
  CritterManager& operator=(const CritterManager&) = delete;

  // Spawns. The name is lower-cased; an empty one becomes "bugbug<n>" (from data
  // "bugbug2<n>"), a taken one gets the counter appended until it is free. The node
  // type is chosen by the name asked for, then by the type; the script ("<name>Main",
  // else "<type>Main", else a plain one) likewise. The numbered name never chooses.
  Critter* SpawnCritter(const std::string& name, const std::string& type, const char* typeNameOverride,
                        const ModelHandle& model, const Vector3& position, const Quaternion& rotation,
                        int32_t zone) override;
  // Placed by the block's properties, in the block's zone, its script's variables
  // loaded from the block; filed only when it is still alive after loading.
  Critter* SpawnCritterFromData(const std::string& name, const std::string& type, const char* typeNameOverride,
                                const ModelHandle& model, const TextData& block);

  // An existing entry under the same name stays.
  void RegisterCritter(const std::string& name, Critter* critter);
  void UnregisterCritter(const std::string& name, const Critter* critter) override;
  Critter* FindCritter(const std::string& name) const override;

  // Live: not dead and not killed. A zone of 0 matches every zone.
  void CollectCrittersByPrefix(std::vector<Critter*>& list, std::string_view prefix, int32_t zone) const;
  // Empties the list, then the live, shown critters whose cylinder meets the upright
  // cylinder of the radius round the point.
  void CollectCrittersNear(const Vector3& point, float radius, std::vector<Critter*>& list) const;
  void ForEachCritter(Callback callback, void* userData);
  // To the top script of every live critter (with the prefix) that has one.
  void BroadcastMessage(TorvaScript* sender, int32_t number, MessageArgument argument);
  void SendMessageByPrefix(std::string_view prefix, TorvaScript* sender, int32_t number, MessageArgument argument);
  void StartScriptsByPrefix(std::string_view prefix, int32_t zone);
  void SetPausedByPrefix(std::string_view prefix, bool paused, int32_t zone);
  // Destroys the matching critters that are not dead; their entries go when the nodes
  // are deleted.
  void DeleteCrittersByPrefixInZone(std::string_view prefix, int32_t zone);
  // These take the entries out at once and destroy the critters.
  void RemoveCritter(const std::string& name);
  void RemoveCrittersByPrefix(std::string_view prefix);
  // Zone unload: every critter removed and destroyed, the damage table emptied, no hero,
  // the name counters back at 0.
  void Clear();

  // "[Objects]" with a block for each saved, not dead critter in name order. A critter
  // whose block the text-data reader would not read back the same is left out.
  void WriteObjectsSection(std::string& text) const;

  void LoadDamageTable(std::string_view levelName) { damage_.Load(levelName); }
  void LoadDamageTable(const TextData& damageFile, std::string_view levelName) { damage_.Load(damageFile, levelName); }
  DamageTable& GetDamageTable() { return damage_; }
  int32_t GetStartHealth(std::string_view type) const { return damage_.GetStartHealth(type); }
  DamageRecord GetDamageRecord(std::string_view type, std::string_view attack) const {
    return damage_.GetDamageRecord(type, attack);
  }

  Critter* GetHero() const override { return hero_; }
  // The hero's node calls this when it is built.
  void SetHero(Critter* hero) { hero_ = hero; }

  int32_t GetSpawnCounter() const { return spawnCounter_; }
  int32_t GetDataSpawnCounter() const { return dataSpawnCounter_; }
  // The counters made names are numbered from; they start again with every zone (Clear), and
  // a game started again in the same process (the test kit's) numbers them as a fresh start
  // does, so its critters, and the order they are saved in, are the same.
  void ResetSpawnCounters() {
    spawnCounter_ = 0;
    dataSpawnCounter_ = 0;
  }
  size_t GetRegisteredCount() const { return registry_.size(); }

 private:
  // The lower-cased name, or a generated one, made free of the registry.
  std::string FreeName(const std::string& name, const char* generatedFormat, int32_t& counter) const;
  Critter* MakeNode(const std::string& requestedName, const std::string& type) const;
  void PrepareNode(Critter& critter, const std::string& finalName, const std::string& type,
                   const char* typeNameOverride);
  void ApplyModel(Critter& critter, const ModelHandle& model) const;
  void AttachScripts(Critter& critter, const std::string& requestedName, const std::string& type) const;
  // Files the critter, renaming it when a script took its name meanwhile.
  void File(Critter& critter, int32_t& counter);
  // The live critters with the prefix (and zone) at this moment, for loops whose calls
  // may spawn, destroy or delete critters.
  std::vector<std::pair<std::string, Critter*>> Snapshot(std::string_view prefix, int32_t zone) const;
  // Whether the snapshot's entry still names that critter.
  bool StillFiled(const std::pair<std::string, Critter*>& entry) const;

  // The registry's critters in its order, remade after it changed: the searches by place
  // walk them every frame, and a flat list walks far faster than the tree.
  const std::vector<Critter*>& Ordered() const;

  std::map<std::string, Critter*, std::less<>> registry_;
  mutable std::vector<Critter*> ordered_;
  mutable bool orderedStale_ = true;
  DamageTable damage_;
  Critter* hero_ = nullptr;
  int32_t spawnCounter_ = 0;
  int32_t dataSpawnCounter_ = 0;
  CritterManager* previous_ = nullptr;
  CritterManagerInterface* previousInterface_ = nullptr;
};

// The current manager; null only during static construction and destruction.
CritterManager* GetCritterManager();
