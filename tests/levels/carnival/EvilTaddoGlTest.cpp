// The evil hero drawn on the OpenGL device: his entrance fades him in from nothing to
// full over three seconds. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "levels/carnival/houseomirrors/EvilTaddoMain.h"
#include "objects/ModelNodeGlSupport.h"
#include "platform/FileTestFolder.h"
#include "render/TextureTestSupport.h"
#include "tools/hotbuild/HotBuilder.h"

namespace {

std::vector<std::uint8_t> EvilTaddoWhiteDds() {
  std::vector<std::uint8_t> image = texture_test::MakeDds(4, 4);
  // A DDS file begins with a 4-byte mark and a 124-byte header, so filling from byte 128 changes
  // the pixel data and leaves the description intact.
  for (std::size_t at = 128; at < image.size(); ++at) image[at] = 255;
  return image;
}

class EvilTaddoGl : public model_node_gl_test::ModelNodeGl {
 protected:
  void ReleaseScene() override { bundle_ = SmartRef<BundleWrapper>(); }

  // The order matters: the engine comes first, then the texture bundle, because the model is
  // loaded with that texture's name. A false return makes the calling test skip instead of fail.
  bool OpenScene() {
    if (!OpenEngine(data_.Path() + "/")) return false;
    HotBuilder hot;
    hot.AddStored("evilTaddo_white.dds", EvilTaddoWhiteDds());
    bundle_ = MakeBundle(hot);
    textures_->AddBundle(bundle_, false);
    if (!LoadModel("evilTaddo_base.gator", "evilTaddo_white")) return false;
    AddHero(Vector3(0.0f, 0.0f, 3.0f));
    boss_ = AddModelNode<EvilTaddoMain>("evilTaddo");
    LookStraightDown();
    return true;
  }

  // The boss alone over black, as he stands, with no update.
  GlImage DrawOnly() {
    renderer_->BeginFrame(true);
    RenderContext& context = Context();
    camera_.GetViewMatrix(context.viewMatrix);
    context.projectionMatrix = camera_.GetProjectionMatrix();
    // A copy of one entry of the matrix set just above, so it has to be refreshed whenever the
    // projection changes.
    context.projectionZw = context.projectionMatrix.m[2][3];
    renderer_->BindSceneTarget();
    // Opaque black as background, so that any light LitAround counts was drawn by the boss.
    context.Clear(0xFF000000u, true, true, true);
    Matrix4 world;
    node_->GetWorldMatrix(world);
    node_->Render(world);
    GlImage image = ReadTexture(renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image;
  }

  // Lit pixels in the image's outer ring, outside the square of his footprint.
  static int LitAround(const GlImage& image) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        // Both bounds are strict: in an image 64 wide, columns 17 to 47 are inside, while 16 and
        // 48 belong to the ring.
        const bool inside = x > image.width / 4 && x < image.width * 3 / 4 && y > image.height / 4 &&
                            y < image.height * 3 / 4;
        const GlPixel p = image.At(x, y);
        if (!inside && p.r + p.g + p.b > 30.0f) ++count;
      }
    }
    return count;
  }

  FileTestFolder data_;
  // Declared before the bundle, so it is destroyed after it; members go in reverse order.
  ScopedBundleArena arena_{16};
  SmartRef<BundleWrapper> bundle_;
  EvilTaddoMain* boss_ = nullptr;
};

TEST_F(EvilTaddoGl, HisEntranceFadesHimInOverThreeSeconds) {
  if (!OpenScene()) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  const Vector3 hero(0.0f, 0.0f, 3.0f);
  boss_->HandleMessage(nullptr, EvilTaddoMain::kMessageStart, 0);
  ASSERT_EQ(boss_->state, EvilTaddoMain::kIntroEntrance);
  const GlPixel first = StepAndDraw(hero);
  GlPixel half{};
  // Ends on frame 45, the middle of a fade of 90 frames; the next loop goes on to frame 95, a
  // little past its end.
  for (int i = 1; i < 45; ++i) half = StepAndDraw(hero);
  GlPixel end{};
  for (int i = 45; i < 95; ++i) end = StepAndDraw(hero);
  EXPECT_NE(boss_->state, EvilTaddoMain::kIntroEntrance);
  // Checked first because the limits below are shares of this value. Using shares keeps the test
  // independent of how brightly the scene is lit, and 35 to 65 percent leaves room around the
  // expected half.
  ASSERT_GT(end.r, 40.0f) << "fully there once the entrance is over";
  EXPECT_LT(first.r, end.r * 0.1f) << "he starts all but invisible";
  EXPECT_GT(half.r, end.r * 0.35f) << first << " " << half << " " << end;
  EXPECT_LT(half.r, end.r * 0.65f);
}

TEST_F(EvilTaddoGl, HisHighlightGlowsAroundHimOnlyWhileHeCannotBeHurt) {
  if (!OpenScene()) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  // From high enough that his footprint (two units across) sits in the middle of the view.
  camera_.SetPosition({0.0f, 5.0f, 0.0f});
  boss_->SetState(EvilTaddoMain::kSummoningRing);
  // Taken before the state changes, since DrawOnly shows whatever state the boss is in at the
  // call.
  const GlImage glowing = DrawOnly();
  ASSERT_GT(glowing.width, 0);
  const GlPixel middle = glowing.At(glowing.width / 2, glowing.height / 2);
  EXPECT_GT(middle.r, 30.0f) << "he is drawn";
  boss_->SetState(EvilTaddoMain::kVulnerable);
  const GlImage plain = DrawOnly();
  // The zero also proves that his body stays within the inner square, so the light counted in the
  // glowing image can't be part of his footprint.
  EXPECT_EQ(LitAround(plain), 0) << "no halo while he can be hurt";
  EXPECT_GT(LitAround(glowing), 0) << "a halo round him otherwise";
}

}  // namespace
