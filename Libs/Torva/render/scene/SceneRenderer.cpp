// The scene renderer's object, its metrics and the frame: SetView, Render and the passes
// over its lists and buckets.

#include "render/scene/SceneRenderer.h"

#include <algorithm>
#include <thread>

#include "foundation/BaseMetric.h"
#include "foundation/CWorkQueue.h"
#include "foundation/MetricsCounter.h"
#include "foundation/MetricsTable.h"
#include "foundation/MetricsTimer.h"
#include "foundation/math/Frustum.h"
#include "render/device/CRenderImmMode.h"
#include "render/device/GPUMetricsTimer.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/effects/TorvaSky.h"
#include "render/lights/LightLists.h"
#include "render/lights/ShadowBuffers.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelDrawRequest.h"
#include "render/scene/OcclusionPredicates.h"
#include "render/scene/RenderWorkThread.h"
#include "render/shaders/ShaderConstants.h"
#include "render/world/FogZone.h"
#include "render/world/WorldSettings.h"
#include "scene/RootNode.h"
#include "scene/TorvaCamera.h"

namespace {

constexpr const char* kBucketNames[SceneRenderer::kBucketCount] = {
    "DotShadow", "Gator",           "FireFly",         "HeatShimmer",           "FogZone",
    "EdgeGlow",  "CustomGator",     "RenderNodeLast",  "RenderChunkLast",       "RenderChunkAboveWater",
    "RenderGatorAboveWater",        "RenderNodeAboveWater"};
constexpr const char* kWorldPassNames[3] = {"OpaqueWorld", "AlphaWorld", "OpaqueInAlphaWorld"};
constexpr const char* kNodePassNames[3] = {"OpaqueNodes", "AlphaNodes", "OpaqueNodesInAlphaNode"};

// Metric slots.
constexpr int kMetricSceneCullTime = 15;
constexpr int kReservedCapacity = 256;

SceneRenderer::UnderWaterTest underWaterTest = nullptr;

std::uint32_t PackChannel(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::min(scaled, 255.0f));
}

}  // namespace

SceneFarCull& GetSceneFarCull() {
  static SceneFarCull farCull;
  return farCull;
}

const char* SceneRenderer::GetBucketName(int bucket) {
  return bucket >= 0 && bucket < kBucketCount ? kBucketNames[bucket] : "";
}

const char* SceneRenderer::GetWorldPassName(int pass) { return pass >= 0 && pass < 3 ? kWorldPassNames[pass] : ""; }

const char* SceneRenderer::GetNodePassName(int pass) { return pass >= 0 && pass < 3 ? kNodePassNames[pass] : ""; }

SceneRenderer::SceneRenderer(std::uintptr_t ownerValue) : ownerValue_(ownerValue) {
  ClearLists();
  RegisterMetrics();
  CreateBuffers();
}

SceneRenderer::~SceneRenderer() { Reset(); }

void SceneRenderer::CreateBuffers() { instanceData_.CreateChunkBuffer(); }

void SceneRenderer::ClearLists() {
  opaqueChunkList_.clear();
  alphaChunkList_.clear();
  bogChunkList_.clear();
  mirrorChunkList_.clear();
  zoneList_.clear();
  opaqueList_.clear();
  alphaList_.clear();
  screenSpaceList_.clear();
  mirrorMeshList_.clear();
  billboardChunkList_.clear();
  for (RenderItemList& bucket : buckets_) bucket.clear();
  gatorBucketInSlices_ = false;
  listsInSlices_ = false;
  placeInPoses_ = false;
  opaqueOrder_.clear();
  alphaOrder_.clear();
  opaqueKept_.clear();
  alphaKept_.clear();
  skyNode_ = nullptr;
  waterNode_ = nullptr;
  waterHeight_ = 0.0f;
  cachedMaterial_ = -1;
  cachedZone_ = nullptr;
}

