#pragma once

// The 3D scene of one loaded world: collection of the visible nodes and world chunks into
// lists and buckets, their per-frame instance data, and the frame that draws them. Node
// collection and pose preparation run as work-queue jobs while the main thread clears,
// draws the sky, prepares the lights and draws the opaque world. A mirror in view gets a
// child renderer of its own for one frame. Every GPU call stays on the main thread.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"
#include "render/assets/TextureAsset.h"
#include "render/device/RenderLayerList.h"
#include "render/scene/RenderWorkThread.h"
#include "render/scene/SceneInstanceData.h"

class CWorkQueue;
class FogZone;
class GatorNode;
class HeatShimmer;
class TextureCache;
class RootNode;
class TorvaCamera;
class TorvaSceneNode;
class ZoneNode;
struct GatorMirrorMesh;
struct ZoneRecord;

// The element of every list and bucket. Ordered widest first so that no padding comes
// between the fields: the lists are copied whole at every frame's join.
struct RenderItem {
  // A node's world matrix as the collection found it (worldKnown set): the passes draw with
  // it rather than build it again.
  Matrix4 world;
  // The model's instanced draws, filled by pose preparation.
  ModelDrawList records;
  // The node drawn; for a world chunk its zone.
  TorvaSceneNode* node = nullptr;
  // A world chunk's record in its zone.
  const ZoneRecord* primitive = nullptr;
  // A model's mirror mesh (an item of the mirror mesh list).
  const GatorMirrorMesh* mirrorMesh = nullptr;
  Vector3 boxMin{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::max()};
  Vector3 boxMax{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                 -std::numeric_limits<float>::max()};
  Vector3 centre;
  float size = 0.0f;       // largest side of the box, the radius of the plane tests
  float viewDepth = 0.0f;  // sort key
  std::uint32_t chunkFlags = 0;  // base texture's flag word; bit 0 draws in RenderChunkLast
  std::uint32_t instanceIndex = 0;
  std::uint8_t isChunk = 0;
  std::uint8_t worldKnown = 0;
  // A model node (a GatorNode) whose pose the frame prepares.
  std::uint8_t isModel = 0;
};
using RenderItemList = std::vector<RenderItem>;

// Far limits of the visibility tests that zone scripts set: one pair for world geometry,
// one for model nodes, the member of each pair chosen by the mode. 0 is no limit.
struct SceneFarCull {
  float world[2] = {0.0f, 0.0f};
  float models[2] = {0.0f, 0.0f};
  int mode = 0;
};
SceneFarCull& GetSceneFarCull();

class SceneRenderer : public SceneRendererInterface {
 public:
  // Render flags.
  static constexpr std::uint32_t kFlagAlphaWorld = 0x1;
  static constexpr std::uint32_t kFlagOpaqueWorld = 0x2;
  static constexpr std::uint32_t kFlagAlphaNodes = 0x4;
  static constexpr std::uint32_t kFlagOpaqueNodes = 0x8;
  static constexpr std::uint32_t kFlagParticles = 0x10;
  static constexpr std::uint32_t kFlagBog = 0x20;
  static constexpr std::uint32_t kFlagSky = 0x40;
  static constexpr std::uint32_t kFlagWater = 0x80;
  static constexpr std::uint32_t kFlagMirrors = 0x100;
  static constexpr std::uint32_t kFlagScreenSpace = 0x200;
  static constexpr std::uint32_t kFlagOcclusion = 0x800;
  static constexpr std::uint32_t kFlagHeatShimmer = 0x1000;
  static constexpr std::uint32_t kFlagLights = 0x8000;
  static constexpr std::uint32_t kFlagDebugNodeBounds = 0x10000;
  static constexpr std::uint32_t kFlagDebugChunkBounds = 0x20000;
  static constexpr std::uint32_t kFlagCustomGator = 0x40000;
  static constexpr std::uint32_t kDefaultFlags = 0xFFFCFBFF;
  // Metric slot of the drawn chunks' vertices, the first of the slots the renderer fills.
  static constexpr int kMetricNumChunkVerts = 9;

