// The scene renderer's view, plane test, node filing, world-chunk collection and culling.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "SceneRendererTestFixture.h"
#include "foundation/EngineAllocator.h"
#include "kit/KitAllocations.h"
#include "foundation/BaseMetric.h"
#include "foundation/CWorkQueue.h"
#include "foundation/MetricsCounter.h"
#include "foundation/MetricsTable.h"
#include "render/scene/RenderWorkThread.h"

namespace {

// Checks how the scene renderer turns a camera view and a set of nodes into draw lists. The node
// cases place nodes, set a view and run CollectNodes(); the chunk cases go on to
// CollectWorldChunks(), which builds lasting chunk lists, and some then run CullWorldChunks(),
// which fills the draw lists and instance records from them. That order matters, since each step
// reads what the one before it left in the renderer. The rest covers the cull distance, fog
// colour, plane test, inline jobs, metrics and the depth sort.
bool Holds(const RenderItemList& list, const TorvaSceneNode* node) {
  return std::any_of(list.begin(), list.end(), [node](const RenderItem& item) { return item.node == node; });
}

// Every list, bucket and slot of the renderer that holds the node, comma-separated.
std::string WhereIs(SceneRenderer& scene, const TorvaSceneNode* node) {
  // The order of the checks is part of the result: the expected strings, such as
  // "opaque,mirror,Gator", are compared whole, so moving a check breaks them.
  std::vector<std::string> where;
  const auto& zones = scene.GetZoneList();
  if (std::find(zones.begin(), zones.end(), node) != zones.end()) where.push_back("zone");
  if (scene.GetSkyNode() == node) where.push_back("sky");
  if (scene.GetWaterNode() == node) where.push_back("water");
  if (Holds(scene.GetOpaqueList(), node)) where.push_back("opaque");
  if (Holds(scene.GetAlphaList(), node)) where.push_back("alpha");
  if (Holds(scene.GetScreenSpaceList(), node)) where.push_back("screen");
  if (Holds(scene.GetMirrorMeshList(), node)) where.push_back("mirror");
  // Buckets follow the lists in index order, so "Gator,RenderNodeAboveWater" also relies on Gator
  // having the lower index.
  for (int b = 0; b < SceneRenderer::kBucketCount; ++b) {
    if (Holds(scene.GetBucket(b), node)) where.push_back(SceneRenderer::GetBucketName(b));
  }
  std::string out;
  // The comma goes in only once something has been written, so a node found nowhere gives an empty
  // string, which the cases use to say that it was not filed.
  for (const std::string& w : where) out += (out.empty() ? "" : ",") + w;
  return out;
}

}  // namespace

TEST_F(SceneRendererTest, TheCullDistanceIsTheFogFarPlusTwentyElseTheCameraFarPlane) {
  struct Case {
    float fogFar;
    float cameraFar;
    float expected;
  };
  // A fogFar of 0 leaves the camera's far plane in charge, whatever it is (1000, then 250). With
  // fog at 80 the distance is 80 + 20 = 100, although the camera sees to 1000.
  for (const Case& c : {Case{0.0f, 1000.0f, 1000.0f}, Case{80.0f, 1000.0f, 100.0f}, Case{0.0f, 250.0f, 250.0f}}) {
    SCOPED_TRACE(c.fogFar);
    root_->fogFar = c.fogFar;
    camera_.SetFarPlane(c.cameraFar);
    View();
    EXPECT_FLOAT_EQ(scene_->GetCullDistance(), c.expected);
  }
}

