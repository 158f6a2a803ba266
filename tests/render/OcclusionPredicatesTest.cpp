/*
 * Checks occlusion predication at three levels: the skip rule of the headless device, the pools
 * that recycle predicate and mirror query records, and the node pass that decides which nodes get
 * a predicate. A predicate must be begun and ended around a test draw before it can govern a later
 * draw. Records are lent out as raw pointers, hang on a scene node's slots and return to their
 * pool when the node dies. The pools are reached through free functions and outlive a single test,
 * so the fixtures empty them both before and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/HeadlessGpu.h"
#include "render/device/RendererSceneSource.h"
#include "render/scene/OcclusionPredicates.h"
#include "render/scene/SceneRenderer.h"
#include "scene/RootNode.h"
#include "scene/SceneServices.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaSceneNode.h"
#include "tests/render/TorvaRendererTestFixture.h"

using namespace platform;

namespace {

// Scans the device's call log, which ClearRecords empties, so a count covers the calls since the
// last clear.
std::size_t CountCalls(const HeadlessGpuDevice& device, HeadlessCall call) {
  const std::vector<HeadlessCall>& calls = device.GetCalls();
  return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

// ---- the headless device's predicates ----

class HeadlessPredication : public ::testing::Test {
 protected:
  // The hint flag goes together with the predicate type; CreateQuery refuses it on a plain
  // occlusion query and returns null.
  std::unique_ptr<GpuQuery> MakePredicate() {
    GpuQueryDesc desc;
    desc.query = GpuQueryType::OcclusionPredicate;
    desc.miscFlags = GpuQueryMisc::PredicateHint;
    return device_.CreateQuery(desc);
  }
  // One test draw inside the predicate, then one draw under it.
  void DrawUnder(GpuQuery* predicate, bool value) {
    // Three draws follow, and only the middle one runs under the predicate. The first fills the
    // query and the last shows that drawing is normal again, so at most one of the three can be
    // skipped.
    GpuDeviceContext& context = *device_.GetImmediateContext();
    context.Begin(predicate);
    context.Draw(3, 0);
    context.End(predicate);
    context.SetPredication(predicate, value);
    context.Draw(3, 0);
    // Predication stays bound until it is replaced. Without this line the third draw would be
    // skipped as well, and a matching case would count two skips instead of one.
    context.SetPredication(nullptr, false);
    context.Draw(3, 0);
  }

  HeadlessGpuDevice device_;
};

TEST_F(HeadlessPredication, DrawsAreSkippedWhenTheAnswerEqualsThePredicateValue) {
  struct Case {
    bool visible;
    bool value;
    std::uint64_t drawn;  // of the three draws
  };
  // With hidden and false the answer equals the value, so the middle draw is dropped: 2 drawn, 1
  // skipped. With visible and false they differ, so 3 are drawn and none is skipped.
  const Case cases[] = {{true, false, 3}, {false, false, 2}, {true, true, 2}, {false, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "visible " << c.visible << " value " << c.value);
    // The counts below are compared as absolute numbers, so each case has to start from zero.
    device_.ClearRecords();
    device_.SetPredicateVisible(c.visible);
    std::unique_ptr<GpuQuery> predicate = MakePredicate();
    ASSERT_NE(predicate, nullptr);
    DrawUnder(predicate.get(), c.value);
    EXPECT_EQ(device_.GetStats().draws, c.drawn);
    EXPECT_EQ(device_.GetStats().predicatedSkips, 3 - c.drawn);
    EXPECT_EQ(device_.GetStats().invalidCalls, 0u) << device_.GetLastError();
    // Seven is neither possible answer, so a GetData call that reports Ok without writing the
    // result still fails the comparison.
    std::uint32_t passed = 7;
    ASSERT_EQ(device_.GetImmediateContext()->GetData(predicate.get(), &passed, 4, kGpuGetDataDoNotFlush),
              GpuResult::Ok);
    EXPECT_EQ(passed, c.visible ? 1u : 0u);
  }
}

TEST_F(HeadlessPredication, LateResultsAnswerNotReadyButPredicationStillDecides) {
  device_.SetPredicateVisible(false);
  device_.SetOcclusionSamples(40);
  // Holding results back affects only what GetData reports. The hidden answer still steers
  // predication, so the middle draw of DrawUnder is skipped while both queries say NotReady.
  device_.SetOcclusionResultsReady(false);
  std::unique_ptr<GpuQuery> predicate = MakePredicate();
  GpuQueryDesc desc;
  desc.query = GpuQueryType::Occlusion;
  std::unique_ptr<GpuQuery> query = device_.CreateQuery(desc);
  GpuDeviceContext& context = *device_.GetImmediateContext();
  context.Begin(query.get());
  context.End(query.get());
  DrawUnder(predicate.get(), false);

  std::uint64_t samples = 0;
  std::uint32_t passed = 0;
  EXPECT_EQ(context.GetData(query.get(), &samples, 8, kGpuGetDataDoNotFlush), GpuResult::NotReady);
  EXPECT_EQ(context.GetData(predicate.get(), &passed, 4, kGpuGetDataDoNotFlush), GpuResult::NotReady);
  EXPECT_EQ(device_.GetStats().predicatedSkips, 1u);

  // Once results are released, the same ended query answers with the 40 samples configured
  // earlier; it need not be issued again.
  device_.SetOcclusionResultsReady(true);
  EXPECT_EQ(context.GetData(query.get(), &samples, 8, kGpuGetDataDoNotFlush), GpuResult::Ok);
  EXPECT_EQ(samples, 40u);
}

TEST_F(HeadlessPredication, AnUnusablePredicateOrADestroyedOneLeavesDrawsAlone) {
  device_.SetPredicateVisible(false);
  GpuDeviceContext& context = *device_.GetImmediateContext();
  std::unique_ptr<GpuQuery> predicate = MakePredicate();
  // Never ended: refused, nothing predicated.
  context.SetPredication(predicate.get(), false);
  // The refused call is counted as invalid and leaves no predicate bound, so the draw that follows
  // goes through although the configured answer is hidden.
  EXPECT_EQ(device_.GetStats().invalidCalls, 1u);
  context.Draw(3, 0);
  EXPECT_EQ(device_.GetStats().draws, 1u);

  context.Begin(predicate.get());
  context.End(predicate.get());
  context.SetPredication(predicate.get(), false);
  // The predicate is destroyed while it is still bound. The hidden answer equals the value false,
  // so a device that kept using it would skip the next draw; the expected total of two draws shows
  // that the binding is dropped.
  predicate.reset();
  context.Draw(3, 0);
  EXPECT_EQ(device_.GetStats().draws, 2u);
  EXPECT_EQ(device_.GetStats().predicatedSkips, 0u);

  GpuQueryDesc flagged;
  flagged.query = GpuQueryType::Occlusion;
  flagged.miscFlags = GpuQueryMisc::PredicateHint;
  EXPECT_EQ(device_.CreateQuery(flagged), nullptr);
}

// ---- the scene renderer's pools ----

class PlainNode : public TorvaSceneNode {
 public:
  // Adds nothing but a kind to the base node, which is enough to own occlusion slots and to test
  // what its destruction gives back.
  PlainNode() : TorvaSceneNode(kKindPlain) {}
};

class OcclusionPools : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records left in the pools may hold queries of another device, so they go before this test's
    // device is installed.
    ReleaseOcclusionQueries();
    SetOcclusionQueryDevice(&device_);
    SceneServices::SetRenderSource(&source_);
  }
  void TearDown() override {
    SceneServices::SetRenderSource(nullptr);
    // The pooled queries were made by device_, so they are released while it still exists. Only
    // then is the device pointer withdrawn, since the member dies with the fixture.
    ReleaseOcclusionQueries();
    SetOcclusionQueryDevice(nullptr);
  }

  HeadlessGpuDevice device_;
  RendererSceneSource source_;
};

TEST_F(OcclusionPools, APredicateRecordComesBackFromADyingNodeAndStartsFresh) {
  OcclusionPredicateRecord* record = AcquireOcclusionPredicate();
  ASSERT_NE(record, nullptr);
  // A new record already carries its predicate; the state says only whether a box test has been
  // run with it.
  EXPECT_EQ(record->state, OcclusionPredicateRecord::kFresh);
  ASSERT_NE(record->predicate, nullptr);
  EXPECT_EQ(record->predicate->GetDesc().query, GpuQueryType::OcclusionPredicate);
  EXPECT_EQ(record->predicate->GetDesc().miscFlags, GpuQueryMisc::PredicateHint);
  // An empty callback is enough to move the state from kFresh to kUsed. That makes the later
  // return to kFresh a visible reset and not just an untouched value.
  DrawWithOcclusionPredicate(record, [](bool) {});
  EXPECT_EQ(record->state, OcclusionPredicateRecord::kUsed);

  auto node = std::make_unique<PlainNode>();
  // Slot 0 holds the predicate record and slot 1 the mirror record. Destroying the node pushes the
  // slot's record into the query pool instead of deleting it.
  node->SetOcclusionQuery(0, record);
  node.reset();
  ASSERT_EQ(GetQueryPool().size(), 1u);
  EXPECT_EQ(GetQueryPool().front(), record);

  // The pooled record is handed out again, reset, with the predicate it had.
  GpuQuery* predicate = record->predicate.get();
  OcclusionPredicateRecord* again = AcquireOcclusionPredicate();
  EXPECT_EQ(again, record);
  EXPECT_EQ(again->state, OcclusionPredicateRecord::kFresh);
  EXPECT_EQ(again->predicate.get(), predicate);
  EXPECT_TRUE(GetQueryPool().empty());
  // One query for two acquisitions shows that the second reused the pooled predicate.
  EXPECT_EQ(device_.GetStats().Created(HeadlessObjectKind::Query), 1u);
  // The record is out of the pool and no node holds it, so it is put back by hand for TearDown to
  // release.
  GetQueryPool().push_back(again);
}

TEST_F(OcclusionPools, TheRealDrawRunsUnderThePredicateOfItsBoxTest) {
  OcclusionPredicateRecord* record = AcquireOcclusionPredicate();
  GpuDeviceContext& context = *device_.GetImmediateContext();
  std::vector<bool> tests;
  // The callback runs twice per frame, with true for the box test and false for the real draw. The
  // counts 36 and 3 let the recorded draws tell the two apart.
  const auto draw = [&](bool test) {
    tests.push_back(test);
    context.Draw(test ? 36 : 3, 0);
  };

  DrawWithOcclusionPredicate(record, draw);
  // Changing the answer between the calls leaves the first frame fully drawn and hides the second,
  // so the surviving draws are 36, 3 and 36 vertices.
  device_.SetPredicateVisible(false);
  DrawWithOcclusionPredicate(record, draw);

  EXPECT_EQ(tests, (std::vector<bool>{true, false, true, false}));
  const std::vector<HeadlessCall> expected = {HeadlessCall::Begin,          HeadlessCall::Draw,
                                              HeadlessCall::End,            HeadlessCall::SetPredication,
                                              HeadlessCall::Draw,           HeadlessCall::SetPredication};
  const std::vector<HeadlessCall>& calls = device_.GetCalls();
  // Two frames of six calls each. A skipped draw is still logged as a call, which is why there are
  // 12 calls but only 3 recorded draws.
  ASSERT_EQ(calls.size(), 12u);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), calls.begin()));
  // The hidden box skipped the second frame's real draw only.
  ASSERT_EQ(device_.GetDraws().size(), 3u);
  EXPECT_EQ(device_.GetDraws()[2].count, 36u);
  EXPECT_EQ(device_.GetStats().predicatedSkips, 1u);
  GetQueryPool().push_back(record);
}

TEST_F(OcclusionPools, WithoutAPredicateTheNodeIsDrawnUnpredicated) {
  SetOcclusionQueryDevice(nullptr);  // no renderer either: nothing can make a predicate
  OcclusionPredicateRecord* record = AcquireOcclusionPredicate();
  // Acquiring still returns a record when no predicate can be made. The failed state makes
  // DrawWithOcclusionPredicate leave out the box test and call back once with false.
  EXPECT_EQ(record->state, OcclusionPredicateRecord::kCreationFailed);
  EXPECT_EQ(record->predicate, nullptr);
  std::vector<bool> tests;
  DrawWithOcclusionPredicate(record, [&](bool test) { tests.push_back(test); });
  EXPECT_EQ(tests, std::vector<bool>{false});
  EXPECT_EQ(record->state, OcclusionPredicateRecord::kCreationFailed);
  GetQueryPool().push_back(record);
  // Releasing must also cope with a pooled record whose predicate is null.
  ReleaseOcclusionQueries();
  EXPECT_TRUE(GetQueryPool().empty());
}

TEST_F(OcclusionPools, AModelMirrorsRecordGoesWhenItsNodeDies) {
  auto node = std::make_unique<PlainNode>();
  // The key is only an address used as identity. The map, the node's slot 1 and the returned
  // pointer all lead to the same record, and acquiring the key again finds it instead of making
  // another.
  const void* key = node.get();
  MirrorQueryRecord* record = AcquireMirrorQuery(key, node.get());
  // These values are set so that the reset on reuse can be seen below.
  record->samples = 12;
  record->pending = true;
  EXPECT_EQ(FindMirrorQuery(key), record);
  EXPECT_EQ(node->GetOcclusionQuery(1), record);
  EXPECT_EQ(AcquireMirrorQuery(key, node.get()), record);

  node.reset();
  // Out of the map: a node made later at the same address starts without a measurement.
  EXPECT_EQ(GetMirrorQueryCount(), 0u);
  ASSERT_EQ(GetMirrorQueryPoolSize(), 1u);

  const int world = 0;
  // A key without a node is allowed, as any stable address will do. The record comes from the pool
  // with samples, pending flag and node link cleared, and no second query is made.
  MirrorQueryRecord* reused = AcquireMirrorQuery(&world);
  EXPECT_EQ(reused, record);
  EXPECT_FALSE(reused->pending);
  EXPECT_EQ(reused->samples, 0u);
  EXPECT_EQ(reused->node, nullptr);
  EXPECT_EQ(device_.GetStats().Created(HeadlessObjectKind::Query), 1u);
}

TEST_F(OcclusionPools, AWorldResetEmptiesTheMirrorMapAndFreesTheNodesSlot) {
  auto node = std::make_unique<PlainNode>();
  const int primitive = 0;
  AcquireMirrorQuery(&primitive);
  AcquireMirrorQuery(node.get(), node.get());
  EXPECT_EQ(GetMirrorQueryCount(), 2u);

  ClearMirrorQueries();
  EXPECT_EQ(GetMirrorQueryCount(), 0u);
  EXPECT_EQ(GetMirrorQueryPoolSize(), 2u);
  // Clearing the map also empties the node's slot. If the slot kept its pointer, the node's death
  // would return the record again and the pool would hold three entries instead of two.
  EXPECT_EQ(node->GetOcclusionQuery(1), nullptr);
  // The node's death gives nothing back twice.
  node.reset();
  EXPECT_EQ(GetMirrorQueryPoolSize(), 2u);
}

// ---- the node pass ----

class OcclusionNodePass : public HeadlessRendererTest {
 protected:
  void SetUp() override {
    HeadlessRendererTest::SetUp();
    // The base fixture is set up first, and the renderer has to exist before the node pass can
    // draw.
    MakeRenderer();
    ReleaseOcclusionQueries();
    SceneServices::SetRenderSource(&source_);
  }
  void TearDown() override {
    // The nodes die first, so that their records are back in the pool when it is released, and all
    // of this happens before the base fixture is torn down.
    nodes_.clear();
    SceneServices::SetRenderSource(nullptr);
    ReleaseOcclusionQueries();
    HeadlessRendererTest::TearDown();
  }

  RendererSceneSource source_;
  std::vector<std::unique_ptr<PlainNode>> nodes_;
};

TEST_F(OcclusionNodePass, ANodeNearerThanTenUnitsNeverGetsAPredicate) {
  struct Case {
    float viewZ;
    std::uint32_t flags;
    bool predicated;
  };
  const std::uint32_t on = SceneRenderer::kDefaultFlags;
  const std::uint32_t off = on & ~SceneRenderer::kFlagOcclusion;
  // The limit is strict: a node at exactly 10 gets no predicate and one at 10.01 does. Clearing
  // the occlusion flag turns predicates off even at 40.
  const Case cases[] = {{2.0f, on, false}, {9.99f, on, false}, {10.0f, on, false},
                        {10.01f, on, true}, {40.0f, on, true},  {40.0f, off, false}};
  std::unique_ptr<RootNode> root(RootNode::Create());
  // The frame number 7 is copied from the root to every node drawn, with or without a predicate,
  // as the last check of each case shows.
  root->SetLastDrawnFrame(7);
  TorvaCamera camera;  // at the origin, looking down +z
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "z " << c.viewZ << " flags " << std::hex << c.flags);
    SceneRenderer scene(0);
    scene.Reset();
    scene.SetRenderFlags(c.flags);
    scene.SetView(&camera, root.get());
    nodes_.push_back(std::make_unique<PlainNode>());
    PlainNode& node = *nodes_.back();
    node.SetPosition(Vector3(0.0f, 0.0f, c.viewZ));
    node.SetBounds(BoundingBox(Vector3{-1.0f, -1.0f, -1.0f}, Vector3{1.0f, 1.0f, 1.0f}));
    RenderItemList list(1);
    list[0].node = &node;
    Device().ClearRecords();
    for (int frame = 0; frame < 2; ++frame) scene.RenderNodes(0, list, 0, 1, 1);
    EXPECT_EQ(node.GetOcclusionQuery(0) != nullptr, c.predicated);
    // Each predicated frame binds the predicate and unbinds it again, so two frames make four
    // calls.
    EXPECT_EQ(CountCalls(Device(), HeadlessCall::SetPredication), c.predicated ? 4u : 0u);
    EXPECT_EQ(node.GetLastDrawnFrame(), 7u);
  }
}

}  // namespace
