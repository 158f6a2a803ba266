#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "platform/HeadlessGpu.h"
#include "render/assets/MaterialCache.h"
#include "render/device/RendererSceneSource.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "render/scene/OcclusionPredicates.h"
#include "render/scene/SceneRenderer.h"
#include "render/world/ZoneNode.h"
#include "tests/render/GatorModelTestSupport.h"
#include "scene/RootNode.h"
#include "scene/SceneServices.h"
#include "scene/TorvaCamera.h"
#include "tests/render/TorvaRendererTestFixture.h"
#include "tools/modelbuild/ModelBuilder.h"

using namespace platform;

namespace {

void ExpectMirrorNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vector4 ToClip(const Vector3& p, const Matrix4& view, const Matrix4& projection) {
  Matrix4 viewProj;
  Matrix4::Multiply(view, projection, viewProj);
  return viewProj.TransformVector4(Vector4(p, 1.0f));
}

// ---- the mirror geometry ----

TEST(MirrorMath, TheEyeIsReflectedAcrossTheMirrorPlane) {
  const float r = std::sqrt(0.5f);
  struct Case {
    Vector4 plane;
    Vector3 eye;
    Vector3 reflected;
  };
  const Case cases[] = {
      {{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 5.0f, -10.0f}, {1.0f, -5.0f, -10.0f}},
      {{0.0f, 0.0f, -1.0f, 5.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 2.0f, 10.0f}},
      {{r, r, 0.0f, -r}, {0.0f, 0.0f, 3.0f}, {1.0f, 1.0f, 3.0f}},
      {{0.0f, 1.0f, 0.0f, -2.0f}, {4.0f, 2.0f, 1.0f}, {4.0f, 2.0f, 1.0f}},  // on the plane
  };
  for (const Case& c : cases) {
    ExpectMirrorNear(MirrorMath::ReflectPoint(c.plane, c.eye), c.reflected);
    // The reflection matrix moves points the same way.
    ExpectMirrorNear(Matrix4::FromReflectionPlane(c.plane).TransformPoint(c.eye), c.reflected);
  }
}

TEST(MirrorMath, TheObliqueProjectionPutsTheNearPlaneOnTheMirror) {
  // Camera at the origin looking down +z; the mirror is the plane z = 5, facing the camera.
  TorvaCamera camera;
  Matrix4 view;
  camera.GetViewMatrix(view);
  const Matrix4 projection = camera.GetProjectionMatrix();
  const Vector4 plane{0.0f, 0.0f, -1.0f, 5.0f};
  const float far = 1000.0f;
  const Matrix4 oblique = MirrorMath::ObliqueProjection(projection, view, plane, far);
  Matrix4 reflectedView;
  Matrix4::Multiply(Matrix4::FromReflectionPlane(plane), view, reflectedView);

  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(oblique.m[row][0], projection.m[row][0]);
    EXPECT_EQ(oblique.m[row][1], projection.m[row][1]);
    EXPECT_EQ(oblique.m[row][3], projection.m[row][3]);
  }
  // Third column = -(plane in view space) / far; the view is the identity here.
  EXPECT_FLOAT_EQ(oblique.m[2][2], 1.0f / far);
  EXPECT_FLOAT_EQ(oblique.m[3][2], -5.0f / far);

  struct Case {
    Vector3 point;
    float clipZ;  // its signed distance from the mirror over far
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 5.0f}, 0.0f},        // on the mirror
      {{1.0f, -2.0f, 5.0f}, 0.0f},
      {{0.0f, 0.0f, 3.0f}, 2.0f / far},  // the camera's side: reflected, kept
      {{0.0f, 0.0f, 7.0f}, -2.0f / far}, // behind the mirror: clipped
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ToClip(c.point, reflectedView, oblique).z, c.clipZ, 1e-6f);
  }
}

// ---- mirrors in the scene renderer ----

