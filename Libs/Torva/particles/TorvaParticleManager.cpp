/*
 * Loads, names, starts and tears down effect nodes, with CreateEffect as the path both spawn calls
 * go through. It loads the asset, makes a plain node or a clone of a shared template, files it in
 * live_ under a free name, starts or queues it, then tells the listeners. While started_ is false,
 * effects asked to start wait in startQueue_ for StartPendingEffects. Templates are never put in
 * live_, so Shutdown deletes them through shared_ instead.
 */
#include "particles/TorvaParticleManager.h"

#include <algorithm>
#include <cstdio>

#include "foundation/CoreSystem.h"
#include "foundation/LittleEndian.h"
#include "foundation/Strings.h"
#include "particles/FFlyEffect.h"
#include "particles/FireFlyNode.h"
#include "particles/FireFlyNodeClone.h"
#include "particles/ParticleDrawTarget.h"
#include "particles/ParticleEffectCache.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaEngine.h"

namespace {

// True when any emitter record of an effect image holds world-space particles. Records
// that lie outside the image are not looked at (the reader refuses such files anyway).
bool HasWorldSpaceEmitter(const std::uint8_t* image, std::size_t size) {
  if (image == nullptr || size < FlyFormat::kHeaderSize) return false;
  // Both values are widened to 64 bits, so the offset sums below cannot wrap and slip past the
  // size check.
  const std::uint64_t count = ReadU32(image + 24);
  const std::uint64_t offset = ReadU32(image + 36);
  constexpr std::uint64_t kFlagsField = FlyFormat::kDefinitionOffset + 80;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t field = offset + i * FlyFormat::kEmitterRecordSize + kFlagsField;
    // Fields only move forward with i, so the first one past the end finishes the scan, however
    // large the stored count is.
    if (field + 4 > size) break;
    if ((ReadU32(image + field) & FFlyEmitter::kFlagWorldSpace) != 0) return true;
  }
  return false;
}

// The process's manager: made before main, never destroyed (Shutdown does the work).
TorvaParticleManager* const processManager = [] {
  auto* manager = new TorvaParticleManager;
  CoreSystem::Instance().SetParticleManager(manager);
  return manager;
}();

}  // namespace

TorvaParticleManager::CreateListener::~CreateListener() {
  if (registeredWith_ != nullptr) registeredWith_->RemoveCreateListener(this);
}

TorvaParticleManager::TorvaParticleManager() = default;

TorvaParticleManager::~TorvaParticleManager() {
  // Listeners may outlive the manager: with the pointer cleared, their destructors do not call
  // back into it.
  for (CreateListener* listener : listeners_) listener->registeredWith_ = nullptr;
}

TorvaParticleManager* TorvaParticleManager::Get() {
  (void)processManager;
  return CoreSystem::Instance().GetParticleManager();
}

// Tries the cache set by hand, then the engine's static pointer, then the running engine. A
// pointer of another type fails its cast and counts as absent, so the result can be null.
ParticleEffectCache* TorvaParticleManager::GetEffectCache() const {
  if (cache_ != nullptr) return cache_;
  if (auto* cache = dynamic_cast<ParticleEffectCache*>(TorvaEngine::GetParticleCachePointer())) return cache;
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? dynamic_cast<ParticleEffectCache*>(engine->GetParticleEffectCache()) : nullptr;
}

AssetHandle<FireFlyEffectAsset> TorvaParticleManager::LoadEffect(std::string_view effectFile) const {
  ParticleEffectCache* cache = GetEffectCache();
  return cache != nullptr ? cache->Get(effectFile) : AssetHandle<FireFlyEffectAsset>();
}

