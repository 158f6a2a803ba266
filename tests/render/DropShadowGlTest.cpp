// A blob shadow under a model on a real world floor, drawn on the OpenGL device the way the
// model's render asks for it and read back. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "RenderGlTestSupport.h"
#include "render/assets/TextureCache.h"
#include "render/effects/GatorEffectServices.h"
#include "render/effects/TorvaShadow.h"
#include "render/models/GatorNode.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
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

}  // namespace