  // Buckets, in table order.
  enum Bucket : int {
    kBucketDotShadow = 0,
    kBucketGator,
    kBucketFireFly,
    kBucketHeatShimmer,
    kBucketFogZone,
    kBucketEdgeGlow,
    kBucketCustomGator,
    kBucketRenderNodeLast,
    kBucketRenderChunkLast,
    kBucketRenderChunkAboveWater,
    kBucketRenderGatorAboveWater,
    kBucketRenderNodeAboveWater,
    kBucketCount
  };

  // Node flags the collection and the node pass read.
  static constexpr std::uint32_t kNodeFlagCustomGator = 0x100000;
  static constexpr std::uint32_t kNodeFlagMeasureVolume = 0x40000;
  static constexpr std::uint32_t kNodeFlagNoOcclusion = 0x20000;

  static constexpr std::uint32_t kMaxChunkRecords = SceneInstanceData::kMaxChunkRecords;
  static constexpr std::uint32_t kMaxMirrors = 255;  // stencil references 1..255
  static constexpr float kMirrorRange = 10.0f;

  // "DotShadow" ... "RenderNodeAboveWater"; "" outside the table.
  static const char* GetBucketName(int bucket);
  // "OpaqueWorld" / "OpaqueNodes" ... for passes 0, 1, 2.
  static const char* GetWorldPassName(int pass);
  static const char* GetNodePassName(int pass);

  // The world's renderer; the creator calls Reset right after.
  explicit SceneRenderer(std::uintptr_t ownerValue);
  // A mirror's renderer for one frame: the parent's view, flags and frame; its own buffers.
  SceneRenderer(SceneRenderer* parent, const RenderItem& mirrorItem, int mirrorIndex);
  ~SceneRenderer() override;
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // SceneRendererInterface.
  void Reset() override;
  void SetView(TorvaCamera* camera, RootNode* root) override;
  void Render() override;
  std::uint32_t GetRenderFlags() const override { return renderFlags_; }
  void SetRenderFlags(std::uint32_t flags) override { renderFlags_ = flags; }

  void RenderBucket(int bucket);
  // Pass 0 the opaque list nearest first; passes 1 and 2 the alpha list farthest first.
  void RenderPass(int pass, bool world, bool nodes);
  void RegisterMetrics();
  // The first live shadow-casting model named exactly "taddo", breadth-first from the root.
  GatorNode* FindTaddoNode() const;

  // An item's place in a depth order: its sort key and where it is.
  struct DepthOrder {
    float depth = 0.0f;
    std::uint32_t isModel = 0;  // the item's, for cutting the pose slices without reading it
    RenderItem* item = nullptr;
  };
  using DepthOrderList = std::vector<DepthOrder>;

  // What one slice of the node collection files, appended to the renderer's lists in slice
  // order so that the lists do not depend on how the nodes were shared out. Each on cache
  // lines of its own: slices filled at once on several threads.
  struct alignas(64) CollectSlice {
    std::size_t begin = 0;  // range of the breadth-first walk
    std::size_t end = 0;
    TorvaSceneNode* sky = nullptr;
    // The water node seen so far: the last one before the slice, then the slice's own.
    TorvaSceneNode* water = nullptr;
    float waterHeight = 0.0f;
    std::vector<TorvaSceneNode*> zones;
    RenderItemList opaque;
    RenderItemList alpha;
    RenderItemList screenSpace;
    RenderItemList mirrorMeshes;
    std::array<RenderItemList, kBucketCount> buckets;
    // With several slices: the opaque and alpha items by depth, equal depths in filing order,
    // for the depth sort to merge.
    DepthOrderList opaqueOrder;
    DepthOrderList alphaOrder;
    DepthOrderList orderScratch;
    std::int32_t nodesRendered = 0;
    // The skinned bones of the models filed for posing: what their poses cost.
    std::uint32_t poseBones = 0;
  };