// The configuration's fog colour, each channel times 255, truncated: a channel out of
// range, however far, is held to 0..255 and never wraps into another colour.
TEST_F(SceneRendererTest, AnOverriddenFogColourIsHeldToWholeBytes) {
  // Packed as alpha, red, green, blue from the top byte down, with alpha always FF. In the first
  // row 0.5 * 255 = 127.5 truncates to 7F; in the second 0.25 * 255 = 63.75 gives 3F. 1e39 is
  // beyond the largest float, so the limit has to hold for values that do not even fit the type.
  const struct {
    const char* colour;
    std::uint32_t packed;
  } cases[] = {
      {"0.5 1 0", 0xFF7FFF00u},
      {"1e39 -1e39 0.25", 0xFFFF003Fu},
      {"2 -0.5 1.001", 0xFFFF00FFu},
      {"-1e39 1e39 -1e39", 0xFF00FF00u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before ReadWorldConfig() opens it.
    std::ofstream(GetFileSystem().GetDataRoot() + "SceneTest.tdf")
        << "Version = 1;\n[Fog]\n{\n[Distance]\n{\nFogOverride = 1;\nFogFar = 50;\nFogColor = " << c.colour
        << ";\n}\n}\n";
    ReadWorldConfig("SceneTest");
    // Without the override the configured colour would not be in use and the comparison below
    // would mean nothing, so the case stops here.
    ASSERT_TRUE(GetWorldSettings().fogOverride);
    View();
    EXPECT_EQ(root_->fogColor, c.packed);
  }
}

TEST_F(SceneRendererTest, ThePlaneTestDropsAtMinusSizeAndAtSizePlusTheCullDistance) {
  // Four planes every point passes; the fifth measures z.
  auto& planes = SceneRendererTestAccess::Planes(*scene_);
  // With a zero normal the plane value is 1000 at every point. That is also more than size + cull
  // distance (2 + 50), so the kept rows show that the far limit is not applied to these four.
  for (int i = 0; i < 4; ++i) planes[static_cast<std::size_t>(i)] = Vector4(0.0f, 0.0f, 0.0f, 1000.0f);
  planes[4] = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
  SceneRendererTestAccess::CullDistance(*scene_) = 50.0f;
  struct Case {
    float x, z, extraFar;
    bool kept;
  };
  // Both limits drop on equality. With size 2 and cull distance 50 the kept range of z is above -2
  // and below 52. An extraFar of 30 stands in for the 50 and is not added to it: the far limit
  // becomes 2 + 30 = 32.
  const Case cases[] = {
      {0.0f, -2.0f, 0.0f, false},   // plane value == -size
      {0.0f, -1.99f, 0.0f, true},   //
      {0.0f, 52.0f, 0.0f, false},   // size + cull distance
      {0.0f, 51.99f, 0.0f, true},   //
      {0.0f, 32.0f, 30.0f, false},  // size + the far limit of the zone scripts
      {0.0f, 31.9f, 30.0f, true},   //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "z " << c.z << " far " << c.extraFar);
    RenderItem item;
    item.centre = Vector3(c.x, 0.0f, c.z);
    item.size = 2.0f;
    EXPECT_EQ(scene_->PlaneTest(item, c.extraFar), c.kept);
  }
  // A side plane at exactly -size drops the item as well.
  planes[0] = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
  RenderItem item;
  // Plane 0 now measures x. A z of 10 is well inside the fifth plane's range, so x alone decides
  // the outcome.
  item.centre = Vector3(-2.0f, 0.0f, 10.0f);
  item.size = 2.0f;
  EXPECT_FALSE(scene_->PlaneTest(item, 0.0f));
  item.centre.x = -1.99f;
  EXPECT_TRUE(scene_->PlaneTest(item, 0.0f));
}

TEST_F(SceneRendererTest, EachKindAndFlagIsFiledWhereItBelongs) {
  constexpr std::uint32_t kHidden = TorvaSceneNode::kFlagHidden;
  constexpr std::uint32_t kNeverCulled = TorvaSceneNode::kFlagNeverCulled;
  const Vector3 inView(0.0f, 0.0f, 10.0f);
  const Vector3 behind(0.0f, 0.0f, -10.0f);
  struct Case {
    const char* what;
    int32_t kind;
    std::uint32_t flags;
    Vector3 position;
    bool waterLast;  // RenderWaterLast on, a water node below everything
    const char* expected;
  };
  // The rows that differ only in position show which kinds are plane tested: a screen space node
  // is filed even behind the camera, while effects, fog zones, particles and models are not,
  // unless kNeverCulled is set on an effect or fog zone. A plain model lands in two places, Gator
  // and either the opaque or the alpha list; a custom one lands in CustomGator alone. With the
  // water drawn last, a blended model above it moves from the alpha list to RenderNodeAboveWater,
  // and an opaque one stays put.
  const Case cases[] = {
      {"zone", 1, 0, inView, false, "zone"},
      {"hidden zone", 1, kHidden, inView, false, ""},
      {"screen space, even behind", 3, 0, behind, false, "screen"},
      {"sky", 4, 0, inView, false, "sky"},
      {"hidden sky", 4, kHidden, inView, false, ""},
      {"effect", 6, 0, inView, false, "alpha"},
      {"effect behind", 6, 0, behind, false, ""},
      {"effect behind, never culled", 6, kNeverCulled, behind, false, "alpha"},
      {"geometry", 11, 0, inView, false, "alpha"},
      {"water", 7, 0, inView, false, "water"},
      {"fog zone", 15, 0, inView, false, "FogZone"},
      {"fog zone behind", 15, 0, behind, false, ""},
      {"fog zone behind, never culled", 15, kNeverCulled, behind, false, "FogZone"},
      {"light", 9, 0, inView, false, ""},
      {"particles", 5, 0, inView, false, "FireFly"},
      {"particles behind", 5, 0, behind, false, ""},
      {"particles above the water", 5, 0, inView, true, "RenderGatorAboveWater"},
      {"model", 2, 0, inView, false, "opaque,Gator"},
      {"hidden model", 2, kHidden, inView, false, ""},
      {"model behind", 2, 0, behind, false, ""},
      {"blended model", 2, TorvaSceneNode::kFlagTranslucent, inView, false, "alpha,Gator"},
      {"sorted model", 2, TorvaSceneNode::kFlagDistanceSorted, inView, false, "alpha,Gator"},
      {"custom model", 2, SceneRenderer::kNodeFlagCustomGator, inView, false, "CustomGator"},
      {"blended model above the water", 2, TorvaSceneNode::kFlagTranslucent, inView, true,
       "Gator,RenderNodeAboveWater"},
      {"opaque model, water last", 2, 0, inView, true, "opaque,Gator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The empty configuration is written too, so that a row does not inherit RenderWaterLast from
    // the row before.
    WriteConfig(c.waterLast ? "RenderWaterLast = 1;\n" : "");
    // At y -50 the water is below the tested nodes, which sit at y 0, so they count as above it.
    if (c.waterLast) Trace(TorvaSceneNode::kKindWater, "water", Vector3(0.0f, -50.0f, 0.0f));
    TraceNode* node = Trace(c.kind, c.what, c.position);
    node->SetFlags(c.flags, true, false);
    View();
    scene_->CollectNodes();
    EXPECT_EQ(WhereIs(*scene_, node), c.expected);
    // The nodes and the renderer's state are both cleared, so that neither this row's node nor its
    // water turns up in the next row. WhereIs() has to run before this.
    nodes_.clear();
    scene_->Reset();
  }
}

TEST_F(SceneRendererTest, ParticlesWithAnEmptyBoxAreAHalfUnitItemAtTheirPosition) {
  TraceNode* particles = Trace(TorvaSceneNode::kKindParticle, "sparks", Vector3(1.0f, 2.0f, 10.0f), BoundingBox());
  View();
  scene_->CollectNodes();
  // An assertion that ends the case, because the next line indexes the bucket.
  ASSERT_EQ(scene_->GetBucket(SceneRenderer::kBucketFireFly).size(), 1u);
  const RenderItem& item = scene_->GetBucket(SceneRenderer::kBucketFireFly)[0];
  EXPECT_EQ(item.node, particles);
  // An empty box has no extent or centre to use, so the size falls back to 0.5 and the centre to
  // the node's own position.
  EXPECT_FLOAT_EQ(item.size, 0.5f);
  EXPECT_FLOAT_EQ(item.centre.x, 1.0f);
  EXPECT_FLOAT_EQ(item.centre.y, 2.0f);
  EXPECT_FLOAT_EQ(item.centre.z, 10.0f);
}

TEST_F(SceneRendererTest, AModelWithAMirrorMeshIsAMirrorInTheMainViewAndAbsentInAMirrorsView) {
  ModelBuilder builder = gator_node_test::ChainModel(2);
  // Set before Model() builds from the builder. The assertion below confirms that the model did
  // get a mirror mesh from it, without which the expected "mirror" entry would prove nothing.
  builder.meshes[1].flags = 6;
  GatorNode* model = Model(Vector3(0.0f, 0.0f, 10.0f), builder);
  ASSERT_FALSE(model->GetModel()->GetMirrorMeshes().empty());
  View();
  scene_->CollectNodes();
  EXPECT_EQ(WhereIs(*scene_, model), "opaque,mirror,Gator");

  RenderItem surface;
  // A renderer for the mirror's view, made from the main one but with lists of its own, so
  // WhereIs() on it is not affected by what scene_ has already filed.
  SceneRenderer mirror(scene_.get(), surface, 1);
  mirror.CollectNodes();
  EXPECT_EQ(WhereIs(mirror, model), "");
}

TEST_F(SceneRendererTest, WorldChunksAreCollectedOnceAWorldAndZonesAddedLaterGiveNone) {
  CachedMaterial(101, false);
  CachedMaterial(102, true);
  // The integer division is intended: i from 0 to 3 gives (0,0), (1,0), (0,1) and (1,1), a unit
  // square at z 5. The box checks below rest on these corners.
  for (std::uint32_t i = 0; i < 4; ++i) PlaceVertex(i, Vector3(float(i % 2), float(i / 2), 5.0f));
  ZoneNode& opaque = StripZone(1, 101);
  ZoneNode& translucent = StripZone(2, 102);
  View();
  scene_->CollectNodes();
  scene_->CollectWorldChunks();
  ASSERT_EQ(scene_->GetOpaqueChunkList().size(), 1u);
  ASSERT_EQ(scene_->GetAlphaChunkList().size(), 1u);
  EXPECT_EQ(scene_->GetOpaqueChunkList()[0].node, &opaque);
  EXPECT_EQ(scene_->GetAlphaChunkList()[0].node, &translucent);
  // The box is the one over the record's vertices.
  const RenderItem& chunk = scene_->GetOpaqueChunkList()[0];
  EXPECT_FLOAT_EQ(chunk.boxMin.z, 5.0f);
  EXPECT_FLOAT_EQ(chunk.boxMax.x, 1.0f);
  EXPECT_FLOAT_EQ(chunk.boxMax.y, 1.0f);
  EXPECT_FLOAT_EQ(chunk.size, 1.0f);

  // The third zone shares the opaque material. The zone list is filled afresh and reaches 3, but
  // the chunk lists were already built for this world, so the opaque one stays at 1 where a new
  // collection would make it 2.
  StripZone(3, 101);
  View();
  scene_->CollectNodes();
  EXPECT_EQ(scene_->GetZoneList().size(), 3u);
  scene_->CollectWorldChunks();
  EXPECT_EQ(scene_->GetOpaqueChunkList().size(), 1u);
  EXPECT_EQ(scene_->GetAlphaChunkList().size(), 1u);
}

TEST_F(SceneRendererTest, ReflectiveRecordsAreMirrorsAndChunkFlagBitZeroDrawsLast) {
  // The flag is set on the material's static part before collection, and comes back below as the
  // chunk's chunkFlags of 1.
  CachedMaterial(111, false).base->staticPart->flags = 1;
  CachedMaterial(112, false);
  for (std::uint32_t i = 0; i < 4; ++i) PlaceVertex(i, Vector3(float(i % 2), float(i / 2), 5.0f));
  ZoneNode& last = StripZone(1, 111);
  ZoneNode& mirror = StripZone(2, 112);
  // GetRecords() gives read-only records, hence the cast. The flag has to be in place before
  // CollectWorldChunks(), which chooses the mirror list by it; the material itself is an ordinary
  // opaque one.
  const_cast<ZoneRecord&>(mirror.GetRecords()[0]).flags = 0x4;
  View();
  scene_->CollectNodes();
  scene_->CollectWorldChunks();
  ASSERT_EQ(scene_->GetMirrorChunkList().size(), 1u);
  EXPECT_EQ(scene_->GetMirrorChunkList()[0].node, &mirror);
  ASSERT_EQ(scene_->GetOpaqueChunkList().size(), 1u);
  EXPECT_EQ(scene_->GetOpaqueChunkList()[0].chunkFlags, 1u);

  // Collection put the chunk in the opaque chunk list as usual; only culling looks at bit zero and
  // sends it to the RenderChunkLast bucket in place of the opaque draw list.
  scene_->CullWorldChunks(0);
  EXPECT_TRUE(scene_->GetOpaqueList().empty());
  ASSERT_EQ(scene_->GetBucket(SceneRenderer::kBucketRenderChunkLast).size(), 1u);
  EXPECT_EQ(scene_->GetBucket(SceneRenderer::kBucketRenderChunkLast)[0].node, &last);
}

TEST_F(SceneRendererTest, ChunksPastTheInstanceBufferAreCountedAndNotDrawn) {
  CachedMaterial(121, false);
  for (std::uint32_t i = 0; i < 4; ++i) PlaceVertex(i, Vector3(float(i % 2), float(i / 2), 5.0f));
  StripZone(1, 121);
  View();
  scene_->CollectNodes();
  scene_->CollectWorldChunks();
  ASSERT_EQ(scene_->GetOpaqueChunkList().size(), 1u);
  // Copied by value, since assign() below replaces the elements of the very list it comes from.
  const RenderItem chunk = scene_->GetOpaqueChunkList()[0];
  // Every entry is the same visible chunk, so the plane test cannot account for a missing one:
  // exactly the 4 beyond the buffer's capacity must be dropped.
  scene_->GetOpaqueChunkList().assign(SceneRenderer::kMaxChunkRecords + 4, chunk);

  // Culling appends records after those already there, so the count has to start from zero for the
  // full capacity to be available.
  scene_->GetInstanceData().ResetChunkRecords();
  scene_->CullWorldChunks(0);
  EXPECT_EQ(scene_->GetOpaqueList().size(), SceneRenderer::kMaxChunkRecords);
  EXPECT_EQ(scene_->GetInstanceData().GetChunkRecordCount(), SceneRenderer::kMaxChunkRecords);
  EXPECT_EQ(scene_->GetDroppedChunkCount(), 4u);
  // Indices run from 0, so the last chunk drawn uses the buffer's final slot and none points past
  // it.
  EXPECT_EQ(scene_->GetOpaqueList().back().instanceIndex, SceneRenderer::kMaxChunkRecords - 1);
  EXPECT_TRUE(scene_->GetInstanceData().UploadChunkRecords());
}

TEST_F(SceneRendererTest, AChunkRecordCarriesItsMaterialAndTheWorldAmbient) {
  Material& material = CachedMaterial(131, false);
  material.renderFlags = 0x23;
  material.packedSpecular = 0x80FF4020u;
  material.reflectivity = 0.25f;
  material.blendMode = 3;
  material.specularPower = 12.0f;
  for (std::uint32_t i = 0; i < 4; ++i) PlaceVertex(i, Vector3(float(i % 2), float(i / 2), 5.0f));
  StripZone(1, 131);
  const std::string path = GetFileSystem().GetDataRoot() + "SceneTest.tdf";
  // As a temporary, the stream closes the file here, before it is read back.
  std::ofstream(path) << "Version = 1;\n[Lights]\n{\n[GlobalAmbient]\n{\nColor = 1 0.5 0.25;\n}\n}\n";
  ReadWorldConfig("SceneTest");
  scene_->Reset();
  // Red is in the low byte here, unlike the fog colour: 1, 0.5 and 0.25 become FF, 7F and 3F,
  // giving 0x003F7FFF with a zero top byte.
  EXPECT_EQ(scene_->GetAmbientColour(), 0x003F7FFFu);

  View();
  scene_->CollectNodes();
  scene_->CollectWorldChunks();
  scene_->GetInstanceData().ResetChunkRecords();
  scene_->CullWorldChunks(0);
  // The comparison below runs for the length of the renderer's bytes against an array of one
  // 36-byte record, so it depends on there being exactly one.
  ASSERT_EQ(scene_->GetInstanceData().GetChunkRecordCount(), 1u);
  std::uint8_t expected[36];
  // Fields not assigned here keep their defaults, so the renderer's record must hold the same
  // defaults to match byte for byte.
  ChunkInstanceFields fields;
  fields.textureFlags = 0x23;
  fields.ambientColour = 0x003F7FFFu;
  fields.specularColour = 0x80FF4020u;
  fields.reflectivity = 0.25f;
  fields.blendMode = 3.0f;
  fields.specularPower = 12.0f;
  WriteChunkInstanceRecord(expected, fields);
  const std::vector<std::uint8_t>& bytes = scene_->GetInstanceData().GetChunkBytes();
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));
  // Offsets fixed by the shader's stream layout.
  EXPECT_EQ(expected[0], 0xFF);
  EXPECT_EQ(expected[8], 0x23);
  EXPECT_EQ(expected[12], 0xFF);
  // The top byte of 0x80FF4020: stored low byte first, the specular colour fills offsets 16 to 19
  // as 20, 40, FF, 80.
  EXPECT_EQ(expected[19], 0x80);
}