void SceneRenderer::Reset() {
  ClearLists();
  mirrorRenderers_.clear();
  // A new world: the mirror keys (its zone records and nodes) are about to go.
  if (parent_ == nullptr) ClearMirrorQueries();
  for (RenderItemList& bucket : buckets_) bucket.reserve(kReservedCapacity);
  opaqueList_.reserve(kReservedCapacity);
  alphaList_.reserve(kReservedCapacity);
  nodeArray_.reserve(kReservedCapacity);
  const Vector3& ambient = GetWorldSettings().globalAmbient;
  ambientColour_ = PackChannel(ambient.z) << 16 | PackChannel(ambient.y) << 8 | PackChannel(ambient.x);
}

void SceneRenderer::RegisterMetrics() {
  MetricsTable* table = MetricsTable::Get();
  if (table == nullptr) return;
  struct Entry {
    const char* name;
    int slot;
    int kind;  // 0 CPU timer, 1 GPU timer, 2 counter
    std::uint32_t colour;
  };
  static constexpr Entry kEntries[] = {
      {"SceneCullTime", 15, 0, 0xFF0000FFu},     {"CPUParticlesTime", 18, 0, 0xFF0000FFu},
      {"GPUParticlesTime", 19, 1, 0xFF0000FFu},  {"CPUMiscTime", 21, 0, 0xFF0000FFu},
      {"GPUMiscTime", 20, 1, 0xFF0000FFu},       {"NumChunksRendered", 10, 2, 0xFFFFFFFFu},
      {"NumChunkVerts", 9, 2, 0xFFFFFFFFu},      {"NumNodesRendered", 11, 2, 0xFFFFFFFFu},
      {"NumMirrors", 12, 2, 0xFFFFFFFFu},        {"NumMisc", 14, 2, 0xFFFFFFFFu},
  };
  for (const Entry& entry : kEntries) {
    // A taken slot keeps its metric: a second renderer feeds the one registered.
    if (table->GetMetric(entry.slot) != nullptr) continue;
    DebugMetrics::BaseMetric* metric = nullptr;
    if (entry.kind == 0) {
      metric = new DebugMetrics::MetricsTimer(entry.name, entry.colour);
    } else if (entry.kind == 1) {
      metric = new GPUMetricsTimer(entry.name, entry.colour);
    } else {
      metric = new DebugMetrics::MetricsCounter(entry.name, entry.colour);
    }
    if (MetricsTable::MetricsOn()) metric->enabled = true;
    if (!table->RegisterMetric(entry.slot, metric)) delete metric;
  }
}

void SceneRenderer::AddMetric(int slot, std::int32_t amount) {
  if (!MetricsTable::MetricsOn()) return;
  MetricsTable* table = MetricsTable::Get();
  DebugMetrics::BaseMetric* metric = table != nullptr ? table->GetMetric(slot) : nullptr;
  if (metric != nullptr) metric->Add(amount);
}

GatorNode* SceneRenderer::FindTaddoNode() const {
  if (root_ == nullptr) return nullptr;
  std::vector<TorvaSceneNode*> walk{root_};
  for (std::size_t i = 0; i < walk.size(); ++i) {
    TorvaSceneNode* node = walk[i];
    if (node->IsAlive() && node->GetKind() == TorvaSceneNode::kKindModel && node->GetName() == "taddo") {
      auto* model = dynamic_cast<GatorNode*>(node);
      if (model != nullptr && model->CastsShadow()) return model;
    }
    const std::vector<TorvaSceneNode*>& children = node->GetChildren();
    walk.insert(walk.end(), children.begin(), children.end());
  }
  return nullptr;
}

void SceneRenderer::SetUnderWaterTest(UnderWaterTest test) { underWaterTest = test; }

bool SceneRenderer::IsCameraUnderWater() const {
  return waterNode_ != nullptr && underWaterTest != nullptr && underWaterTest(*waterNode_);
}

