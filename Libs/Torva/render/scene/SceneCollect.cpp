// The scene renderer's collection: the walk over the scene and the filing of each node, the
// world chunks of the zones and their per-frame culling with instance records, and the
// pose preparation of the models kept.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "foundation/MetricsTable.h"
#include "render/assets/Material.h"
#include "render/assets/MaterialCache.h"
#include "render/assets/TextureAsset.h"
#include "render/effects/HeatShimmer.h"
#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "render/scene/ParticleBoundsSource.h"
#include "render/scene/SceneRenderer.h"
#include "render/world/FldImage.h"
#include "render/world/WorldData.h"
#include "render/world/WorldSettings.h"
#include "render/world/ZoneNode.h"
#include "scene/RootNode.h"

namespace {

constexpr int kMetricNumChunksRendered = 10;
constexpr int kMetricNumNodesRendered = 11;
constexpr float kEmptyParticleSize = 0.5f;
// Compared as a view: the length first, then five bytes (no strlen per model).
constexpr std::string_view kTaddoName = "taddo";
// The least nodes, and models to pose, for which the frame wakes workers (measured with
// the scene-render benchmarks: smaller scenes drew no faster with them). A scene whose last
// frame posed at least kLeastBonesForHelpers skinned bones gains from them from
// kLeastNodesWithBones nodes.
constexpr std::size_t kLeastNodesForHelpers = 3000;
constexpr std::size_t kLeastPosesForHelpers = 800;
constexpr std::size_t kLeastNodesWithBones = 1000;
constexpr std::uint64_t kLeastBonesForHelpers = 8000;

// The calling thread's part of a phase while helpers take slices: runs free slices and
// joins each finished one in order as soon as it can, so the joins overlap the helpers'
// slices. Returns once every slice is joined.
template <class RunSlice, class JoinSlice>
void RunAndJoinInOrder(RenderSlices& slices, int lane, RunSlice run, JoinSlice join) {
  const int count = slices.GetCount();
  int joined = 0;
  while (joined < count) {
    if (slices.IsFinished(joined)) {
      join(joined++);
      continue;
    }
    const int slice = slices.Take(lane);
    if (slice >= 0) {
      run(slice);
    } else {
      RenderCpuRelax();  // the slice is a helper's, nearly done
    }
  }
}

float LargestSide(const Vector3& min, const Vector3& max) {
  return std::max({max.x - min.x, max.y - min.y, max.z - min.z});
}

Material* RecordMaterial(const ZoneNode& zone, const ZoneRecord& record) {
  const std::vector<MaterialHandle>& materials = zone.GetMaterials();
  if (record.localMaterial < materials.size() && materials[record.localMaterial]) {
    return materials[record.localMaterial].Get();
  }
  MaterialCache* cache = GetMaterialCache();
  return cache != nullptr ? cache->GetDefaultMaterial().Get() : nullptr;
}

// The texture that decides a chunk's translucency: the base map, else the detail map.
const TextureAsset* DecidingTexture(const Material* material) {
  if (material == nullptr) return nullptr;
  if (material->base) return material->base.Get();
  return material->detail ? material->detail.Get() : nullptr;
}

std::uint8_t ByteOr255(std::int32_t value) {
  return value >= 0 && value < 0xFF ? static_cast<std::uint8_t>(value) : 0xFF;
}

}  // namespace

std::size_t SceneRenderer::SliceCount(std::size_t items, int threads, std::size_t leastPerSlice,
                                      std::size_t leastForHelpers) {
  // Below the least, waking a worker costs more than the slices it would take.
  if (threads <= 1 || items < leastForHelpers) return 1;
  // Small slices: a helper that wakes late holds the others up by one slice at most.
  const std::size_t wanted = (items + leastPerSlice - 1) / leastPerSlice;
  return std::clamp<std::size_t>(wanted, 1, std::size_t(threads) * 4);
}

float SceneRenderer::ViewDepth(const Vector3& centre) const { return view_.TransformPoint(centre).z; }