class MirrorScene : public HeadlessRendererTest {
 protected:
  void SetUp() override {
    HeadlessRendererTest::SetUp();
    MakeRenderer();
    ReleaseOcclusionQueries();
    SceneServices::SetRenderSource(&source_);
    root_.reset(RootNode::Create());
    scene_ = std::make_unique<SceneRenderer>(0);
    scene_->Reset();
  }
  void TearDown() override {
    scene_.reset();
    nodes_.clear();
    root_.reset();
    ReleaseOcclusionQueries();
    SceneServices::SetRenderSource(nullptr);
    HeadlessRendererTest::TearDown();
  }

  // A world mirror: a zone record with its plane, at a place, of a size.
  RenderItem WorldMirror(const ZoneRecord& record, const Vector3& centre, float size) {
    RenderItem item;
    item.isChunk = 1;
    item.primitive = &record;
    item.centre = centre;
    item.size = size;
    return item;
  }

  SceneRenderer& OnlyMirror() {
    EXPECT_EQ(scene_->GetMirrorRenderers().size(), 1u);
    return *scene_->GetMirrorRenderers().front();
  }

  std::size_t CountCalls(HeadlessCall call) {
    std::size_t n = 0;
    for (HeadlessCall c : Device().GetCalls()) n += c == call ? 1 : 0;
    return n;
  }

  // The full-screen depth quads drawn inside the mirror's stencil mark.
  std::vector<const HeadlessDrawRecord*> DepthQuads() {
    std::vector<const HeadlessDrawRecord*> quads;
    for (const HeadlessDrawRecord& draw : Device().GetDraws()) {
      if (draw.call == HeadlessCall::Draw && draw.count == 6) quads.push_back(&draw);
    }
    return quads;
  }

  RendererSceneSource source_;
  std::unique_ptr<RootNode> root_;
  TorvaCamera camera_;  // at the origin, looking down +z
  std::unique_ptr<SceneRenderer> scene_;
  std::vector<std::unique_ptr<TorvaSceneNode>> nodes_;
};

