// Occlusion predicates and mirrors on the OpenGL device, offscreen, read back from a small
// target. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix4.h"
#include "render/assets/MaterialCache.h"
#include "render/device/RendererSceneSource.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "render/scene/OcclusionPredicates.h"
#include "render/scene/SceneRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "scene/RootNode.h"
#include "scene/SceneServices.h"
#include "scene/TorvaCamera.h"
#include "tests/render/GatorModelTestSupport.h"
#include "tests/render/RenderGlTestSupport.h"
#include "tools/modelbuild/ModelBuilder.h"

namespace {

class MirrorGl : public RenderGlTest {
 protected:
  void TearDown() override {
    ReleaseOcclusionQueries();
    RenderGlTest::TearDown();
  }

  // A 32 x 32 colour target with a depth buffer, cleared black at depth 1; clip space is
  // world space (identity view and projection); nothing culled.
  bool OpenWithDepth() {
    if (!OpenRenderer(2, 64, 64)) return false;
    size_ = 32;
    target_ = std::make_unique<RenderTarget>(renderer_->GetDevice(), renderer_->GetDeviceContext(), size_, size_,
                                             platform::GpuFormat::R8G8B8A8_Unorm,
                                             RenderTarget::kColor | RenderTarget::kDepthStencil);
    renderer_->BeginFrame(true);
    Context().SetRenderTarget(target_.get(), true, true);
    Context().Clear(0xFF000000u, true, true, true);
    Context().SetRenderState(RenderContext::kStateAlphaBlendEnable, 0);
    Context().SetCullMode(RenderContext::kCullNone);
    Context().viewMatrix = Matrix4{};
    Context().projectionMatrix = Matrix4{};
    const Matrix4 identity;
    for (int reg : {0, 4, 12, 23}) Context().SetShaderConstants(kVSConst, reg, &identity.m[0][0], 4);
    Context().SetConstColor(0xFFFFFFFFu);
    return true;
  }

  // A flat quad over the clip rectangle at a depth.
  void DrawQuad(float left, float top, float right, float bottom, float depth, std::uint32_t argb) {
    const Matrix4 identity;
    Context().SetShaderConstants(kVSConst, 0, &identity.m[0][0], 4);
    Context().SetShaderConstants(kVSConst, 12, &identity.m[0][0], 4);
    Context().SetConstColor(0xFFFFFFFFu);
    Context().SelectTechnique(kTechniqueBasicNoTexture);
    Context().SelectPixelShader(kPixelShaderBasicNoTexture);
    BasicVertices v;
    v.Add(left, top, depth, argb);
    v.Add(right, top, depth, argb);
    v.Add(left, bottom, depth, argb);
    v.Add(right, top, depth, argb);
    v.Add(right, bottom, depth, argb);
    v.Add(left, bottom, depth, argb);
    Context().DrawPrimitiveUP(platform::GpuTopology::TriangleList, v.Count(), v.Data(), 24);
  }

  GlPixel Centre() { return ReadTexture(target_->GetColorTexture()).At(size_ / 2, size_ / 2); }
};

TEST_F(MirrorGl, ANodeBehindAWallIsNotDrawnUnderItsPredicate) {
  if (!OpenWithDepth()) GTEST_SKIP() << skipReason_;
  struct Case {
    float boxNear;  // the node's box spans this depth to +0.1
    bool drawn;
  };
  const Case cases[] = {{0.5f, false}, {0.05f, true}};
  OcclusionPredicateRecord* record = AcquireOcclusionPredicate();
  ASSERT_EQ(record->state, OcclusionPredicateRecord::kFresh);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boxNear);
    Context().Clear(0xFF000000u, true, true, true);
    DrawQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0.2f, 0xFFFF0000u);  // the wall, red
    const BoundingBox box(Vector3{-0.5f, -0.5f, c.boxNear}, Vector3{0.5f, 0.5f, c.boxNear + 0.1f});
    DrawWithOcclusionPredicate(record, [&](bool test) {
      if (test) {
        renderer_->DrawOcclusionBox(Matrix4{}, box);
        return;
      }
      // The node itself ignores depth: only the predicate can keep it off the wall.
      Context().SetRenderState(RenderContext::kStateZFunc, platform::GpuComparison::Always);
      DrawQuad(-0.5f, 0.5f, 0.5f, -0.5f, c.boxNear, 0xFF00FF00u);
      Context().SetRenderState(RenderContext::kStateZFunc, platform::GpuComparison::LessEqual);
    });
    EXPECT_EQ(record->state, OcclusionPredicateRecord::kUsed);
    const GlPixel centre = Centre();
    EXPECT_EQ(centre.r, c.drawn ? 0.0f : 255.0f) << centre;
    EXPECT_EQ(centre.g, c.drawn ? 255.0f : 0.0f) << centre;
  }
  GetQueryPool().push_back(record);
}