bool SceneRenderer::PlaneTest(const RenderItem& item, float extraFar) const {
  const Vector3& c = item.centre;
  const float s = item.size;
  float value = 0.0f;
  for (const Vector4& plane : planes_) {
    value = plane.x * c.x + plane.y * c.y + plane.z * c.z + plane.w;
    if (value <= -s) return false;
  }
  if (cullDistance_ != 0.0f && value >= s + cullDistance_) return false;
  if (extraFar != 0.0f && value >= s + extraFar) return false;
  return true;
}

bool SceneRenderer::MakeNodeItem(TorvaSceneNode& node, RenderItem& item) const {
  const BoundingBox box = node.GetBounds();
  item.boxMin = box.min;
  item.boxMax = box.max;
  node.GetWorldMatrix(item.world);
  item.worldKnown = 1;
  item.centre = item.world.TransformPoint((box.min + box.max) * 0.5f);
  item.size = LargestSide(box.min, box.max);
  item.viewDepth = std::max(0.0f, ViewDepth(item.centre) + node.GetParam(1));
  item.node = &node;
  item.isChunk = 0;
  return true;
}

void SceneRenderer::CollectNodes() {
  BeginCollect(1);
  CollectAndJoin();
}

void SceneRenderer::KeepDrawLists(RenderItemList& list) {
  for (RenderItem& item : list) {
    if (item.records.capacity() != 0) spareRecords_.push_back(std::move(item.records));
  }
}

void SceneRenderer::BeginCollect(int threads) {
  KeepDrawLists(opaqueList_);
  KeepDrawLists(alphaList_);
  zoneList_.clear();
  // Last frame's lists are kept at their size for the pose slices to place this frame's
  // items in; the lists start with the storage kept before.
  opaqueList_.swap(opaqueKept_);
  alphaList_.swap(alphaKept_);
  opaqueList_.clear();
  alphaList_.clear();
  placeInPoses_ = false;
  mirrorMeshList_.clear();
  screenSpaceList_.clear();
  nodeArray_.clear();
  // Found again each frame: last frame's may have left the scene.
  waterNode_ = nullptr;
  skyNode_ = nullptr;
  skyStructure_ = TorvaSceneNode::GetStructureVersion();
  skyDeaths_ = TorvaSceneNode::GetDeathCount();
  // Where a water node stands in the walk: a slice starts from the last one before it.
  std::vector<std::size_t> waterAt;
  walkTaddo_ = nullptr;
  if (root_ != nullptr) {
    nodeArray_.push_back(root_);
    for (std::size_t i = 0; i < nodeArray_.size(); ++i) {
      TorvaSceneNode* node = nodeArray_[i];
      const std::vector<TorvaSceneNode*>& children = node->GetChildren();
      nodeArray_.insert(nodeArray_.end(), children.begin(), children.end());
      const std::int32_t kind = node->GetKind();
      // FindTaddoNode's walk is this one.
      if (walkTaddo_ == nullptr && kind == TorvaSceneNode::kKindModel && node->IsAlive() &&
          std::string_view(node->GetName()) == kTaddoName) {
        auto* model = dynamic_cast<GatorNode*>(node);
        if (model != nullptr && model->CastsShadow()) walkTaddo_ = model;
      }
      if (node->TestFlags(TorvaSceneNode::kFlagHidden)) continue;
      if (kind == TorvaSceneNode::kKindWater) waterAt.push_back(i);
      // World positions are cached on first use: fill the caches here, before the slices
      // read them from several threads.
      if (kind == TorvaSceneNode::kKindWater || kind == TorvaSceneNode::kKindParticle) node->GetWorldPosition();
    }
  }
  const std::size_t total = nodeArray_.size();
  const std::size_t least = lastPoseBones_ >= kLeastBonesForHelpers ? kLeastNodesWithBones : kLeastNodesForHelpers;
  const std::size_t count = SliceCount(total, threads, 64, least);
  if (collectOut_.size() < count) collectOut_.resize(count);
  std::size_t water = 0;
  for (std::size_t slice = 0; slice < count; ++slice) {
    CollectSlice& out = collectOut_[slice];
    out.begin = total * slice / count;
    out.end = total * (slice + 1) / count;
    out.sky = nullptr;
    out.water = nullptr;
    out.waterHeight = 0.0f;
    while (water < waterAt.size() && waterAt[water] < out.begin) ++water;
    if (water > 0) {
      out.water = nodeArray_[waterAt[water - 1]];
      out.waterHeight = out.water->GetWorldPosition().y;
    }
    out.nodesRendered = 0;
    out.poseBones = 0;
  }
  collectSlices_.Begin(static_cast<int>(count), threads);
  listsInSlices_ = count > 1;
}