TEST_F(MirrorScene, AMirrorIsReflectedOnlyWithinTenUnitsPlusItsSize) {
  ZoneRecord record;
  record.plane = Vector4(0.0f, 0.0f, -1.0f, 20.0f);
  const float size = 2.0f;
  struct Case {
    float z;  // the front plane's value at the centre
    bool kept;
  };
  const Case cases[] = {{size + 10.0f - 0.01f, true}, {size + 10.0f, false}, {size + 10.5f, false},
                        {-size, false},               {-size + 0.01f, true}, {0.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    scene_->SetView(&camera_, root_.get());
    scene_->GetMirrorChunkList() = {WorldMirror(record, Vector3(0.0f, 0.0f, c.z), size)};
    scene_->PrepareMirrors();
    ASSERT_EQ(scene_->GetMirrorRenderers().size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_EQ(OnlyMirror().GetMirrorIndex(), 1);
    }
  }
}

TEST_F(MirrorScene, AFrameHoldsAtMost255MirrorsOneStencilValueEach) {
  ZoneRecord record;
  record.plane = Vector4(0.0f, 0.0f, -1.0f, 5.0f);
  scene_->SetView(&camera_, root_.get());
  scene_->GetMirrorChunkList().assign(256, WorldMirror(record, Vector3(0.0f, 0.0f, 5.0f), 1.0f));
  scene_->PrepareMirrors();
  const auto& mirrors = scene_->GetMirrorRenderers();
  ASSERT_EQ(mirrors.size(), 255u);
  EXPECT_EQ(mirrors.front()->GetMirrorIndex(), 1);
  EXPECT_EQ(mirrors.back()->GetMirrorIndex(), 255);
  // A second frame starts again from 1.
  scene_->GetMirrorChunkList().resize(2);
  scene_->PrepareMirrors();
  ASSERT_EQ(mirrors.size(), 2u);
  EXPECT_EQ(mirrors.back()->GetMirrorIndex(), 2);
}

TEST_F(MirrorScene, AMirrorsViewIsTheReflectedEyeClippedAtTheMirror) {
  camera_.SetPosition(Vector3(0.0f, 2.0f, 0.0f));
  // The same mirror, its plane stored facing either way.
  const Vector4 planes[] = {{0.0f, 0.0f, -1.0f, 5.0f}, {0.0f, 0.0f, 1.0f, -5.0f}};
  for (const Vector4& plane : planes) {
    ZoneRecord record;
    record.plane = plane;
    scene_->SetView(&camera_, root_.get());
    scene_->GetMirrorChunkList() = {WorldMirror(record, Vector3(0.0f, 2.0f, 5.0f), 4.0f)};
    scene_->PrepareMirrors();
    const SceneRenderer& mirror = OnlyMirror();

    const Vector4& stored = mirror.GetMirrorPlane();
    EXPECT_FLOAT_EQ(stored.z, -1.0f);
    EXPECT_FLOAT_EQ(stored.w, 5.0f);
    EXPECT_EQ(mirror.GetCullDistance(), 10.0f);
    // The eye of the reflected view is E' = E - 2(n·E + d)n.
    Matrix4 eye;
    mirror.GetViewMatrix().InvertGeneral(eye);
    ExpectMirrorNear(Vector3(eye.m[3][0], eye.m[3][1], eye.m[3][2]), Vector3(0.0f, 2.0f, 10.0f));
    // The reflected camera looks back at the mirror: its front plane faces -z from z = 10.
    const Vector4& front = mirror.GetFrustumPlanes()[4];
    EXPECT_NEAR(front.z, -1.0f, 1e-5f);
    EXPECT_NEAR(front.w, 10.0f, 1e-4f);
    // Depth 0 on the mirror; what lies behind it is clipped.
    EXPECT_NEAR(ToClip(Vector3(1.0f, 0.0f, 5.0f), mirror.GetViewMatrix(), mirror.GetProjectionMatrix()).z, 0.0f,
                1e-5f);
    EXPECT_LT(ToClip(Vector3(0.0f, 2.0f, 8.0f), mirror.GetViewMatrix(), mirror.GetProjectionMatrix()).z, 0.0f);
    EXPECT_GT(ToClip(Vector3(0.0f, 2.0f, 1.0f), mirror.GetViewMatrix(), mirror.GetProjectionMatrix()).z, 0.0f);
  }
}

TEST_F(MirrorScene, AReflectionShowsFromTheFrameAfterAMeasurementSawTheMirror) {
  ZoneRecord record;
  record.plane = Vector4(0.0f, 0.0f, -1.0f, 5.0f);
  Device().SetOcclusionSamples(25);
  struct Frame {
    bool ready;
    bool visible;
    std::size_t begins;  // measurements started
    std::size_t quads;   // depth quads of a drawn reflection
  };
  const Frame frames[] = {
      {true, false, 1, 0},  // a new mirror only measures
      {true, true, 1, 2},   // 25 samples: the reflection is drawn and measured again
      {false, false, 0, 0}, // still pending: no reflection, no new measurement
      {true, true, 1, 2},   // the late answer arrives
  };
  int number = 0;
  for (const Frame& frame : frames) {
    SCOPED_TRACE(++number);
    Device().SetOcclusionResultsReady(frame.ready);
    scene_->SetView(&camera_, root_.get());
    scene_->GetMirrorChunkList() = {WorldMirror(record, Vector3(0.0f, 0.0f, 5.0f), 2.0f)};
    scene_->PrepareMirrors();
    Device().ClearRecords();
    OnlyMirror().RenderMirror();

    const MirrorQueryRecord* query = FindMirrorQuery(&record);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->visible, frame.visible);
    EXPECT_EQ(CountCalls(HeadlessCall::Begin), frame.begins);
    const std::vector<const HeadlessDrawRecord*> quads = DepthQuads();
    ASSERT_EQ(quads.size(), frame.quads);
    if (!quads.empty()) {
      // Pushed to the far plane inside the mirror's mark only.
      const GpuDepthStencilDesc& desc = quads.front()->state->depthStencilState->GetDesc();
      EXPECT_TRUE(desc.stencilEnable);
      EXPECT_EQ(desc.frontFace.stencilFunc, GpuComparison::Equal);
      EXPECT_EQ(desc.depthFunc, GpuComparison::Always);
      EXPECT_EQ(quads.front()->state->stencilRef, 1u);
    }
  }
  EXPECT_EQ(GetMirrorQueryCount(), 1u);
  // A new world forgets the mirrors of the old one.
  scene_->Reset();
  EXPECT_EQ(GetMirrorQueryCount(), 0u);
}

