// The mausoleum drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back: a wild
// swarm's light on the floor beneath it. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Globals.h"
#include "core/LevelManager.h"
#include "kit/KitGlSupport.h"
#include "levels/cryptcity/mausoleum/FireFlies.h"
#include "objects/Critter.h"
#include "render/lights/LightNode.h"

namespace {

struct MausoleumWindow {
  const char* name;
  int width;
  int height;
};
constexpr MausoleumWindow kMausoleumWindows[] = {{"16:9", 480, 270}, {"4:3", 480, 360}};
constexpr std::uint64_t kMausoleumGlSeed = 70;

float Brightness(const GlPixel& p) { return p.r + p.g + p.b; }

class KitCryptCityMausoleumGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool Start(const MausoleumWindow& window) {
    kit_.Shutdown();
    KitOptions options = InWindow(folder_, window.width, window.height);
    options.seed = kMausoleumGlSeed;
    bool started = false;
    renderer_ = StartOnScreen(kit_, options, started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.NewGame()) << kit_.Error();
    // started by hand: the zone alone; the way in is played in KitCryptCityPlayThrough
    kit_.Levels()->StartChapter("game:\\levels\\cryptcity", "gwistlethorpemausoleum", false);
    EXPECT_TRUE(kit_.Step(1)) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.Step(60)) << kit_.Error();
    return started && renderer_ != nullptr;
  }

  GlImage Shot(const Vector3& eye, const Vector3& at) {
    // placed by hand: this reads the zone's drawing alone
    camera_ = AimTestCamera(*renderer_, "mausoleumglcam" + std::to_string(++shots_), eye, at);
    GlImage image = StillFrame(kit_, *renderer_);
    image = StillFrame(kit_, *renderer_);
    return image;
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  GameCam* camera_ = nullptr;
  int shots_ = 0;
};

TEST_F(KitCryptCityMausoleumGl, AWildSwarmsLightLightsTheFloorBeneathIt) {
  for (const MausoleumWindow& window : kMausoleumWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    auto* swarm = dynamic_cast<FireFlies*>(kit_.FindCritter("flies0"));
    ASSERT_NE(swarm, nullptr);
    LightNode* light = swarm->GetLight();
    ASSERT_NE(light, nullptr);
    Globals& globals = GetGlobals();
    const int32_t systemHud = globals.systemHud;
    globals.systemHud = 0;
    const Vector3 ground(swarm->GetWorldPosition().x + 0.2f, 0.0f, swarm->GetWorldPosition().z - 0.2f);
    const GlImage on = Shot(ground + Vector3(0.6f, 0.7f, -0.6f), ground);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(ProjectToScene(*camera_, *renderer_, ground, x, y));
    const int half = std::max(1, window.height / 90);
    const GlPixel glow = MeanAround(on, x, y, half);
    light->Disable();  // switched off by hand: the floor without the swarm's light
    const GlImage off = StillFrame(kit_, *renderer_);
    light->Enable();
    const GlPixel dark = MeanAround(off, x, y, half);
    globals.systemHud = systemHud;
    SCOPED_TRACE(::testing::Message() << "light on " << glow << " off " << dark);
    // A yellow light: the floor gains in red and green, not in blue.
    EXPECT_GT(Brightness(glow), Brightness(dark) + 20.0f);
    EXPECT_GT(glow.r, dark.r + 5.0f);
    EXPECT_GT(glow.g, dark.g + 5.0f);
    EXPECT_LT(std::fabs(glow.b - dark.b), 6.0f);
  }
}

}  // namespace