void SceneRenderer::QueueJob(CRenderWorkThread& job) {
  CWorkQueue* queue = workQueue_ != nullptr ? workQueue_ : GetWorkQueue();
  if (queue != nullptr && queue->GetWorkerCount() > 0) {
    queue->Submit(&job);
    return;
  }
  // No worker would ever take it: run it here.
  job.Reset();
  job.Run();
  job.done.store(true, std::memory_order_release);
}

void SceneRenderer::WaitForJob(const CRenderWorkThread& job) {
  // A helper is a few tens of microseconds from done: spin first, for a system call costs
  // as much; then let others run.
  for (int spin = 0; spin < 4096; ++spin) {
    if (job.IsDone()) return;
    RenderCpuRelax();
  }
  while (!job.IsDone()) std::this_thread::yield();
}

bool SceneRenderer::IsPhaseOpen(std::int32_t kind, std::uint64_t phase) const {
  const std::atomic<std::uint64_t>& open = kind == CRenderWorkThread::kCollectNodes ? collectOpen_ : poseOpen_;
  return open.load(std::memory_order_acquire) == phase;
}

bool SceneRenderer::AwaitPhase(std::int32_t kind, std::uint64_t phase) const {
  if (IsPhaseOpen(kind, phase)) return true;
  // The frame's walk or its depth sort is a few hundred microseconds at most: a helper that
  // waits longer has found a frame it cannot help, and leaves.
  const auto until = std::chrono::steady_clock::now() + kPhaseWait;
  for (;;) {
    for (int spin = 0; spin < 64; ++spin) {
      if (IsPhaseOpen(kind, phase)) return true;
      RenderCpuRelax();
    }
    if (std::chrono::steady_clock::now() >= until) return IsPhaseOpen(kind, phase);
  }
}

CWorkQueue* SceneRenderer::ActiveQueue() const { return workQueue_ != nullptr ? workQueue_ : GetWorkQueue(); }

int SceneRenderer::WorkerCount() const {
  const CWorkQueue* queue = ActiveQueue();
  return queue != nullptr ? static_cast<int>(queue->GetWorkerCount()) : 0;
}

std::size_t SceneRenderer::QueueHelpers(std::vector<std::unique_ptr<CRenderWorkThread>>& jobs, std::int32_t kind,
                                       std::size_t first, std::size_t count, std::uint64_t phase) {
  CWorkQueue* queue = ActiveQueue();
  if (queue == nullptr || count == 0) return 0;
  while (jobs.size() < first + count) jobs.push_back(std::make_unique<CRenderWorkThread>(this, kind));
  helperBatch_.clear();
  for (std::size_t i = first; i < first + count; ++i) {
    jobs[i]->SetPhase(phase);
    helperBatch_.push_back(jobs[i].get());
  }
  // One wake for the batch: a wake costs this thread a system call.
  queue->SubmitBatch(helperBatch_.data(), helperBatch_.size());
  return count;
}

std::size_t SceneRenderer::HelpersFor(std::size_t slices, int threads) {
  if (threads <= 1 || slices <= 1) return 0;
  return std::min(slices - 1, static_cast<std::size_t>(threads - 1));
}

void SceneRenderer::FinishHelpers(const std::vector<std::unique_ptr<CRenderWorkThread>>& jobs, std::size_t count) {
  CWorkQueue* queue = ActiveQueue();
  for (std::size_t i = 0; i < count; ++i) {
    // A helper no worker has taken yet would only find the slices gone: take it back
    // rather than wait for a worker to wake.
    if (queue != nullptr && queue->Withdraw(jobs[i].get())) {
      jobs[i]->done.store(true, std::memory_order_release);
    } else {
      WaitForJob(*jobs[i]);
    }
  }
}

