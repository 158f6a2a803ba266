// A belt of the sausage works drawn on the OpenGL device: its striped texture moves along
// the belt between frames while the belt runs, stands still when it is stopped, and goes
// back where it was when the belt runs the other way as long. Skipped where no GL 4.5
// context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "levels/bayou/sausageworks/SausageConveyorBelt.h"
#include "levels/bayou/sausageworks/SausageConveyorMain.h"
#include "objects/ModelNodeGlSupport.h"
#include "platform/FileTestFolder.h"
#include "render/TextureTestSupport.h"
#include "tools/hotbuild/HotBuilder.h"

namespace {

constexpr float kBeltGlStep = 1.0f / 32.0f;

// Four rows, two dark and two light: a quarter of the texture is one row.
std::vector<std::uint8_t> BeltStripesDds() {
  std::vector<std::uint8_t> image = texture_test::MakeDds(4, 4);
  for (std::size_t texel = 0; texel < 16; ++texel) {
    const std::uint8_t level = texel / 4 < 2 ? 30 : 230;
    const std::size_t at = 128 + texel * 4;
    image[at] = image[at + 1] = image[at + 2] = level;
    image[at + 3] = 255;
  }
  return image;
}

// How many pixels of two read-backs differ clearly, dark against light.
int BeltPixelsChanged(const GlImage& a, const GlImage& b) {
  int count = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) count += std::fabs(a.At(x, y).r - b.At(x, y).r) > 60.0f ? 1 : 0;
  }
  return count;
}

class SausageConveyorGl : public model_node_gl_test::ModelNodeGl {
 protected:
  void ReleaseScene() override { bundle_ = SmartRef<BundleWrapper>(); }

  // Belt A on the flat model, its texture scrolling along v (the belt's length, +z).
  bool OpenScene() {
    if (!OpenEngine(data_.Path() + "/")) return false;
    HotBuilder hot;
    hot.AddStored("sausage_belt.dds", BeltStripesDds());
    bundle_ = MakeBundle(hot);
    textures_->AddBundle(bundle_, false);
    materials_ = std::make_unique<MaterialCache>();
    ModelBuilder builder = model_node_gl_test::QuadModel("sausage_belt");
    builder.materials[0].uvRates[1] = 1.0f;
    model_ = std::make_unique<GatorModel>("conveyorA_base.gator");
    if (!model_->LoadFromImage(builder.Build(), renderer_->GetDevice())) {
      ADD_FAILURE() << "the belt model did not load";
      return false;
    }
    GatorNode::SetClock(&clock_);
    manager_ = std::make_unique<CritterManager>();
    auto* belt = new ConveyorA();
    belt->SetName("conveyora");
    root_->AddChild(belt);
    manager_->RegisterCritter("conveyora", belt);
    belt->SetModel(ModelHandle(model_.get()));
    belt_ = new ConveyorAMain(belt);
    belt->AttachScript(belt_);
    node_ = belt;
    script_ = belt_;
    LookStraightDown();
    return true;
  }

  // The belt runs the seconds, frame by frame, and is drawn over black.
  GlImage RunAndDraw(float seconds) {
    for (float t = 0.0f; t < seconds - kBeltGlStep * 0.5f; t += kBeltGlStep) {
      clock_.step = kBeltGlStep;
      clock_.time += kBeltGlStep;
      belt_->Update();
      node_->Update(0);
      node_->LateUpdate();
    }
    renderer_->BeginFrame(true);
    RenderContext& context = Context();
    camera_.GetViewMatrix(context.viewMatrix);
    context.projectionMatrix = camera_.GetProjectionMatrix();
    context.projectionZw = context.projectionMatrix.m[2][3];
    renderer_->BindSceneTarget();
    context.Clear(0xFF000000u, true, true, true);
    Matrix4 world;
    node_->GetWorldMatrix(world);
    node_->Render(world);
    GlImage image = ReadTexture(renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image;
  }

  void SetLineSpeed(float speed) { belt_->HandleMessage(nullptr, SausageConveyorMain::kMessageSetSpeed, &speed); }

  FileTestFolder data_;
  ScopedBundleArena arena_{16};
  SmartRef<BundleWrapper> bundle_;
  ConveyorAMain* belt_ = nullptr;
};

TEST_F(SausageConveyorGl, TheBeltsTextureMovesOnlyWhileItRunsAndBackWhenReversed) {
  if (!OpenScene()) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  SetLineSpeed(0.0f);
  const GlImage start = RunAndDraw(kBeltGlStep);
  ASSERT_GT(start.width, 0);
  const GlImage still = RunAndDraw(0.25f);
  EXPECT_EQ(BeltPixelsChanged(start, still), 0) << "a stopped belt's texture stays put";

  // Belt A scrolls at 1 x its speed: a quarter second moves the stripes a quarter texture.
  SetLineSpeed(1.0f);
  const GlImage moved = RunAndDraw(0.25f);
  const int changed = BeltPixelsChanged(start, moved);
  EXPECT_GT(changed, start.width * 2) << "the stripes moved";

  SetLineSpeed(-1.0f);
  const GlImage back = RunAndDraw(0.25f);
  EXPECT_LT(BeltPixelsChanged(start, back), changed / 20) << "reversed as long, the stripes are back";
}

}  // namespace
