// The rocket lab's flame pipes drawn on the OpenGL device offscreen at 16:9 and 4:3 and read
// back: each lit jet shows as a bright orange tongue across the gap in the flame wall, and the
// floor shows there again once the jets are out. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kit/KitGlSupport.h"
#include "kit/KitScripts.h"
#include "levels/sewers/rocketlab/RocketLab.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"

namespace {

constexpr std::uint64_t kTrialsGlSeed = 79;

class KitSewersTrialsGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  // The rocket lab in a window of this size. False (the test skips) where no GL 4.5 device
  // can be made.
  bool Start(const KitWindow& window) {
    if (!StartNewGameOnScreen(kit_, folder_, window, kTrialsGlSeed, renderer_)) return false;
    // Loaded by hand: this reads the flames' picture alone.
    EXPECT_TRUE(kit_.LoadLevel("sewers", "rocketLab")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.Step(30)) << kit_.Error();
    return true;
  }

  FlamePipesMain* Pipes() const { return ScriptOf<FlamePipesMain>(kit_, "flamePipes1"); }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

TEST_F(KitSewersTrialsGl, ALitJetIsAnOrangeTongueAcrossTheGapAndTheFloorShowsOnceItIsOut) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no GL 4.5 context";
    FlamePipesMain* pipes = Pipes();
    ASSERT_NE(pipes, nullptr);
    // Looking down on the middle jet from the hall's side of the gap.
    const Vector3 jet(4.8f, 0.05f, 7.25f);
    GameCam* camera = AimTestCamera(*renderer_, "flamesTestCam", Vector3(4.8f, 1.2f, 5.6f), jet);
    ASSERT_NE(camera, nullptr);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(kit_.Step(1));
    ASSERT_TRUE(ProjectToScene(*camera, *renderer_, jet, x, y));

    ASSERT_TRUE(kit_.StepUntil([&] { return pipes->flameMask == 7; }, 60 * 6)) << pipes->flameMask;
    ASSERT_TRUE(kit_.Step(2));
    const GlImage lit = StillFrame(kit_, *renderer_);
    const GlPixel flame = MeanAround(lit, x, y, 1);
    ASSERT_TRUE(kit_.StepUntil([&] { return pipes->flameMask == 0; }, 60 * 6));
    ASSERT_TRUE(kit_.Step(2));
    const GlImage out = StillFrame(kit_, *renderer_);
    const GlPixel floor = MeanAround(out, x, y, 1);
    // The jet's orange: red well over blue, green between them; the floor is a dull grey-brown.
    EXPECT_GT(flame.r, flame.g) << flame.r << " " << flame.g << " " << flame.b;
    EXPECT_GT(flame.g, flame.b) << flame.r << " " << flame.g << " " << flame.b;
    EXPECT_GT(flame.r - flame.b, 60.0f) << flame.r << " " << flame.g << " " << flame.b;
    EXPECT_LT(floor.r - floor.b, 30.0f) << floor.r << " " << floor.g << " " << floor.b;
    EXPECT_GT(flame.r, floor.r + 40.0f);
  }
}

}  // namespace