TEST(SceneRendererJob, AJobRunsInlineWithoutWorkersAndIsDone) {
  SceneRenderer scene(0);
  CWorkQueue idle;  // no workers
  scene.SetWorkQueue(&idle);
  // The renderer has had no SetView(), so the collection job must also finish with no view to work
  // on.
  CRenderWorkThread job(&scene, CRenderWorkThread::kCollectNodes);
  // With no worker to take the job, QueueJob() runs it before returning, which is why IsDone() can
  // be checked without waiting.
  scene.QueueJob(job);
  EXPECT_TRUE(job.IsDone());
  CRenderWorkThread other(&scene, 7);  // any other kind does nothing
  scene.QueueJob(other);
  EXPECT_TRUE(other.IsDone());
}

TEST_F(SceneRendererTest, ASecondRendererFeedsTheMetricsAlreadyRegistered) {
  MetricsTable* table = MetricsTable::Get();
  ASSERT_NE(table, nullptr);
  DebugMetrics::BaseMetric* nodes = table->GetMetric(11);
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(nodes->name, "NumNodesRendered");

  SceneRenderer second(0);
  // The same pointer means that the second constructor reused the registered metric; a replacement
  // would leave earlier holders feeding an object the table no longer knows.
  EXPECT_EQ(table->GetMetric(11), nodes);
  // The switch is shared by the whole process, so its state is saved and put back at the end. Only
  // non-fatal checks may stand in between, as an ASSERT would return before the restore.
  const bool wasOn = MetricsTable::MetricsOn();
  MetricsTable::SetMetricsOn(true);
  Trace(TorvaSceneNode::kKindModel, "model", Vector3(0.0f, 0.0f, 10.0f));
  second.SetView(&camera_, root_.get());
  second.CollectNodes();
  EXPECT_EQ(static_cast<DebugMetrics::MetricsCounter*>(nodes)->value.load(), 1);
  MetricsTable::SetMetricsOn(wasOn);
}