void SceneRenderer::CollectSliceNodes(int slice) {
  CollectSlice& out = collectOut_[static_cast<std::size_t>(slice)];
  // The lists a join leaves in the slice.
  out.buckets[kBucketGator].clear();
  out.opaque.clear();
  out.alpha.clear();
  for (std::size_t i = out.begin; i < out.end; ++i) ClassifyNode(nodeArray_[i], out);
  // The depth sort merges the slices' orders: each slice's own is worked out here, on the
  // thread that filed its items.
  if (listsInSlices_) {
    OrderByDepth(out.opaque, out.opaqueOrder, out.orderScratch);
    OrderByDepth(out.alpha, out.alphaOrder, out.orderScratch);
  }
  collectSlices_.Finish(slice);
}

int SceneRenderer::ThreadLane() {
  // The address of a thread's own variable tells the threads apart.
  static thread_local char self = 0;
  const auto key = reinterpret_cast<std::uintptr_t>(&self);
  for (std::size_t lane = 0; lane < laneOwners_.size(); ++lane) {
    std::uintptr_t owner = laneOwners_[lane].load(std::memory_order_relaxed);
    if (owner == 0 && laneOwners_[lane].compare_exchange_strong(owner, key, std::memory_order_relaxed)) {
      return static_cast<int>(lane);
    }
    if (owner == key) return static_cast<int>(lane);
  }
  return 0;  // more threads than lanes: they share the first
}

void SceneRenderer::ClaimLanes() {
  // Another queue has other workers: deal the lanes again, this thread's first.
  CWorkQueue* queue = ActiveQueue();
  if (queue != laneQueue_) {
    for (std::atomic<std::uintptr_t>& owner : laneOwners_) owner.store(0, std::memory_order_relaxed);
    laneQueue_ = queue;
  }
  ThreadLane();
}

void SceneRenderer::RunCollectSlices() {
  const int lane = ThreadLane();
  for (int slice = collectSlices_.Take(lane); slice >= 0; slice = collectSlices_.Take(lane)) CollectSliceNodes(slice);
}

void SceneRenderer::CollectAndJoin() {
  RunAndJoinInOrder(
      collectSlices_, ThreadLane(), [this](int slice) { CollectSliceNodes(slice); },
      [this](int slice) { JoinCollectSlice(slice); });
  FinishCollectJoin();
}