  // Collection, culling and jobs (SceneCollect.cpp).
  // The whole collection on the calling thread.
  void CollectNodes();
  // The breadth-first walk and its cut into slices for threads threads (at least one).
  void BeginCollect(int threads);
  void CollectSliceNodes(int slice);
  // The collection's part on the calling thread while helpers take slices: runs slices and
  // joins each finished one in order as it can, so the join overlaps the others' slices.
  void CollectAndJoin();
  void ClassifyNode(TorvaSceneNode* node, CollectSlice& out);
  // A shimmer whose quad is in view goes to the HeatShimmer bucket.
  void ClassifyShimmer(const HeatShimmer& shimmer, CollectSlice& out);
  // The half-size of the square a shimmer draws: its extent's largest magnitude.
  static float ShimmerQuadSize(const HeatShimmer& shimmer);
  void CollectWorldChunks();
  void CullWorldChunks(int alpha);
  // The whole pose preparation on the calling thread.
  void PreparePoses();
  // The opaque, alpha and above-water lists cut into slices of about as many models each;
  // slice 0 writes into the renderer's instance data, the others into their own, appended
  // in order by the join exactly as one pass would have placed them. A slice first copies
  // the items of its part of the lists into place when the depth sort left them with the
  // collection's slices.
  void BeginPoses(int threads);
  void PrepareSlicePoses(int slice);
  // The pose preparation's part on the calling thread, as CollectAndJoin; FinishPoseJoin
  // follows once the helpers are done.
  void PrepareAndJoinPoses();
  // Slices until none is left, from the calling thread's lane first; the collection and
  // pose jobs run these.
  void RunCollectSlices();
  void RunPoseSlices();
  // False when the item fails a frustum plane or lies beyond the cull distance.
  bool PlaneTest(const RenderItem& item, float extraFar) const;
  static void ComputePrimitiveBounds(const ZoneNode& zone, const ZoneRecord& primitive, RenderItem& item);

  // Draw passes (SceneDrawPasses.cpp).
  void RenderWorldList(int pass, RenderItemList& list, int first, int end, int step);
  void BindChunkMaterial(const RenderItem& item);
  void RenderNodes(int pass, RenderItemList& list, int first, int end, int step);
  void RenderBogChunkPass();
  void RenderBogChunks(RenderItem& item);
  void RenderBogBillboardPass();
  void RenderBogBillboards(RenderItem& item);
  void DrawDebugBounds();
  // Heat shimmer (SceneShimmer.cpp): the bucket's quads bend a copy of the frame drawn so far,
  // taken once and only when a shimmer is in view. Not in a mirror's view.
  void RenderHeatShimmerPass();
  // The shimmer's noise normals (t0) and soft round mask (t1), made in code once per cache.
  static std::vector<std::uint8_t> MakeShimmerNormalPixels();
  static std::vector<std::uint8_t> MakeShimmerMaskPixels();
  static constexpr std::uint32_t kShimmerNormalSize = 64;
  static constexpr std::uint32_t kShimmerMaskSize = 32;
  // How far a unit bend moves the frame's copy, as a share of the target's height.
  static constexpr float kShimmerBendPerHeight = 0.01f;

  // Mirrors (SceneMirrors.cpp).
  void PrepareMirrors();
  void SetupMirrorView();
  void RenderMirror();
  void MarkMirrorStencil(const RenderItem& item);
  void RenderMirrorScene(const RenderItem& item);
  void ResetMirrorDepth(float depth);
  void CloseMirrorSurface(const RenderItem& item);

  // The queue jobs go to; null uses the process-wide one. Without workers jobs run inline.
  void SetWorkQueue(CWorkQueue* queue) { workQueue_ = queue; }
  // Runs the job on the queue, or at once when there is no worker.
  void QueueJob(CRenderWorkThread& job);
  // Spins until the job is done (acquire).
  static void WaitForJob(const CRenderWorkThread& job);
  // For a queued collection (0) or pose (1) helper: whether that phase of the frame
  // numbered phase is the one open. The frame takes back or waits for every helper before
  // it ends; a helper that finds its phase is not open leaves the slices alone.
  bool IsPhaseOpen(std::int32_t kind, std::uint64_t phase) const;
  // The same, waiting for the phase to open for at most kPhaseWait: a collection helper is
  // queued before the frame's walk when the last frame needed helpers, and carries on into
  // the pose phase, so that a frame wakes its workers once.
  bool AwaitPhase(std::int32_t kind, std::uint64_t phase) const;
  static constexpr std::chrono::microseconds kPhaseWait{400};

