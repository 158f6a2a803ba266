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
  for (std::size_t at = 128; at < image.size(); ++at) image[at] = 255;
  return image;
}

class EvilTaddoGl : public model_node_gl_test::ModelNodeGl {
 protected:
  void ReleaseScene() override { bundle_ = SmartRef<BundleWrapper>(); }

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

  FileTestFolder data_;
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
  for (int i = 1; i < 45; ++i) half = StepAndDraw(hero);
  GlPixel end{};
  for (int i = 45; i < 95; ++i) end = StepAndDraw(hero);
  EXPECT_NE(boss_->state, EvilTaddoMain::kIntroEntrance);
  ASSERT_GT(end.r, 40.0f) << "fully there once the entrance is over";
  EXPECT_LT(first.r, end.r * 0.1f) << "he starts all but invisible";
  EXPECT_GT(half.r, end.r * 0.35f) << first << " " << half << " " << end;
  EXPECT_LT(half.r, end.r * 0.65f);
}

}  // namespace