void SceneRenderer::JoinCollectSlice(int slice) {
  // Copied, not moved or swapped: each list keeps its own storage, and this thread only reads
  // the slices' items. A move writes into the slice's storage (and a swap hands it this
  // thread's), which the thread that fills the slice next frame must then fetch back from
  // this core. The collection leaves every draw list empty, so a copy allocates nothing.
  // A frame of one slice is this thread's alone: an empty list takes the slice's by a swap.
  const bool alone = collectSlices_.GetCount() == 1;
  const auto append = [alone](RenderItemList& to, RenderItemList& from) {
    if (alone && to.empty()) {
      to.swap(from);
    } else {
      to.insert(to.end(), from.begin(), from.end());
    }
    from.clear();
  };
  CollectSlice& out = collectOut_[static_cast<std::size_t>(slice)];
  zoneList_.insert(zoneList_.end(), out.zones.begin(), out.zones.end());
  out.zones.clear();
  if (!listsInSlices_) {
    append(opaqueList_, out.opaque);
    append(alphaList_, out.alpha);
  }
  append(screenSpaceList_, out.screenSpace);
  append(mirrorMeshList_, out.mirrorMeshes);
  for (int bucket = 0; bucket < kBucketCount; ++bucket) {
    if (bucket != kBucketGator) {
      append(buckets_[static_cast<std::size_t>(bucket)], out.buckets[static_cast<std::size_t>(bucket)]);
    }
  }
  if (out.sky != nullptr) skyNode_ = out.sky;
  if (out.water != nullptr) {
    waterNode_ = out.water;
    waterHeight_ = out.waterHeight;
  }
  joinedNodesRendered_ += out.nodesRendered;
  joinedPoseBones_ += out.poseBones;
}

void SceneRenderer::FinishCollectJoin() {
  gatorBucketInSlices_ = true;
  if (joinedNodesRendered_ != 0) AddMetric(kMetricNumNodesRendered, joinedNodesRendered_);
  joinedNodesRendered_ = 0;
  lastPoseBones_ = joinedPoseBones_;
  joinedPoseBones_ = 0;
}

float SceneRenderer::ShimmerQuadSize(const HeatShimmer& shimmer) {
  const Vector3& e = shimmer.GetExtent();
  const float size = std::max({std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)});
  return std::isfinite(size) ? size : 0.0f;
}

void SceneRenderer::ClassifyShimmer(const HeatShimmer& shimmer, CollectSlice& out) {
  // The pass draws a view-facing square of the extent's largest half-size at the node's
  // origin: the cull tests the sphere through its corners.
  const float size = ShimmerQuadSize(shimmer);
  if (!(size > 0.0f)) return;
  RenderItem item;
  shimmer.GetWorldMatrix(item.world);
  item.worldKnown = 1;
  item.centre = Vector3(item.world.m[3][0], item.world.m[3][1], item.world.m[3][2]);
  item.size = size * std::numbers::sqrt2_v<float>;
  item.boxMin = item.centre - Vector3(size, size, size);
  item.boxMax = item.centre + Vector3(size, size, size);
  item.viewDepth = ViewDepth(item.centre);
  item.node = const_cast<HeatShimmer*>(&shimmer);
  if (!PlaneTest(item, 0.0f)) return;
  out.buckets[kBucketHeatShimmer].push_back(std::move(item));
}

void SceneRenderer::ClassifyNode(TorvaSceneNode* node, CollectSlice& out) {
  if (node == nullptr || node->TestFlags(TorvaSceneNode::kFlagHidden)) return;
  switch (node->GetKind()) {
    case TorvaSceneNode::kKindZone:
      out.zones.push_back(node);
      break;
    case TorvaSceneNode::kKindModel:
    case 17:
    case 18:
      ClassifyModel(*node, out);
      break;
    case TorvaSceneNode::kKindInterface: {
      RenderItem item;
      MakeNodeItem(*node, item);
      out.screenSpace.push_back(std::move(item));
      break;
    }
    case TorvaSceneNode::kKindSky:
      out.sky = node;
      break;
    case TorvaSceneNode::kKindParticle:
      ClassifyParticles(*node, out);
      break;
    case TorvaSceneNode::kKindEffect:
      if (const auto* shimmer = dynamic_cast<const HeatShimmer*>(node)) {
        ClassifyShimmer(*shimmer, out);
        break;
      }
      [[fallthrough]];
    case TorvaSceneNode::kKindDebugGeometry: {
      RenderItem item;
      MakeNodeItem(*node, item);
      if (!node->TestFlags(TorvaSceneNode::kFlagNeverCulled) && !PlaneTest(item, 0.0f)) return;
      out.alpha.push_back(std::move(item));
      break;
    }
    case TorvaSceneNode::kKindWater:
      out.water = node;
      out.waterHeight = node->GetWorldPosition().y;
      break;
    case TorvaSceneNode::kKindFogZone: {
      RenderItem item;
      MakeNodeItem(*node, item);
      if (node->TestFlags(TorvaSceneNode::kFlagNeverCulled) || PlaneTest(item, 0.0f)) {
        out.buckets[kBucketFogZone].push_back(std::move(item));
      }
      break;
    }
    default:
      break;
  }
}