  // Asked whether the camera is under the water node's surface; none installed says no.
  using UnderWaterTest = bool (*)(TorvaSceneNode& water);
  static void SetUnderWaterTest(UnderWaterTest test);
  bool IsCameraUnderWater() const;

  // State read by the passes, tests and the mirror code.
  RootNode* GetRoot() const { return root_; }
  SceneRenderer* GetParent() const { return parent_; }
  TorvaCamera* GetCamera() const { return camera_; }
  std::uint32_t GetFrameNumber() const { return frameNumber_; }
  float GetCullDistance() const { return cullDistance_; }
  const Matrix4& GetViewMatrix() const { return view_; }
  const Matrix4& GetProjectionMatrix() const { return projection_; }
  const std::array<Vector4, 5>& GetFrustumPlanes() const { return planes_; }
  std::uint32_t GetAmbientColour() const { return ambientColour_; }
  SceneInstanceData& GetInstanceData() { return instanceData_; }
  TorvaSceneNode* GetSkyNode() const { return skyNode_; }
  TorvaSceneNode* GetWaterNode() const { return waterNode_; }
  float GetWaterHeight() const { return waterHeight_; }
  RenderItemList& GetBucket(int bucket);
  RenderItemList& GetOpaqueList() { return opaqueList_; }
  RenderItemList& GetAlphaList() { return alphaList_; }
  RenderItemList& GetOpaqueChunkList() { return opaqueChunkList_; }
  RenderItemList& GetAlphaChunkList() { return alphaChunkList_; }
  RenderItemList& GetBogChunkList() { return bogChunkList_; }
  RenderItemList& GetMirrorChunkList() { return mirrorChunkList_; }
  RenderItemList& GetMirrorMeshList() { return mirrorMeshList_; }
  RenderItemList& GetScreenSpaceList() { return screenSpaceList_; }
  RenderItemList& GetBillboardChunkList() { return billboardChunkList_; }
  const std::vector<TorvaSceneNode*>& GetZoneList() const { return zoneList_; }
  const std::vector<std::unique_ptr<SceneRenderer>>& GetMirrorRenderers() const { return mirrorRenderers_; }
  // A mirror's renderer: its surface, stencil reference and plane (unit normal toward the eye).
  const RenderItem& GetMirrorItem() const { return mirrorItem_; }
  int GetMirrorIndex() const { return mirrorIndex_; }
  const Vector4& GetMirrorPlane() const { return mirrorPlane_; }
  // Chunks kept this frame that did not fit the chunk instance buffer.
  std::uint32_t GetDroppedChunkCount() const { return droppedChunks_; }

 private:
  friend struct SceneRendererTestAccess;