FireFlyNode* TorvaParticleManager::CreateEffect(std::string_view nodeName, std::string_view effectFile, bool start) {
  AssetHandle<FireFlyEffectAsset> asset = LoadEffect(effectFile);
  FireFlyNode* node = nullptr;
  if (SharedEffectEntry* entry = FindSharedEntry(effectFile)) {
    // The template is made for the first clone, and again if a clone is wanted after Shutdown has
    // cleared the entry.
    if (entry->templateNode == nullptr) {
      auto* shared = new FireFlyNode(asset);
      shared->SetName(effectFile);
      // The template lives outside the scene: only its last clone deletes it.
      shared->SetRemoveWhenDone(false);
      shared->Start();
      entry->templateNode = shared;
      // The time the last template advanced at is no part of this one: a new game starts
      // the clock again and may pass through that time on its first frame.
      entry->lastUpdateTime = -1.0f;
    }
    node = new FireFlyNodeClone(entry);
    ++entry->cloneCount;
  } else {
    node = new FireFlyNode(asset);
  }
  const std::string name = MakeUniqueName(nodeName.empty() ? effectFile : nodeName);
  node->SetName(name);
  // The name is free at this point, so this cannot overwrite another node's entry.
  live_[name] = node;
  if (start) {
    if (started_) {
      node->Start();
    } else {
      startQueue_.push_back(node);
    }
  }
  // A listener may remove itself while told.
  const std::vector<CreateListener*> listeners = listeners_;
  for (CreateListener* listener : listeners) {
    // The loop walks a copy, so a listener removed by an earlier one is still in it. Checking the
    // real list first avoids calling one that may already be destroyed.
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) listener->OnEffectCreated(node);
  }
  return node;
}

FireFlyNode* TorvaParticleManager::SpawnEffectAt(std::string_view effectFile, const Vector3& position) {
  SceneManager* scene = SceneServices::GetSceneManager();
  // Checked before anything is created, so a missing scene leaves no unattached node in live_.
  if (scene == nullptr || scene->GetRoot() == nullptr) return nullptr;
  const std::string name = ToLower(effectFile);
  FireFlyNode* node = CreateEffect(name, effectFile, true);
  scene->GetRoot()->AddChild(node);
  node->SetRemoveWhenDone(true);
  node->SetPosition(position);
  return node;
}

FireFlyNode* TorvaParticleManager::SpawnEffectInZone(std::string_view nodeName, std::string_view effectFile,
                                                     std::int32_t zone, bool start) {
  SceneManager* scene = SceneServices::GetSceneManager();
  if (scene == nullptr || scene->GetRoot() == nullptr) return nullptr;
  // With an empty nodeName, CreateEffect names the node after effectFile in its original case, not
  // lower-cased.
  FireFlyNode* node = CreateEffect(ToLower(nodeName), effectFile, start);
  scene->AddNode(node, zone);
  return node;
}

FireFlyNode* TorvaParticleManager::FindEffect(std::string_view name) const {
  // Effects made directly keep the case they were named in: the name as given, then
  // lower-cased, then the first one that differs from it only in case.
  if (const auto exact = live_.find(std::string(name)); exact != live_.end()) return exact->second;
  const std::string lower = ToLower(name);
  if (const auto found = live_.find(lower); found != live_.end()) return found->second;
  for (const auto& [key, node] : live_) {
    if (key.size() == lower.size() && ToLower(key) == lower) return node;
  }
  return nullptr;
}

void TorvaParticleManager::FindEffectsMatching(const char* text, std::vector<FireFlyNode*>& out) const {
  const std::string_view needle = text != nullptr ? text : "";
  for (const auto& [name, node] : live_) {
    if (name.find(needle) != std::string::npos) out.push_back(node);
  }
}

void TorvaParticleManager::ForgetEffect(FireFlyNode* node) {
  for (auto it = live_.begin(); it != live_.end(); ++it) {
    // Searched by pointer, so the node itself is not touched and may already be in its destructor.
    if (it->second != node) continue;
    live_.erase(it);
    const auto queued = std::find(startQueue_.begin(), startQueue_.end(), node);
    if (queued != startQueue_.end()) startQueue_.erase(queued);
    return;
  }
}