void SceneRenderer::ClassifyModel(TorvaSceneNode& node, CollectSlice& out) {
  RenderItem item;
  MakeNodeItem(node, item);
  const SceneFarCull& farCull = GetSceneFarCull();
  const float extraFar = farCull.models[farCull.mode != 0 ? 1 : 0];
  if (!node.TestFlags(TorvaSceneNode::kFlagNeverCulled) && !PlaneTest(item, extraFar)) return;

  auto* gator = dynamic_cast<GatorNode*>(&node);
  const GatorModel* model = gator != nullptr ? gator->GetModel().Get() : nullptr;
  item.isModel = gator != nullptr && node.GetKind() == TorvaSceneNode::kKindModel ? 1 : 0;
  if (model != nullptr && !model->GetMirrorMeshes().empty()) {
    // Mirrors never reflect mirrors.
    if (parent_ != nullptr) return;
    item.mirrorMesh = &model->GetMirrorMeshes().front();
    out.mirrorMeshes.push_back(item);
  }
  if (node.TestFlags(kNodeFlagCustomGator)) {
    out.buckets[kBucketCustomGator].push_back(std::move(item));
    return;
  }
  out.buckets[kBucketGator].push_back(item);
  ++out.nodesRendered;

  const bool translucent = node.TestFlags(TorvaSceneNode::kFlagTranslucent) ||
                           (model != nullptr && model->HasTranslucentTextures()) ||
                           node.TestFlags(TorvaSceneNode::kFlagDistanceSorted);
  const bool posed = item.isModel != 0 && model != nullptr &&
                     (!translucent || (model->GetRenderFlags() & GatorModel::kRenderLast) == 0);
  if (posed) out.poseBones += model->GetSkinnedBoneCount();
  if (!translucent) {
    out.opaque.push_back(std::move(item));
  } else if (model != nullptr && (model->GetRenderFlags() & GatorModel::kRenderLast) != 0) {
    out.buckets[kBucketRenderNodeLast].push_back(std::move(item));
  } else if (GetWorldSettings().renderWaterLast && out.water != nullptr &&
             out.waterHeight <= item.boxMax.y + item.centre.y) {
    out.buckets[kBucketRenderNodeAboveWater].push_back(std::move(item));
  } else {
    out.alpha.push_back(std::move(item));
  }
}

void SceneRenderer::ClassifyParticles(TorvaSceneNode& node, CollectSlice& out) {
  RenderItem item;
  item.node = &node;
  // The live particles' world box: an effect keeps its own bounds in node space.
  BoundingBox box;
  GetParticleWorldBounds(node, box);
  const Vector3 position = node.GetWorldPosition();
  if (box.min.x == std::numeric_limits<float>::max()) {
    item.centre = position;
    item.size = kEmptyParticleSize;
  } else {
    item.centre = (box.min + box.max) * 0.5f;
    item.boxMin = box.min - position;
    item.boxMax = box.max - position;
    item.size = LargestSide(box.min, box.max);
  }
  item.viewDepth = std::max(0.0f, ViewDepth(item.centre) + node.GetParam(1));
  if (!node.TestFlags(TorvaSceneNode::kFlagNeverCulled) && !PlaneTest(item, 0.0f)) return;
  ++out.nodesRendered;
  if (GetWorldSettings().renderWaterLast && out.water != nullptr && out.waterHeight <= item.boxMax.y + item.centre.y) {
    out.buckets[kBucketRenderGatorAboveWater].push_back(std::move(item));
  } else {
    out.buckets[kBucketFireFly].push_back(std::move(item));
  }
}