  void CreateBuffers();
  void ClearLists();
  void DrawNodeBucket(int bucket, bool stamp);
  void DrawWater();
  void SortByDepth(RenderItemList& list);
  // The same for a list whose collected items the slices still hold (listsInSlices_): the
  // slices' items, in slice order, come before the list's own. Each slice has put its own
  // items in order; this thread merges those orders into order and leaves the list at its
  // size, the own items moved to kept: the pose slices copy each item into its place,
  // each on its own thread, writing nothing of the slices' (their threads clear them when
  // they file the next frame).
  void OrderForPlacing(RenderItemList& list, RenderItemList& kept, DepthOrderList& order,
                       DepthOrderList CollectSlice::*held);
  // Item at of the pose slices' run over the opaque, alpha and above-water lists; copied
  // into its place first when place is set and the list's items are still to be placed.
  RenderItem& PoseItem(std::size_t at, bool place);
  // The list's items by depth into order, equal depths keeping their places.
  static void OrderByDepth(RenderItemList& list, DepthOrderList& order, DepthOrderList& scratch);
  // Item from the node's bounds with its world centre and view depth.
  bool MakeNodeItem(TorvaSceneNode& node, RenderItem& item) const;
  void ClassifyModel(TorvaSceneNode& node, CollectSlice& out);
  void ClassifyParticles(TorvaSceneNode& node, CollectSlice& out);
  // One slice's output into the renderer's lists and instance data; the slices before it
  // are joined already.
  void JoinCollectSlice(int slice);
  void JoinPoseSlice(int slice);
  // After the last slice is joined.
  void FinishCollectJoin();
  void FinishPoseJoin();
  // Moves the items' draw lists, with their storage, to the spare lists.
  void KeepDrawLists(RenderItemList& list);
  // Slices for a phase of items on threads threads; one when there is only this thread or
  // fewer items than leastForHelpers.
  static std::size_t SliceCount(std::size_t items, int threads, std::size_t leastPerSlice,
                                std::size_t leastForHelpers);
  CWorkQueue* ActiveQueue() const;
  // The calling thread's lane of the slices: the first free one when it first asks.
  int ThreadLane();
  // At the start of a frame, before any job is queued: the calling thread takes its lane
  // (the first, after a change of queue).
  void ClaimLanes();
  // The queue's workers, 0 when there is no queue.
  int WorkerCount() const;
  // Queues jobs first..first+count-1, helpers of the kind for the frame's phase, in one
  // batch; answers count.
  std::size_t QueueHelpers(std::vector<std::unique_ptr<CRenderWorkThread>>& jobs, std::int32_t kind,
                           std::size_t first, std::size_t count, std::uint64_t phase);
  // The helpers worth waking for a phase of slices: one for each slice beyond this
  // thread's first, at most one per worker.
  static std::size_t HelpersFor(std::size_t slices, int threads);
  // Lets the helpers queued for the phase take its slices (release: the slices are cut).
  void OpenPhase(std::atomic<std::uint64_t>& open, std::uint64_t phase) {
    open.store(phase, std::memory_order_release);
  }
  // After this thread found no slice left: withdraws the helpers no worker has started and
  // waits for the others, so nothing of the frame runs after the return.
  void FinishHelpers(const std::vector<std::unique_ptr<CRenderWorkThread>>& jobs, std::size_t count);
  float ViewDepth(const Vector3& centre) const;
  // Adds to a metric slot when metrics are on and it holds a metric.
  static void AddMetric(int slot, std::int32_t amount);

  RootNode* root_ = nullptr;
  SceneRenderer* parent_ = nullptr;
  RenderItem mirrorItem_;  // a mirror renderer's surface (a copy: the parent's lists change)
  std::uint32_t frameNumber_ = 0;
  std::uintptr_t ownerValue_ = 0;
  TorvaCamera* camera_ = nullptr;
  Vector3 cameraPosition_;
  Matrix4 view_;
  Matrix4 projection_;
  std::array<Vector4, 5> planes_{};
  std::uint32_t renderFlags_ = kDefaultFlags;

  RenderItemList opaqueChunkList_;
  RenderItemList alphaChunkList_;
  RenderItemList bogChunkList_;
  RenderItemList mirrorChunkList_;
  std::vector<TorvaSceneNode*> zoneList_;
  RenderItemList opaqueList_;
  RenderItemList alphaList_;
  RenderItemList screenSpaceList_;
  RenderItemList mirrorMeshList_;
  std::vector<TorvaSceneNode*> nodeArray_;  // the breadth-first walk, capacity kept
  TorvaSceneNode* skyNode_ = nullptr;
  // The scene's shape when the sky was found: the next frame draws it before the walk only
  // when no node has been unlinked or has died since.
  std::uint64_t skyStructure_ = 0;
  std::uint64_t skyDeaths_ = 0;
  // What FindTaddoNode answers, found by the collection's walk.
  GatorNode* walkTaddo_ = nullptr;
  TorvaSceneNode* waterNode_ = nullptr;
  float waterHeight_ = 0.0f;

