// A blob shadow under a model on a real world floor, drawn on the OpenGL device the way the
// model's render asks for it and read back. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "RenderGlTestSupport.h"
#include "render/assets/MaterialCache.h"
#include "render/models/GatorModel.h"
#include "render/assets/TextureCache.h"
#include "render/effects/GatorEffectServices.h"
#include "render/effects/TorvaShadow.h"
#include "render/models/GatorNode.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "tests/render/GatorModelTestSupport.h"
#include "tools/bspbuild/BspBuilder.h"
#include "tools/bspbuild/BspImage.h"
#include "world/collision/CollisionBsp.h"

namespace {

class DropShadowGl : public RenderGlEngineTest {
 protected:
  void TearDown() override {
    if (engine_ != nullptr) {
      engine_->SetActiveCamera(nullptr);
      engine_->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr));
    }
    if (owner_ != nullptr) {
      owner_->DestroyChildren();
      owner_->DeleteNow();
    }
    NodeTypeRegistry::Instance().FlushPendingDeletes();
    GatorNode::SetServices(nullptr);
    RenderGlEngineTest::TearDown();
  }

  bool OpenScene() {
    if (!OpenWithEngine(32)) return false;
    GatorNode::SetServices(&GatorEffectServices::Instance());

    // A floor at y = 0, 20 units square.
    BspBuilder builder;
    builder.AddTriangle({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, 1);
    builder.AddTriangle({-10, 0, -10}, {10, 0, 10}, {10, 0, -10}, 1);
    const std::vector<std::uint8_t> bytes = builder.Build().Serialize();
    engine_->SetWorldCollisionTree(
        CollisionTreeOwner(new CollisionBsp(bytes.data(), bytes.size()), [](CollisionBsp* p) { delete p; }));

    // A model 2 high standing on the floor; its shadow is 0.3 strong, 0.3 x 2 half wide.
    owner_ = new GatorNode();
    owner_->SetName("crate");
    owner_->SetHeight(2.0f);
    owner_->SetShadow(true, 2.0f);
    // The camera 3 above the floor looking straight down.
    camera_.SetPosition({0.0f, 3.0f, 0.0f});
    camera_.SetRotationFromDirection({0.0f, -1.0f, 0.0f});
    camera_.SetAspectRatio(1.0f);
    engine_->SetActiveCamera(&camera_);
    return owner_->GetShadow() != nullptr;
  }

  // A white target with the shadow drawn as the model's render draws it.
  std::vector<GlPixel> Draw() {
    GatorNodeServices& services = GatorEffectServices::Instance();
    services.UpdateShadow(*owner_->GetShadow(), -1);
    BeginTargetFrame();
    Context().Clear(0xFFFFFFFFu, true, false, false);
    camera_.GetViewMatrix(Context().viewMatrix);
    Context().projectionMatrix = camera_.GetProjectionMatrix();
    services.RenderShadow(*owner_->GetShadow(), owner_->GetShadowTexture(), 1.0f);
    std::vector<GlPixel> pixels = ReadTarget();
    renderer_->EndFrame();
    return pixels;
  }

  GatorNode* owner_ = nullptr;
  TorvaCamera camera_;
};

TEST_F(DropShadowGl, ADarkBlobUnderTheModelAndNoneOffTheFloor) {
  if (!OpenScene()) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  std::vector<GlPixel> pixels = Draw();
  ASSERT_EQ(pixels.size(), 32u * 32u);
  const auto at = [&pixels](int x, int y) { return pixels[static_cast<std::size_t>(y) * 32 + x]; };
  // The middle darkened by up to 0.85, the corners white.
  EXPECT_LT(at(16, 16).r, 100.0f) << at(16, 16);
  EXPECT_LT(at(15, 15).g, 100.0f) << at(15, 15);
  for (const auto& [x, y] : {std::pair{1, 1}, std::pair{30, 1}, std::pair{1, 30}, std::pair{30, 30}}) {
    EXPECT_GT(at(x, y).r, 250.0f) << x << "," << y << " is " << at(x, y);
  }

  // Moved off the floor's edge: the sweep misses and nothing is drawn.
  owner_->SetPosition({15.0f, 0.0f, 0.0f});
  pixels = Draw();
  for (int i = 0; i < 32 * 32; i += 7) EXPECT_GT(pixels[static_cast<std::size_t>(i)].r, 250.0f) << i;
}

// A second model laid on the ground the shadow found: a red square under the placement point,
// drawn with the blob, its corner of the view left as it was.
TEST_F(DropShadowGl, ASecondModelLiesOnTheGroundUnderItsPlacementPoint) {
  if (!OpenScene()) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  std::unique_ptr<MaterialCache> materials;
  if (GetMaterialCache() == nullptr) materials = std::make_unique<MaterialCache>();
  ModelBuilder square = model_test::OneStripModel({{-0.5f, 0.01f, -0.5f}, {0.5f, 0.01f, -0.5f}, {-0.5f, 0.01f, 0.5f},
                                                   {0.5f, 0.01f, 0.5f}},
                                                  Vector3(-0.5f, 0.0f, -0.5f), Vector3(0.5f, 0.02f, 0.5f));
  for (ModelBuilder::Vertex& v : square.vertices) {
    v.normal = Vector3(0.0f, 1.0f, 0.0f);
    v.colour = 0xFFFF0000u;
  }
  square.meshes[0].colour = 0xFFFF0000u;
  GatorModel model("shade.gator");
  ASSERT_TRUE(model.LoadFromImage(square.Build(), renderer_->GetDevice()));
  // The owner up in the air over the middle; the square under a point a unit to the side.
  // by hand: the owner set above the floor; the second model's drawing alone
  owner_->SetPosition({0.0f, 1.0f, 0.0f});
  owner_->SetSecondTexture(ModelHandle(&model));
  owner_->SetSecondPlacement({1.5f, 4.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  std::vector<GlPixel> pixels = Draw();
  const auto at = [&pixels](int x, int y) { return pixels[static_cast<std::size_t>(y) * 32 + x]; };
  int red = 0;
  float sumX = 0.0f;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const GlPixel p = at(x, y);
      if (p.r > 150.0f && p.g < 80.0f && p.b < 80.0f) {
        ++red;
        sumX += static_cast<float>(x);
      }
    }
  }
  ASSERT_GT(red, 10) << "the square is drawn";
  // A unit to one side of the middle, and not under the owner.
  EXPECT_GT(std::abs(sumX / static_cast<float>(red) - 15.5f), 5.0f);
  EXPECT_FALSE(at(16, 16).r > 150.0f && at(16, 16).g < 80.0f) << at(16, 16);

  // Without the second model: no red anywhere.
  owner_->SetSecondTexture(ModelHandle());
  pixels = Draw();
  for (const GlPixel& p : pixels) ASSERT_FALSE(p.r > 150.0f && p.g < 80.0f && p.b < 80.0f) << p;
}

}  // namespace