void SceneRenderer::SetView(TorvaCamera* camera, RootNode* root) {
  camera_ = camera;
  root_ = root;
  frameNumber_ = root != nullptr ? root->GetLastDrawnFrame() : 0;
  if (camera != nullptr) {
    camera->GetViewMatrix(view_);
    projection_ = camera->GetProjectionMatrix();
    Frustum frustum;
    camera->ComputeFrustum(frustum, false);
    for (int i = 0; i < 5; ++i) planes_[static_cast<std::size_t>(i)] = frustum.planes[i];
    cameraPosition_ = camera->GetWorldPosition();
  }
  const WorldSettings& settings = GetWorldSettings();
  if (root != nullptr && settings.fogOverride) {
    root->fogNear = settings.fogNear;
    root->fogFar = settings.fogFar;
    // Held to 0..255 first: a colour read from a file may be out of range, infinite or NaN,
    // and such a float has no unsigned value.
    const auto channel = [](float value) {
      const float scaled = value * 255.0f;
      return scaled > 0.0f ? static_cast<std::uint32_t>(scaled < 255.0f ? scaled : 255.0f) : 0u;
    };
    root->fogColor = 0xFF000000u | channel(settings.fogColour.x) << 16 | channel(settings.fogColour.y) << 8 |
                     channel(settings.fogColour.z);
  }
  const float fogFar = root != nullptr ? root->fogFar : 0.0f;
  if (fogFar != 0.0f) {
    cullDistance_ = fogFar + 20.0f;
  } else {
    cullDistance_ = camera != nullptr ? camera->farPlane : 0.0f;
  }
  if (MetricsTable::MetricsOn()) {
    for (int slot = kMetricNumChunkVerts; slot <= kMetricSceneCullTime; ++slot) ResetMetric(slot);
    for (int slot = 18; slot <= 21; ++slot) ResetMetric(slot);
  }
  KeepDrawLists(buckets_[kBucketRenderNodeAboveWater]);
  for (RenderItemList& bucket : buckets_) bucket.clear();
  gatorBucketInSlices_ = false;
}

RenderItemList& SceneRenderer::GetBucket(int bucket) {
  RenderItemList& list = buckets_[static_cast<std::size_t>(bucket)];
  if (bucket == kBucketGator && gatorBucketInSlices_) {
    gatorBucketInSlices_ = false;
    const std::size_t count = std::min(collectOut_.size(), static_cast<std::size_t>(collectSlices_.GetCount()));
    for (std::size_t slice = 0; slice < count; ++slice) {
      RenderItemList& from = collectOut_[slice].buckets[kBucketGator];
      list.insert(list.end(), from.begin(), from.end());
      from.clear();
    }
  }
  return list;
}

namespace {

bool Shallower(const SceneRenderer::DepthOrder& a, const SceneRenderer::DepthOrder& b) { return a.depth < b.depth; }

// Equal depths keep their order, as std::stable_sort keeps them, but the merges go through
// storage kept from frame to frame instead of a buffer taken for each sort.
void StableSortByDepth(SceneRenderer::DepthOrderList& keys, SceneRenderer::DepthOrderList& scratch) {
  constexpr std::size_t kRun = 16;
  const std::size_t count = keys.size();
  for (std::size_t lo = 0; lo < count; lo += kRun) {
    const std::size_t hi = std::min(count, lo + kRun);
    for (std::size_t i = lo + 1; i < hi; ++i) {
      const SceneRenderer::DepthOrder key = keys[i];
      std::size_t at = i;
      for (; at > lo && key.depth < keys[at - 1].depth; --at) keys[at] = keys[at - 1];
      keys[at] = key;
    }
  }
  if (count <= kRun) return;
  scratch.resize(count);
  for (std::size_t width = kRun; width < count; width *= 2) {
    for (std::size_t lo = 0; lo < count; lo += 2 * width) {
      const auto first = keys.begin() + static_cast<std::ptrdiff_t>(lo);
      const auto middle = keys.begin() + static_cast<std::ptrdiff_t>(std::min(count, lo + width));
      const auto last = keys.begin() + static_cast<std::ptrdiff_t>(std::min(count, lo + 2 * width));
      std::merge(first, middle, middle, last, scratch.begin() + static_cast<std::ptrdiff_t>(lo), Shallower);
    }
    keys.swap(scratch);
  }
}

}  // namespace