  // Chunk material cache of the world-list pass: -1 / null is none.
  std::int32_t cachedMaterial_ = -1;
  const ZoneNode* cachedZone_ = nullptr;

  std::vector<std::unique_ptr<SceneRenderer>> mirrorRenderers_;
  Vector4 mirrorPlane_;
  int mirrorIndex_ = 0;
  float cullDistance_ = 0.0f;
  RenderItemList billboardChunkList_;

  // Chunk records, model records, pose pages and the shadow and glow buckets.
  SceneInstanceData instanceData_;
  std::uint32_t droppedChunks_ = 0;

  std::array<RenderItemList, kBucketCount> buckets_;
  std::vector<FogZone*> fogZones_;  // the fog bucket's world zones, capacity kept
  std::uint32_t ambientColour_ = 0;  // 0x00BBGGRR

  CWorkQueue* workQueue_ = nullptr;

  // The frame's jobs: collection and pose slices, and the helpers that take them.
  RenderSlices collectSlices_;
  std::vector<CollectSlice> collectOut_;
  // Nothing draws the Gator bucket: this frame's items stay with the slices that filed them
  // until the bucket is asked for.
  bool gatorBucketInSlices_ = false;
  // A frame of several slices leaves its opaque and alpha items in the slices for the depth
  // sort to take: one copy fewer on this thread, which no helper can share.
  bool listsInSlices_ = false;
  // The depth orders the pose slices place the opaque and alpha items by (placeInPoses_),
  // and the lists' storage between frames: kept at the frames' size, so that placing the
  // items constructs none.
  DepthOrderList opaqueOrder_;
  DepthOrderList alphaOrder_;
  RenderItemList opaqueKept_;
  RenderItemList alphaKept_;
  bool placeInPoses_ = false;
  std::int32_t joinedNodesRendered_ = 0;
  std::uint64_t joinedPoseBones_ = 0;
  // The last frame's: a scene of costly poses gains from helpers with fewer nodes.
  std::uint64_t lastPoseBones_ = 0;
  RenderSlices poseSlices_;
  // Where the opaque, alpha and above-water lists end in the pose slices' run, and where
  // each slice starts in it (count + 1 entries) and at which model.
  std::array<std::size_t, 3> poseListEnds_{};
  std::vector<std::size_t> poseCuts_;
  std::vector<std::size_t> poseFirstModels_;
  std::vector<std::unique_ptr<SceneInstanceData>> poseScratch_;  // slices 1..n-1
  // Last frame's draw lists, kept for their storage: the frame's model i reuses entry i.
  std::vector<ModelDrawList> spareRecords_;
  std::vector<std::unique_ptr<CRenderWorkThread>> collectJobs_;
  std::vector<std::unique_ptr<CRenderWorkThread>> poseJobs_;
  std::vector<WorkItemBase*> helperBatch_;
  // The frames' numbers, and the latest whose collection and pose phases are open.
  std::uint64_t framePhase_ = 0;
  // The collection helpers the last frame wanted: as many are queued before the next walk.
  std::size_t earlyHelpers_ = 0;
  std::atomic<std::uint64_t> collectOpen_{0};
  std::atomic<std::uint64_t> poseOpen_{0};
  // The thread holding each lane of the slices (0: none yet), for the queue below.
  std::array<std::atomic<std::uintptr_t>, RenderSlices::kMaxLanes> laneOwners_{};
  const CWorkQueue* laneQueue_ = nullptr;

  // SortByDepth's storage, kept between frames.
  DepthOrderList sortKeys_;
  DepthOrderList sortKeyScratch_;
  DepthOrderList sortOwn_;
  std::vector<std::size_t> sortRunEnds_;
  std::vector<std::size_t> sortRunScratch_;
  RenderItemList sortScratch_;
  // The node pass's drawn nodes, stamped when it ends.
  std::vector<TorvaSceneNode*> drawnNodes_;

  // The shimmer's textures and the cache that made them (made again for another cache).
  TextureHandle shimmerNormal_;
  TextureHandle shimmerMask_;
  const TextureCache* shimmerTextureCache_ = nullptr;
};