void SceneRenderer::ComputePrimitiveBounds(const ZoneNode& zone, const ZoneRecord& primitive, RenderItem& item) {
  BoundingBox box;
  const WorldData* world = zone.GetWorld();
  const FldRecordView view(zone.GetImage(), primitive.offset);
  const std::span<const std::uint8_t> indices = view.IsValid() ? view.GetIndexData() : std::span<const std::uint8_t>();
  const std::span<const std::uint8_t> vertices =
      world != nullptr ? world->GetVertexData() : std::span<const std::uint8_t>();
  const std::uint64_t base = view.IsValid() ? view.GetVertexOffset() : 0;
  for (std::size_t i = 0; i + 1 < indices.size(); i += 2) {
    const std::uint32_t index = static_cast<std::uint32_t>(indices[i]) | static_cast<std::uint32_t>(indices[i + 1]) << 8;
    const std::uint64_t at = base + std::uint64_t{index} * WorldData::kVertexSize;
    // A vertex outside the world's data is skipped, not read.
    if (at + 12 > vertices.size()) continue;
    float p[3];
    std::memcpy(p, vertices.data() + at, sizeof p);
    box.AddPoint(Vector3{p[0], p[1], p[2]});
  }
  // No readable vertex: the box the zone image gives.
  if (box.min.x > box.max.x) box = primitive.box;
  if (box.min.x > box.max.x) box = BoundingBox(Vector3{}, Vector3{});
  item.boxMin = box.min;
  item.boxMax = box.max;
  item.centre = (box.min + box.max) * 0.5f;
  item.size = LargestSide(box.min, box.max);
}

void SceneRenderer::CollectWorldChunks() {
  if (!opaqueChunkList_.empty() || !alphaChunkList_.empty()) return;
  // A mirror's renderer culls its parent's lists.
  if (parent_ != nullptr) return;
  for (TorvaSceneNode* node : zoneList_) {
    auto* zone = dynamic_cast<ZoneNode*>(node);
    if (zone == nullptr) continue;
    for (const ZoneRecord& record : zone->GetRecords()) {
      RenderItem item;
      item.node = zone;
      item.primitive = &record;
      item.isChunk = 1;
      if (record.type == FldImage::kTypeChunk) {
        item.centre = Vector3{};
        bogChunkList_.push_back(std::move(item));
      } else if ((record.flags & 0x6) != 0) {
        ComputePrimitiveBounds(*zone, record, item);
        mirrorChunkList_.push_back(std::move(item));
      } else if (record.indexCount > 0) {
        ComputePrimitiveBounds(*zone, record, item);
        const Material* material = RecordMaterial(*zone, record);
        const TextureAsset* base = material != nullptr ? material->base.Get() : nullptr;
        item.chunkFlags = base != nullptr && base->staticPart != nullptr ? base->staticPart->flags : 0;
        const TextureAsset* deciding = DecidingTexture(material);
        if (deciding != nullptr && deciding->IsTranslucent()) {
          alphaChunkList_.push_back(std::move(item));
        } else {
          opaqueChunkList_.push_back(std::move(item));
        }
      }
    }
  }
}