void SceneRenderer::OrderByDepth(RenderItemList& list, DepthOrderList& order, DepthOrderList& scratch) {
  order.resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) order[i] = {list[i].viewDepth, list[i].isModel, &list[i]};
  StableSortByDepth(order, scratch);
}

void SceneRenderer::SortByDepth(RenderItemList& list) {
  // The items are large: sort their keys, then move each item once.
  OrderByDepth(list, sortKeys_, sortKeyScratch_);
  bool ordered = true;
  for (std::size_t i = 0; i < sortKeys_.size() && ordered; ++i) ordered = sortKeys_[i].item == &list[i];
  if (ordered) return;
  sortScratch_.clear();
  sortScratch_.reserve(list.size());
  for (const DepthOrder& key : sortKeys_) sortScratch_.push_back(std::move(*key.item));
  list.swap(sortScratch_);
  sortScratch_.clear();
}

void SceneRenderer::OrderForPlacing(RenderItemList& list, RenderItemList& kept, DepthOrderList& order,
                                    DepthOrderList CollectSlice::*held) {
  order.clear();
  if (!listsInSlices_) {
    SortByDepth(list);
    return;
  }
  // The runs in filing order: each slice's, then the list's own.
  const std::size_t slices = std::min(collectOut_.size(), static_cast<std::size_t>(collectSlices_.GetCount()));
  sortRunEnds_.clear();
  for (std::size_t slice = 0; slice < slices; ++slice) {
    const DepthOrderList& run = collectOut_[slice].*held;
    if (run.empty()) continue;
    order.insert(order.end(), run.begin(), run.end());
    sortRunEnds_.push_back(order.size());
  }
  if (!list.empty()) {
    OrderByDepth(list, sortOwn_, sortKeyScratch_);
    order.insert(order.end(), sortOwn_.begin(), sortOwn_.end());
    sortRunEnds_.push_back(order.size());
  }
  // Neighbouring runs merged in pairs, the earlier run first on equal depths, until one is
  // left: the order a stable sort of all the items in filing order gives.
  const std::size_t count = order.size();
  sortKeyScratch_.resize(count);
  while (sortRunEnds_.size() > 1) {
    sortRunScratch_.clear();
    std::size_t lo = 0;
    for (std::size_t run = 0; run < sortRunEnds_.size(); run += 2) {
      const std::size_t middle = sortRunEnds_[run];
      const std::size_t hi = run + 1 < sortRunEnds_.size() ? sortRunEnds_[run + 1] : middle;
      const auto at = [&order](std::size_t i) { return order.begin() + static_cast<std::ptrdiff_t>(i); };
      std::merge(at(lo), at(middle), at(middle), at(hi), sortKeyScratch_.begin() + static_cast<std::ptrdiff_t>(lo),
                 Shallower);
      sortRunScratch_.push_back(hi);
      lo = hi;
    }
    order.swap(sortKeyScratch_);
    sortRunEnds_.swap(sortRunScratch_);
  }
  // The own items go to kept's storage (the order points into it), and the list takes last
  // frame's at this frame's size: stale items that the pose slices overwrite.
  kept.resize(count);
  list.swap(kept);
  placeInPoses_ = true;
}

void SceneRenderer::DrawNodeBucket(int bucket, bool stamp) {
  for (RenderItem& item : buckets_[static_cast<std::size_t>(bucket)]) {
    if (item.node == nullptr) continue;
    Matrix4 world;
    item.node->GetWorldMatrix(world);
    item.node->Render(world);
    if (stamp) item.node->SetLastDrawnFrame(frameNumber_);
  }
}

void SceneRenderer::DrawWater() {
  if (waterNode_ != nullptr) waterNode_->Render(Matrix4{});
}

