#pragma once

// The registry of the particle effects alive in the scene. Every effect is made here:
// loaded through the particle-effect cache, given a name no other live effect has, kept
// by that name, started now or queued until the level has loaded, and announced to the
// create listeners. Effects registered as shared are simulated once by a template node
// and drawn by clones. The manager does not own the nodes: the scene graph does.
//
// One process-wide instance sits in the core system's slot. Its owner shuts it down
// explicitly before the engine goes (Shutdown); nothing runs at static destruction.
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"

class FireFlyNode;
class FireFlyEffectAsset;
class ParticleEffectCache;
struct ParticleVertex;

// Where a shared effect keeps its template; entries stay for the whole run, so clones may
// hold pointers to them.
struct SharedEffectEntry {
  FireFlyNode* templateNode = nullptr;
  int cloneCount = 0;
  float lastUpdateTime = -1.0f;
};

class TorvaParticleManager {
 public:
  // Told of every effect CreateEffect makes. A listener leaves the manager it registered
  // with when it is destroyed.
  class CreateListener {
   public:
    virtual ~CreateListener();
    virtual void OnEffectCreated(FireFlyNode* /*node*/) {}

   private:
    friend class TorvaParticleManager;
    TorvaParticleManager* registeredWith_ = nullptr;
  };

  // The scratch buffer's size in 36-byte vertices, shared by every particle draw.
  static constexpr std::uint32_t kScratchVertices = 24576;

  TorvaParticleManager();
  // Clears the maps only: the nodes belong to the scene.
  ~TorvaParticleManager();
  TorvaParticleManager(const TorvaParticleManager&) = delete;
  TorvaParticleManager& operator=(const TorvaParticleManager&) = delete;

  // The manager in the core system's slot (the process one unless a test put its own).
  static TorvaParticleManager* Get();

  // Never null: an effect that fails to load gives a node with no emitters.
  FireFlyNode* CreateEffect(std::string_view nodeName, std::string_view effectFile, bool start);
  // Under the scene root at the position, removing itself when done; null without a scene.
  FireFlyNode* SpawnEffectAt(std::string_view effectFile, const Vector3& position);
  // Under the zone node of that index, or the root for zone 0 or an unknown zone.
  FireFlyNode* SpawnEffectInZone(std::string_view nodeName, std::string_view effectFile, std::int32_t zone, bool start);
  // The live effect of that name in any case (the exact name first, then the lower-cased one).
  FireFlyNode* FindEffect(std::string_view name) const;
  // Every live effect whose key holds the text (case-sensitive), in key order.
  void FindEffectsMatching(const char* text, std::vector<FireFlyNode*>& out) const;
  void DestroyEffect(FireFlyNode* node);
  // DestroyEffect without the Destroy call: a node's destructor leaves the registry.
  void ForgetEffect(FireFlyNode* node);
  void DestroyAllEffects();
  void StartPendingEffects();
  // Refused when the file has a world-space emitter: every clone draws the template's
  // particles with its own matrix.
  void RegisterSharedEffect(std::string_view effectFile);
  std::string MakeUniqueName(std::string_view base);
  void AddCreateListener(CreateListener* listener);
  void RemoveCreateListener(CreateListener* listener);

  // Before the engine and its particle-effect cache go: every live effect freed of its
  // particle memory and destroyed, the templates deleted, the queues emptied and the
  // scratch buffer freed. The shared entries stay (dying clones still reach them).
  void Shutdown();

  bool IsStarted() const { return started_; }
  // The level manager clears it while a level loads.
  void SetStarted(bool started) { started_ = started; }
  const std::map<std::string, FireFlyNode*>& GetLiveEffects() const { return live_; }
  const std::vector<FireFlyNode*>& GetStartQueue() const { return startQueue_; }
  const std::vector<CreateListener*>& GetCreateListeners() const { return listeners_; }
  SharedEffectEntry* FindSharedEntry(std::string_view effectFile);

  // Made on first use, freed by Shutdown.
  ParticleVertex* GetScratchBuffer();

  // The cache effects load from: the one given here, else the engine's.
  void SetEffectCache(ParticleEffectCache* cache) { cache_ = cache; }
  ParticleEffectCache* GetEffectCache() const;

 private:
  AssetHandle<FireFlyEffectAsset> LoadEffect(std::string_view effectFile) const;

  bool started_ = false;
  std::map<std::string, FireFlyNode*> live_;
  std::vector<FireFlyNode*> startQueue_;
  std::unique_ptr<ParticleVertex[]> scratch_;
  std::map<std::string, SharedEffectEntry> shared_;
  std::vector<CreateListener*> listeners_;
  // Suffixes of unique names; only grows.
  int nameCounter_ = 0;
  ParticleEffectCache* cache_ = nullptr;
};