// The depth sort orders items far to near as a stable sort does (equal depths keep their
// order) for lists shorter than, as long as, and many times its sorted runs, and once a
// list has been sorted, a list as long allocates nothing.
TEST_F(SceneRendererTest, DepthSortKeepsEqualDepthsInOrderAndItsStorage) {
  // A fixed seed gives the same lists on every run, so a failure can be repeated.
  uint32_t seed = 11;
  const auto next = [&seed] {
    // The unsigned arithmetic wraps by design. The low 8 bits of such a generator repeat after
    // short cycles, so they are shifted away.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (const size_t count : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{100}, size_t{1000}}) {
    RenderItemList list(count);
    for (size_t i = 0; i < count; ++i) {
      // Few distinct depths, so that most items tie with others.
      list[i].viewDepth = static_cast<float>(next() % 7) - 3.0f;
      // The original index travels in a field the sort does not compare, so that two tied items in
      // swapped order can be told apart.
      list[i].boxMin.x = static_cast<float>(i);
    }
    std::vector<std::pair<float, float>> expected;
    for (const RenderItem& item : list) expected.emplace_back(item.viewDepth, item.boxMin.x);
    // Ascending viewDepth is far to near, so the smaller value is the farther one. The comparison
    // ignores the index and leaves ties to the stability of the sort.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    SceneRendererTestAccess::SortByDepth(*scene_, list);
    std::vector<std::pair<float, float>> sorted;
    for (const RenderItem& item : list) sorted.emplace_back(item.viewDepth, item.boxMin.x);
    EXPECT_EQ(sorted, expected) << count << " items";
  }
  // Where allocations are not counted, a difference of zero would pass without proving anything.
  // The ordering checks above have already run.
  if (!kit_allocations::NewIsCounted()) return;
  // As long as the longest list sorted above, so the storage kept from that sort is enough. It is
  // created before the counter is read, which keeps its own allocation out of the difference.
  RenderItemList again(1000);
  for (size_t i = 0; i < again.size(); ++i) again[i].viewDepth = static_cast<float>(next() % 50);
  const std::uint64_t before = EngineAllocator::GetStats().totalAllocations;
  SceneRendererTestAccess::SortByDepth(*scene_, again);
  EXPECT_EQ(EngineAllocator::GetStats().totalAllocations - before, 0u);
}