void SceneRenderer::RenderBucket(int bucket) {
  switch (bucket) {
    case kBucketDotShadow:
      // The shadows the pose preparation found, at the world matrices it saw, each with its
      // owner's shadow texture and opacity: this renderer draws models from their prepared
      // records, never through their own render, so drawn plain at full strength here a
      // monster's shadow texture would never show and a fading model would keep a full shadow.
      for (const SceneInstanceData::BucketEntry& entry : instanceData_.GetShadowBucket()) {
        if (entry.node != nullptr) entry.node->Render(entry.world);
      }
      break;
    case kBucketFireFly:
      DrawNodeBucket(bucket, false);
      break;
    case kBucketFogZone: {
      // World fog zones are drawn together (the zone holding the camera fogs the whole
      // view); any other node of the kind draws itself.
      // Taken from the member and given back, so a frame with fog allocates nothing and a
      // draw reached from inside this one keeps a list of its own.
      std::vector<FogZone*> zones = std::move(fogZones_);
      zones.clear();
      for (const RenderItem& item : buckets_[static_cast<std::size_t>(bucket)]) {
        if (item.node == nullptr) continue;
        if (auto* zone = dynamic_cast<FogZone*>(item.node)) {
          zones.push_back(zone);
        } else {
          Matrix4 world;
          item.node->GetWorldMatrix(world);
          item.node->Render(world);
        }
      }
      if (!zones.empty()) FogZone::RenderFogZones(zones);
      fogZones_ = std::move(zones);
      break;
    }
    case kBucketCustomGator:
    case kBucketRenderNodeLast:
    case kBucketRenderGatorAboveWater:
      DrawNodeBucket(bucket, true);
      break;
    case kBucketRenderChunkLast:
    case kBucketRenderChunkAboveWater: {
      RenderItemList& list = buckets_[static_cast<std::size_t>(bucket)];
      RenderWorldList(1, list, static_cast<int>(list.size()) - 1, -1, -1);
      break;
    }
    case kBucketRenderNodeAboveWater: {
      RenderItemList& list = buckets_[static_cast<std::size_t>(bucket)];
      SortByDepth(list);
      RenderNodes(1, list, static_cast<int>(list.size()) - 1, -1, -1);
      break;
    }
    default:
      break;  // Gator and EdgeGlow are collected, not drawn; the shimmer pass draws its own
  }
}

void SceneRenderer::RenderPass(int pass, bool world, bool nodes) {
  RenderItemList& list = pass == 0 ? opaqueList_ : alphaList_;
  if (list.empty()) return;
  if (RenderContext* context = GetRenderContext()) {
    Matrix4 viewProj;
    Matrix4::Multiply(context->viewMatrix, context->projectionMatrix, viewProj);
    context->SetVertexMatrix(kRegWorld, Matrix4{});
    context->SetVertexMatrix(kRegView, context->viewMatrix);
    context->SetVertexMatrix(kRegProjection, context->projectionMatrix);
    context->SetVertexMatrix(kRegViewProj, viewProj);
  }
  const int size = static_cast<int>(list.size());
  const int first = pass == 0 ? 0 : size - 1;
  const int end = pass == 0 ? size : -1;
  const int step = pass == 0 ? 1 : -1;
  if (pass == 1) {
    if (nodes) RenderNodes(pass, list, first, end, step);
    if (world) RenderWorldList(pass, list, first, end, step);
  } else {
    if (world) RenderWorldList(pass, list, first, end, step);
    if (nodes) RenderNodes(pass, list, first, end, step);
  }
}