void SceneRenderer::CullWorldChunks(int alpha) {
  SceneRenderer& owner = parent_ != nullptr ? *parent_ : *this;
  const RenderItemList& source = alpha == 0 ? owner.opaqueChunkList_ : owner.alphaChunkList_;
  const SceneFarCull& farCull = GetSceneFarCull();
  const float extraFar = farCull.world[farCull.mode != 0 ? 1 : 0];
  std::uint32_t kept = 0;
  std::uint32_t vertices = 0;
  // Each chunk's light choice writes the cache: the lock is taken once for the pass.
  const LightCacheScope lightLock;
  for (const RenderItem& chunk : source) {
    if (chunk.primitive == nullptr || !PlaneTest(chunk, extraFar)) continue;
    const ZoneRecord& record = *chunk.primitive;
    const auto* zone = static_cast<const ZoneNode*>(chunk.node);

    const float radius = chunk.size;
    LightSet lights{};
    ChooseLightsForObject(chunk.centre, radius, lights, true, &record.lightCacheIndex, false);
    ChunkInstanceFields fields;
    for (int i = 0; i < kMaxLight; ++i) {
      const LightNode* light = lights.lights[i];
      if (light == nullptr) continue;
      fields.lightSlots[i] = ByteOr255(light->GetGlobalIndex());
      fields.lightTypes[i] = ByteOr255(light->GetType());
    }
    fields.ambientColour = ambientColour_;
    if (const Material* material = zone != nullptr ? RecordMaterial(*zone, record) : nullptr) {
      fields.textureFlags = material->renderFlags;
      fields.specularColour = material->packedSpecular;
      fields.reflectivity = material->reflectivity;
      fields.blendMode = static_cast<float>(static_cast<std::uint32_t>(material->blendMode));
      fields.specularPower = material->specularPower;
    }
    std::uint32_t index = 0;
    // Past the buffer's records a chunk is counted and not drawn.
    if (!instanceData_.AppendChunkRecord(fields, index)) {
      ++droppedChunks_;
      continue;
    }

    RenderItem item = chunk;
    item.instanceIndex = index;
    item.viewDepth = ViewDepth(item.centre);
    if ((item.chunkFlags & 0x1) != 0) {
      buckets_[kBucketRenderChunkLast].push_back(std::move(item));
    } else if (alpha == 0) {
      opaqueList_.push_back(std::move(item));
    } else if (waterNode_ != nullptr && item.boxMin.y < waterHeight_ && waterHeight_ < item.boxMax.y) {
      buckets_[kBucketRenderChunkAboveWater].push_back(std::move(item));
    } else {
      alphaList_.push_back(std::move(item));
    }
    ++kept;
    vertices += record.indexCount;
  }
  AddMetric(kMetricNumChunksRendered, static_cast<std::int32_t>(kept));
  AddMetric(kMetricNumChunkVerts, static_cast<std::int32_t>(vertices));
}

void SceneRenderer::PreparePoses() {
  BeginPoses(1);
  PrepareAndJoinPoses();
  FinishPoseJoin();
}

void SceneRenderer::BeginPoses(int threads) {
  RenderItemList& aboveWater = buckets_[kBucketRenderNodeAboveWater];
  poseListEnds_ = {opaqueList_.size(), opaqueList_.size() + alphaList_.size(),
                   opaqueList_.size() + alphaList_.size() + aboveWater.size()};
  const std::size_t total = poseListEnds_[2];
  const auto isModel = [this, &aboveWater](std::size_t at) -> bool {
    if (at < poseListEnds_[0]) {
      return placeInPoses_ ? opaqueOrder_[at].isModel != 0 : opaqueList_[at].isModel != 0;
    }
    if (at < poseListEnds_[1]) {
      const std::size_t i = at - poseListEnds_[0];
      return placeInPoses_ ? alphaOrder_[i].isModel != 0 : alphaList_[i].isModel != 0;
    }
    return aboveWater[at - poseListEnds_[1]].isModel != 0;
  };
  std::size_t models = 0;
  for (std::size_t at = 0; at < total; ++at) models += isModel(at) ? 1 : 0;
  // The collection has just counted this frame's bones.
  const std::size_t count = SliceCount(models, threads, 32,
                                       lastPoseBones_ >= kLeastBonesForHelpers ? 1 : kLeastPosesForHelpers);
  // Cut by work: a model's pose costs several times an item's placing.
  constexpr std::size_t kModelWeight = 6;
  const std::size_t weight = total + models * kModelWeight;
  poseCuts_.assign(1, 0);
  poseFirstModels_.assign(1, 0);
  std::size_t done = 0;
  std::size_t modelsBefore = 0;
  for (std::size_t at = 0; at < total && poseCuts_.size() < count; ++at) {
    const bool model = isModel(at);
    done += 1 + (model ? kModelWeight : 0);
    modelsBefore += model ? 1 : 0;
    if (done * count >= weight * poseCuts_.size()) {
      poseCuts_.push_back(at + 1);
      poseFirstModels_.push_back(modelsBefore);
    }
  }
  while (poseCuts_.size() < count + 1) {
    poseCuts_.push_back(total);
    poseFirstModels_.push_back(models);
  }
  poseCuts_.back() = total;
  poseFirstModels_.back() = models;
  while (poseScratch_.size() + 1 < count) poseScratch_.push_back(std::make_unique<SceneInstanceData>());
  poseSlices_.Begin(static_cast<int>(count), threads);
}