// A solid box in one colour, drawn with the effects.
class BoxNode : public TorvaSceneNode {
 public:
  BoxNode(const Vector3& at, std::uint32_t colour) : TorvaSceneNode(kKindEffect), colour_(colour) {
    SetPosition(at);
    SetBounds(BoundingBox(Vector3{-0.5f, -0.5f, -0.5f}, Vector3{0.5f, 0.5f, 0.5f}));
  }
  void Render(const Matrix4& world) override { GetRenderer()->DrawBox(world, GetBounds(), colour_, true); }

 private:
  std::uint32_t colour_;
};

// A 2 x 2 grey square in the model's z = 0 plane, its one mesh flagged as a mirror.
ModelBuilder MirrorModel() {
  ModelBuilder m = model_test::OneStripModel({{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}},
                                             Vector3(-1.0f, -1.0f, -0.1f), Vector3(1.0f, 1.0f, 0.1f));
  for (ModelBuilder::Vertex& v : m.vertices) {
    v.normal = Vector3(0.0f, 0.0f, -1.0f);
    v.colour = 0xFF808080u;
  }
  m.meshes[0].colour = 0xFF808080u;
  m.meshes[0].flags = 2;
  return m;
}

TEST_F(MirrorGl, ABoxBehindTheCameraShowsInAModelsMirror) {
  if (!OpenRenderer(2, 128, 128)) GTEST_SKIP() << skipReason_;
  RendererSceneSource source;
  SceneServices::SetRenderSource(&source);
  std::unique_ptr<MaterialCache> materials;
  if (GetMaterialCache() == nullptr) materials = std::make_unique<MaterialCache>();
  GatorModel model("mirror.gator");
  ASSERT_TRUE(model.LoadFromImage(MirrorModel().Build(), renderer_->GetDevice()));
  std::unique_ptr<RootNode> root(RootNode::Create());
  GatorNode mirror{ModelHandle(&model)};
  mirror.SetPosition(Vector3(0.0f, 0.0f, 2.0f));
  // Out of the camera's own view; its reflection lies 6 units from the mirrored eye.
  BoxNode box(Vector3(0.0f, 0.0f, -2.0f), 0xFF0000FFu);
  root->AddChild(&mirror);
  root->AddChild(&box);
  TorvaCamera camera;
  camera.SetAspectRatio(static_cast<float>(renderer_->GetSceneWidth()) / renderer_->GetSceneHeight());

  // The centre pixel of the scene after a few frames, with and without mirrors.
  const auto centreAfterFrames = [&](bool mirrors) {
    SceneRenderer scene(0);
    scene.Reset();
    if (!mirrors) scene.SetRenderFlags(scene.GetRenderFlags() & ~SceneRenderer::kFlagMirrors);
    GlPixel centre;
    for (int frame = 0; frame < 3; ++frame) {
      renderer_->BeginFrame(true);
      camera.GetViewMatrix(Context().viewMatrix);
      Context().projectionMatrix = camera.GetProjectionMatrix();
      renderer_->BindSceneTarget();
      scene.SetView(&camera, root.get());
      scene.Render();
      const GlImage image = ReadTexture(renderer_->GetSceneTarget()->GetColorTexture());
      centre = image.At(image.width / 2, image.height / 2);
      renderer_->EndFrame();
    }
    return centre;
  };
  const GlPixel plain = centreAfterFrames(false);
  const GlPixel reflected = centreAfterFrames(true);
  // Without mirrors the grey surface itself; with them the blue box inside it.
  EXPECT_EQ(plain.r, 128.0f) << plain;
  EXPECT_EQ(plain.b, 128.0f) << plain;
  EXPECT_EQ(reflected.r, 0.0f) << reflected;
  EXPECT_EQ(reflected.g, 0.0f) << reflected;
  EXPECT_EQ(reflected.b, 255.0f) << reflected;

  box.Detach();
  mirror.Detach();
  ReleaseOcclusionQueries();
  SceneServices::SetRenderSource(nullptr);
}

}  // namespace