void TorvaParticleManager::DestroyEffect(FireFlyNode* node) {
  for (const auto& [name, live] : live_) {
    if (live != node) continue;
    // Taken out first, so a ForgetEffect call from the node's destructor finds nothing. This
    // erases the entry the loop stands on, so the return below must stay.
    ForgetEffect(node);
    node->Destroy();
    return;
  }
}

void TorvaParticleManager::DestroyAllEffects() {
  // Destroy may reach back into the map (a child effect's node): walk a copy.
  std::vector<FireFlyNode*> nodes;
  nodes.reserve(live_.size());
  for (const auto& [name, node] : live_) nodes.push_back(node);
  for (FireFlyNode* node : nodes) node->Destroy();
  startQueue_.clear();
  live_.clear();
}

void TorvaParticleManager::StartPendingEffects() {
  // Moved to a local, so a Start that creates or forgets effects changes startQueue_ and not the
  // vector being walked.
  const std::vector<FireFlyNode*> queue = std::move(startQueue_);
  startQueue_.clear();
  for (FireFlyNode* node : queue) node->Start();
  started_ = true;
}

void TorvaParticleManager::RegisterSharedEffect(std::string_view effectFile) {
  AssetHandle<FireFlyEffectAsset> asset = LoadEffect(effectFile);
  if (!asset || asset->image == nullptr) return;
  if (HasWorldSpaceEmitter(asset->image, asset->imageSize)) return;
  // Registering a file twice keeps the existing entry, with its template and clone count. Keys are
  // lower-cased here and in FindSharedEntry, so case does not matter.
  shared_.try_emplace(ToLower(effectFile));
}

SharedEffectEntry* TorvaParticleManager::FindSharedEntry(std::string_view effectFile) {
  const auto found = shared_.find(ToLower(effectFile));
  // Map elements do not move when others are added, so clones can keep this address.
  return found != shared_.end() ? &found->second : nullptr;
}

std::string TorvaParticleManager::MakeUniqueName(std::string_view base) {
  std::string name(base);
  // An effect may already carry a formatted name ("smoke0"): keep counting until free.
  while (live_.count(name) != 0) {
    char suffix[16];
    // The counter is shared by all base names and the suffix goes on the base, not the last try.
    // With "smoke" and "smoke0" live and the counter at 0, "smoke" becomes "smoke1".
    std::snprintf(suffix, sizeof suffix, "%d", nameCounter_++);
    name = std::string(base) + suffix;
  }
  return name;
}

void TorvaParticleManager::AddCreateListener(CreateListener* listener) {
  if (listener == nullptr) return;
  // Removing first keeps each listener in the list once; adding it again moves it to the end.
  RemoveCreateListener(listener);
  listeners_.push_back(listener);
  listener->registeredWith_ = this;
}

void TorvaParticleManager::RemoveCreateListener(CreateListener* listener) {
  const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
  if (found == listeners_.end()) return;
  listeners_.erase(found);
  listener->registeredWith_ = nullptr;
}

ParticleVertex* TorvaParticleManager::GetScratchBuffer() {
  // 24576 vertices of 36 bytes make 884736 bytes, taken only once something asks for the buffer.
  if (scratch_ == nullptr) scratch_ = std::make_unique<ParticleVertex[]>(kScratchVertices);
  return scratch_.get();
}

void TorvaParticleManager::Shutdown() {
  // Pages go back while the counter that counts them still exists.
  for (const auto& [name, node] : live_) node->Kill();
  DestroyAllEffects();
  for (auto& [name, entry] : shared_) {
    FireFlyNode* shared = entry.templateNode;
    // Cleared before the delete, so code reaching the entry meanwhile sees no template rather than
    // a dying one.
    entry.templateNode = nullptr;
    delete shared;
  }
  scratch_.reset();
  // Effects created after this are queued again until the next StartPendingEffects.
  started_ = false;
}