RenderItem& SceneRenderer::PoseItem(std::size_t at, bool place) {
  if (at < poseListEnds_[0]) {
    RenderItem& item = opaqueList_[at];
    if (place && placeInPoses_) item = *opaqueOrder_[at].item;
    return item;
  }
  if (at < poseListEnds_[1]) {
    const std::size_t i = at - poseListEnds_[0];
    RenderItem& item = alphaList_[i];
    if (place && placeInPoses_) item = *alphaOrder_[i].item;
    return item;
  }
  return buckets_[kBucketRenderNodeAboveWater][at - poseListEnds_[1]];
}

void SceneRenderer::PrepareSlicePoses(int slice) {
  const std::size_t index = static_cast<std::size_t>(slice);
  SceneInstanceData& scene = slice == 0 ? instanceData_ : *poseScratch_[index - 1];
  scene.Reset();
  // The slice's light choices share one hold of the light lists.
  const LightChoiceScope lights;
  std::size_t model = poseFirstModels_[index];
  for (std::size_t at = poseCuts_[index]; at < poseCuts_[index + 1]; ++at) {
    RenderItem& item = PoseItem(at, true);
    if (item.isModel == 0 || item.node == nullptr) continue;
    auto* gator = static_cast<GatorNode*>(item.node);
    Matrix4 world = item.world;
    if (item.worldKnown == 0) gator->GetWorldMatrix(world);
    // Each model has its own spare list: no two slices share one.
    if (item.records.capacity() == 0 && model < spareRecords_.size()) item.records = std::move(spareRecords_[model]);
    ++model;
    item.records.clear();
    gator->PrepareInstancedDraw(scene, world, item.records);
  }
  poseSlices_.Finish(slice);
}

void SceneRenderer::RunPoseSlices() {
  const int lane = ThreadLane();
  for (int slice = poseSlices_.Take(lane); slice >= 0; slice = poseSlices_.Take(lane)) PrepareSlicePoses(slice);
}

void SceneRenderer::PrepareAndJoinPoses() {
  // Slice 0 writes into the renderer's instance data itself: nothing is appended there
  // before it is finished.
  RunAndJoinInOrder(
      poseSlices_, ThreadLane(), [this](int slice) { PrepareSlicePoses(slice); },
      [this](int slice) {
        if (slice > 0) JoinPoseSlice(slice);
      });
}

void SceneRenderer::JoinPoseSlice(int slice) {
  const std::size_t index = static_cast<std::size_t>(slice);
  const SceneInstanceData& scratch = *poseScratch_[index - 1];
  const SceneInstanceData::AppendBase base = instanceData_.Append(scratch);
  for (std::size_t at = poseCuts_[index]; at < poseCuts_[index + 1]; ++at) {
    for (ModelDrawRecord& record : PoseItem(at, false).records) instanceData_.Rebase(scratch, base, record);
  }
}

void SceneRenderer::FinishPoseJoin() {
  // Every slice has taken its spare lists by now, and placed its items.
  const std::size_t models = poseFirstModels_.empty() ? 0 : poseFirstModels_.back();
  spareRecords_.erase(spareRecords_.begin(), spareRecords_.begin() + std::min(models, spareRecords_.size()));
  placeInPoses_ = false;
}
