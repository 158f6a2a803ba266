// Effect nodes drawn by the scene renderer's whole frame on the OpenGL device, offscreen, and
// read back: a blended decal and an additive fog volume each blend once a frame. Skipped where
// no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "render/GatorModelTestSupport.h"
#include "render/assets/TextureCache.h"
#include "render/effects/Decal.h"
#include "render/models/GatorModel.h"
#include "render/models/ModelDrawRequest.h"
#include "render/scene/SceneRenderer.h"
#include "render/shaders/ShaderConstants.h"
#include "render/world/FogZone.h"
#include "scene/RootNode.h"
#include "tests/render/EffectGlTestSupport.h"

namespace {

constexpr int kEffectsSize = 32;

// A closed box from -1 to 1 on each axis as one strip, every face wound clockwise seen from
// outside; joined by repeated corners.
ModelBuilder BoxModel() {
  return model_test::OneStripModel(
      {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1},  {-1, 1, 1},  {1, -1, 1},  {1, -1, 1},
       {1, -1, -1},  {1, 1, 1},   {1, 1, -1},  {1, 1, -1},  {-1, -1, -1}, {-1, -1, -1}, {1, -1, -1},
       {-1, -1, 1},  {1, -1, 1},  {1, -1, 1},  {1, 1, -1},  {1, 1, -1},  {-1, 1, -1}, {1, 1, 1},
       {-1, 1, 1},   {-1, 1, 1},  {-1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, -1, -1}, {1, 1, -1},
       {1, 1, -1},   {-1, 1, 1},  {-1, 1, 1},  {-1, -1, 1}, {1, 1, 1},   {1, -1, 1}},
      Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
}

class SceneEffectsGl : public EffectGlTest {
 protected:
  void TearDown() override {
    scene_.reset();
    nodes_.clear();
    root_.reset();
    models_.clear();
    textures_.reset();
    EffectGlTest::TearDown();
  }

  bool Open() {
    if (!OpenScene(kEffectsSize)) return false;
    textures_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    root_ = std::make_unique<RootNode>();
    scene_ = std::make_unique<SceneRenderer>(0);
    scene_->Reset();
    Look(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f});
    return true;
  }

  template <class T>
  T* Add(std::unique_ptr<T> node) {
    T* raw = node.get();
    root_->AddChild(raw);
    nodes_.push_back(std::move(node));
    return raw;
  }

  // One frame of the scene renderer into the cleared target, read back.
  GlImage SceneFrame() {
    Context().SetRenderTarget(target_.get(), true, true);
    scene_->SetView(&camera_, root_.get());
    scene_->Render();
    return Image();
  }

  // The node drawn once, alone, over a black target: the brightness one draw gives.
  GlImage OneDraw(TorvaSceneNode& node) {
    Context().SetRenderTarget(target_.get(), true, true);
    Context().Clear(0, true, true, true);
    // The camera's matrices in the registers the node passes load for their nodes, and the
  // scene's fog.
    Matrix4 viewProj;
    Matrix4::Multiply(Context().viewMatrix, Context().projectionMatrix, viewProj);
    Context().SetShaderConstants(kVSConst, 0, &viewProj.m[0][0], 4);
    Context().SetShaderConstants(kVSConst, 4, &Context().projectionMatrix.m[0][0], 4);
    Context().SetShaderConstants(kVSConst, 23, &Context().viewMatrix.m[0][0], 4);
    SetFogConstants(true);
    Matrix4 world;
    node.GetWorldMatrix(world);
    node.Render(world);
    return Image();
  }

  std::unique_ptr<TextureCache> textures_;
  std::vector<std::unique_ptr<GatorModel>> models_;
  std::unique_ptr<RootNode> root_;
  std::unique_ptr<SceneRenderer> scene_;
  std::vector<std::unique_ptr<TorvaSceneNode>> nodes_;
};

TEST_F(SceneEffectsGl, AWhiteDecalOverBlackReadsItsOpacityOnce) {
  if (!Open()) GTEST_SKIP() << skipReason_;
  const std::uint8_t white[] = {255, 255, 255, 255};
  const TextureHandle texture = textures_->CreateCustomTexture(white, 1, 1, platform::GpuFormat::R8G8B8A8_Unorm);
  ASSERT_TRUE(texture);
  struct Case {
    float opacity;
    float expected;  // the opacity's alpha byte over black
  };
  for (const Case& c : {Case{0.8f, 204.0f}, Case{0.4f, 102.0f}}) {
    SCOPED_TRACE(c.opacity);
    // Two units across, three ahead, facing the camera.
    Decal* decal = Add(std::make_unique<Decal>(texture, 0.0f, c.opacity));
    decal->SetPosition(Vector3{0.0f, 0.0f, 3.0f});
    decal->SetRotationFromDirection(Vector3{0.0f, 0.0f, -1.0f});
    *decal->GetScale() = Vector3{2.0f, 2.0f, 1.0f};
    decal->InvalidateWorldTransform();

    const GlImage image = SceneFrame();
    const GlPixel centre = image.At(kEffectsSize / 2, kEffectsSize / 2);
    EXPECT_NEAR(centre.r, c.expected, 2.0f) << centre;
    EXPECT_NEAR(centre.g, c.expected, 2.0f) << centre;
    EXPECT_NEAR(centre.b, c.expected, 2.0f) << centre;
    EXPECT_LT(Brightness(image.At(1, 1)), 4.0f) << image.At(1, 1);
    nodes_.clear();  // out of the scene
  }
}

TEST_F(SceneEffectsGl, AnAdditiveFogVolumeAddsOneDrawsLight) {
  if (!Open()) GTEST_SKIP() << skipReason_;
  models_.push_back(std::make_unique<GatorModel>("beam.gator"));
  ASSERT_TRUE(models_.back()->LoadFromImage(BoxModel().Build(), renderer_->GetDevice()));
  // A glowing volume as a searchlight's beam makes it: added to what lies behind, never
  // culled, full density; two units deep, a quarter of its colour.
  FogZone* beam = Add(std::make_unique<FogZone>(ModelHandle(models_.back().get()), 1.0f, 1.0f, 1.0f, 8.0f));
  beam->SetDestBlend(FogZone::kDestBlendSearchlight);
  beam->SetFlags(0x20004, true, false);
  beam->SetDensity(1.0f);
  beam->SetPosition(Vector3{0.0f, 0.0f, 6.0f});
  ASSERT_EQ(beam->GetKind(), TorvaSceneNode::kKindEffect);

  const GlPixel once = OneDraw(*beam).At(kEffectsSize / 2, kEffectsSize / 2);
  ASSERT_GT(Brightness(once), 60.0f) << once;
  ASSERT_LT(once.r, 160.0f) << once;  // room to show a second draw
  const GlPixel frame = SceneFrame().At(kEffectsSize / 2, kEffectsSize / 2);
  EXPECT_NEAR(frame.r, once.r, 2.0f) << frame << " / one draw " << once;
  EXPECT_NEAR(frame.g, once.g, 2.0f) << frame << " / one draw " << once;
  EXPECT_NEAR(frame.b, once.b, 2.0f) << frame << " / one draw " << once;
}

}  // namespace