void SceneRenderer::Render() {
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = GetRenderContext();
  const WorldSettings& settings = GetWorldSettings();
  const std::uint32_t flags = renderFlags_;

  StartMetric(kMetricSceneCullTime);
  // Last frame's sky, while it is sure to be alive.
  TorvaSceneNode* knownSky = skyStructure_ == TorvaSceneNode::GetStructureVersion() &&
                                     skyDeaths_ == TorvaSceneNode::GetDeathCount()
                                 ? skyNode_
                                 : nullptr;
  // The collection helpers file the scene's nodes while this thread clears, draws the sky
  // and prepares the lights; none of those deletes a node. This thread then takes the
  // slices still free. When the last frame needed helpers they are queued before the walk,
  // so that they are awake once it is cut into slices (a wake takes longer than the walk);
  // otherwise as soon as it is cut, when it needs them. A scene too small to gain from
  // helpers is filed by this thread alone, and no worker wakes.
  const int threads = WorkerCount() + 1;
  const std::uint64_t phase = ++framePhase_;
  if (threads > 1) ClaimLanes();
  std::size_t collectHelpers = QueueHelpers(
      collectJobs_, CRenderWorkThread::kCollectNodes, 0,
      std::min(earlyHelpers_, static_cast<std::size_t>(std::max(threads - 1, 0))), phase);
  BeginCollect(threads);
  OpenPhase(collectOpen_, phase);
  earlyHelpers_ = HelpersFor(static_cast<std::size_t>(collectSlices_.GetCount()), threads);
  if (earlyHelpers_ > collectHelpers) {
    collectHelpers += QueueHelpers(collectJobs_, CRenderWorkThread::kCollectNodes, collectHelpers,
                                   earlyHelpers_ - collectHelpers, phase);
  }

  if (context != nullptr) context->Clear(0, true, true, true);
  bool skyDrawn = false;
  if (knownSky != nullptr && (flags & kFlagSky) != 0) {
    if (auto* sky = dynamic_cast<TorvaSky*>(knownSky)) RenderSky(*sky);
    skyDrawn = true;
  }
  Matrix4 viewProj;
  SetModelTransformConstants(viewProj);
  if ((flags & kFlagLights) != 0 && camera_ != nullptr && walkTaddo_ != nullptr) PrepareFrameLights(*camera_);

  // The collection helpers carry on into the pose phase.
  CollectAndJoin();

  if (!skyDrawn && skyNode_ != nullptr && (flags & kFlagSky) != 0) {
    if (auto* sky = dynamic_cast<TorvaSky*>(skyNode_)) RenderSky(*sky);
  }
  CollectWorldChunks();
  instanceData_.ResetChunkRecords();
  droppedChunks_ = 0;
  CullWorldChunks(0);
  CullWorldChunks(1);
  instanceData_.UploadChunkRecords();
  OrderForPlacing(opaqueList_, opaqueKept_, opaqueOrder_, &CollectSlice::opaqueOrder);
  OrderForPlacing(alphaList_, alphaKept_, alphaOrder_, &CollectSlice::alphaOrder);
  listsInSlices_ = false;
  SortByDepth(buckets_[kBucketFireFly]);

  BeginPoses(threads);
  OpenPhase(poseOpen_, phase);
  // Pose helpers only for what the collection's helpers leave: a scene of few nodes and
  // many models, or a collection helper that gave up waiting (a long walk or sort). One
  // not done now sees the phase open.
  std::size_t stillHelping = 0;
  for (std::size_t i = 0; i < collectHelpers; ++i) stillHelping += collectJobs_[i]->IsDone() ? 0 : 1;
  const std::size_t poseWanted = HelpersFor(static_cast<std::size_t>(poseSlices_.GetCount()), threads);
  const std::size_t poseHelpers = QueueHelpers(poseJobs_, CRenderWorkThread::kPreparePoses, 0,
                                               poseWanted > stillHelping ? poseWanted - stillHelping : 0, phase);
  if ((flags & kFlagMirrors) != 0) PrepareMirrors();
  StopMetric(kMetricSceneCullTime);

  // The opaque world list is drawn while the helpers prepare the poses, unless they are
  // placing its items.
  const bool worldAfterPoses = placeInPoses_;
  if ((flags & kFlagOpaqueWorld) != 0 && !worldAfterPoses) RenderPass(0, true, false);
  PrepareAndJoinPoses();
  // Every slice is joined; helpers may still be on their way out.
  FinishHelpers(collectJobs_, collectHelpers);
  FinishHelpers(poseJobs_, poseHelpers);
  FinishPoseJoin();
  if ((flags & kFlagOpaqueWorld) != 0 && worldAfterPoses) RenderPass(0, true, false);
  instanceData_.UploadInstances();

  if ((flags & kFlagOpaqueNodes) != 0) {
    RenderPass(0, false, true);
    RenderPass(2, false, true);
  }
  RenderBucket(kBucketDotShadow);

  const bool waterShown = (flags & kFlagWater) != 0 && waterNode_ != nullptr;
  const bool underWater = waterShown && IsCameraUnderWater();
  if (!settings.renderWaterLast && waterShown && !underWater) DrawWater();

  if ((flags & kFlagMirrors) != 0 && root_ != nullptr) {
    const float fogNear = root_->fogNear;
    const float fogFar = root_->fogFar;
    root_->fogNear = 9.5f;
    root_->fogFar = 10.0f;
    for (const std::unique_ptr<SceneRenderer>& mirror : mirrorRenderers_) mirror->RenderMirror();
    root_->fogNear = fogNear;
    root_->fogFar = fogFar;
  }
  if ((flags & kFlagBog) != 0) RenderBogChunkPass();
  if ((flags & kFlagCustomGator) != 0) RenderBucket(kBucketCustomGator);
  if ((flags & kFlagBog) != 0) RenderBogBillboardPass();
  // After every opaque surface and before the translucents, so that glass and particles in
  // front stay sharp.
  if ((flags & kFlagHeatShimmer) != 0) RenderHeatShimmerPass();

  if (!settings.renderAlphaNodesFirst) {
    if ((flags & kFlagAlphaWorld) != 0) RenderPass(1, true, false);
    RenderBucket(kBucketFogZone);
    if ((flags & kFlagParticles) != 0) RenderBucket(kBucketFireFly);
    if ((flags & kFlagAlphaNodes) != 0) RenderPass(1, false, true);
  } else {
    RenderBucket(kBucketFogZone);
    if ((flags & kFlagAlphaNodes) != 0) RenderPass(1, false, true);
    if ((flags & kFlagParticles) != 0) RenderBucket(kBucketFireFly);
    if ((flags & kFlagAlphaWorld) != 0) RenderPass(1, true, false);
  }
  if ((flags & kFlagAlphaWorld) != 0) RenderBucket(kBucketRenderChunkLast);
  if ((flags & kFlagAlphaNodes) != 0) RenderBucket(kBucketRenderNodeLast);
  if (settings.renderWaterLast && waterShown && !underWater) DrawWater();
  if ((flags & kFlagAlphaWorld) != 0) RenderBucket(kBucketRenderChunkAboveWater);
  if ((flags & kFlagParticles) != 0) RenderBucket(kBucketRenderGatorAboveWater);
  if ((flags & kFlagAlphaNodes) != 0) RenderBucket(kBucketRenderNodeAboveWater);
  if (underWater) DrawWater();
  if ((flags & (kFlagDebugNodeBounds | kFlagDebugChunkBounds)) != 0) DrawDebugBounds();

  if (renderer != nullptr) renderer->UpscaleToBackBuffer(false);
  if ((flags & kFlagScreenSpace) != 0) {
    for (RenderItem& item : screenSpaceList_) {
      if (item.node != nullptr) item.node->Render(Matrix4{});
    }
  }
  // The immediate-mode buffer starts again each scene frame.
  if (plix::CRenderImmMode* immediate = plix::GetImmediateRenderer()) immediate->ImmResetState();
  if (GetLightDebugMode() >= 0) DrawLightDebug(2);
  if (context != nullptr) context->SetCullMode(context->GetMirror() ? RenderContext::kCullClockwise
                                                                     : RenderContext::kCullCounterClockwise);
}