// An effect node (drawn in the alpha list) that counts its draws.
class CountingEffect : public TorvaSceneNode {
 public:
  CountingEffect() : TorvaSceneNode(kKindEffect) {
    SetBounds(BoundingBox(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)));
  }
  void Render(const Matrix4&) override { ++draws; }
  int draws = 0;
};

TEST_F(MirrorScene, AReflectionDrawsAnEffectNodeOnce) {
  ZoneRecord record;
  record.plane = Vector4(0.0f, 0.0f, -1.0f, 5.0f);
  Device().SetOcclusionSamples(25);
  Device().SetOcclusionResultsReady(true);
  auto owned = std::make_unique<CountingEffect>();
  CountingEffect& effect = *owned;
  effect.SetPosition(Vector3(0.0f, 0.0f, 3.0f));  // on the camera's side of the mirror
  root_->AddChild(&effect);
  nodes_.push_back(std::move(owned));
  // The first frame only measures the mirror; the second draws its reflection.
  for (int frame = 0; frame < 2; ++frame) {
    scene_->SetView(&camera_, root_.get());
    scene_->GetMirrorChunkList() = {WorldMirror(record, Vector3(0.0f, 0.0f, 5.0f), 2.0f)};
    scene_->PrepareMirrors();
    effect.draws = 0;
    OnlyMirror().RenderMirror();
  }
  ASSERT_TRUE(FindMirrorQuery(&record)->visible);
  EXPECT_EQ(effect.draws, 1);
}

// A unit square in the model's z = 0 plane, its one mesh flagged as a mirror.
ModelBuilder MirrorSceneModel() {
  ModelBuilder m = model_test::OneStripModel({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}},
                                             Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
  m.meshes[0].flags = 2;
  return m;
}

TEST_F(MirrorScene, AModelMirrorIsInNoListOfAMirrorAndItsRecordGoesWithTheNode) {
  std::unique_ptr<MaterialCache> materials;
  if (GetMaterialCache() == nullptr) materials = std::make_unique<MaterialCache>();
  GatorModel model("mirror.gator");
  ASSERT_TRUE(model.LoadFromImage(MirrorSceneModel().Build(), renderer_->GetDevice()));
  ASSERT_EQ(model.GetMirrorMeshes().size(), 1u);
  auto node = std::make_unique<GatorNode>(ModelHandle(&model));
  node->SetPosition(Vector3(0.0f, 0.0f, 6.0f));
  root_->AddChild(node.get());

  scene_->SetView(&camera_, root_.get());
  scene_->CollectNodes();
  ASSERT_EQ(scene_->GetMirrorMeshList().size(), 1u);
  EXPECT_EQ(scene_->GetOpaqueList().size() + scene_->GetAlphaList().size(), 1u);
  scene_->PrepareMirrors();
  SceneRenderer& mirror = OnlyMirror();
  // The mesh's plane carried into the world by the node: z = 6, facing the eye.
  const Vector4& plane = mirror.GetMirrorPlane();
  EXPECT_NEAR(plane.z, -1.0f, 1e-5f);
  EXPECT_NEAR(plane.w, 6.0f, 1e-4f);

  mirror.CollectNodes();
  EXPECT_TRUE(mirror.GetOpaqueList().empty());
  EXPECT_TRUE(mirror.GetAlphaList().empty());
  EXPECT_TRUE(mirror.GetMirrorMeshList().empty());
  for (int bucket = 0; bucket < SceneRenderer::kBucketCount; ++bucket) {
    EXPECT_TRUE(mirror.GetBucket(bucket).empty()) << SceneRenderer::GetBucketName(bucket);
  }

  mirror.RenderMirror();
  EXPECT_EQ(FindMirrorQuery(node.get()), node->GetOcclusionQuery(1));
  EXPECT_NE(node->GetOcclusionQuery(1), nullptr);
  scene_->PrepareMirrors();  // the mirror renderers of the last frame go
  node.reset();
  EXPECT_EQ(GetMirrorQueryCount(), 0u);
}

}  // namespace
