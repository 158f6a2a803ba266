// The rat race rodeo drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back: MrsG's
// grey hide turns red with her first hit, and the try-again prompt after a death is written in
// the middle of the screen. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "kit/KitGlSupport.h"
#include "levels/cryptcity/ratrace/MrsGMain.h"
#include "levels/cryptcity/ratrace/RatRaceTryAgainMenu.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "player/Taddo.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaScript.h"

namespace {

constexpr std::uint64_t kRodeoGlSeed = 71;

class KitCryptCityRatRaceGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  // The zone in a window of this size, the hero arrived. False (the test skips) without a GL
  // 4.5 device.
  bool Start(const KitWindow& window) {
    if (!StartNewGameOnScreen(kit_, folder_, window, kRodeoGlSeed, renderer_)) return false;
    // loaded by hand: the way in is played in KitCryptCityRatRace
    EXPECT_TRUE(kit_.LoadLevel("cryptcity", "ratracerodeo")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    return true;
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

TEST_F(KitCryptCityRatRaceGl, MrsGReddensWithHerFirstHitAndTheTryAgainPromptIsCentred) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    Critter* bossNode = kit_.FindCritter("mrsg");
    ASSERT_NE(bossNode, nullptr);
    auto* boss = dynamic_cast<MrsGMain*>(bossNode->GetScript());
    ASSERT_NE(boss, nullptr);
    const Vector3 belly = bossNode->GetWorldPosition() + Vector3(0.0f, 0.8f, 0.0f);
    // placed by hand: this reads the boss's drawing alone
    GameCam* camera = AimTestCamera(*renderer_, std::string("rrrglcam") + window.name, Vector3(0.0f, 1.0f, 2.6f),
                                    belly, 0.9f);
    StillFrame(kit_, *renderer_);
    const GlImage before = StillFrame(kit_, *renderer_);
    int bx = 0;
    int by = 0;
    ASSERT_TRUE(ProjectToScene(*camera, *renderer_, belly, bx, by));
    const GlPixel grey = MeanAround(before, bx, by, 2);
    boss->closingCutscene = "NoClosingCutscene";
    TorvaScript::Deliver(*boss, nullptr, 0, 0);  // by hand: a rock reached the rider
    ASSERT_EQ(boss->stage, 1);
    StillFrame(kit_, *renderer_);
    const GlImage after = StillFrame(kit_, *renderer_);
    const GlPixel red = MeanAround(after, bx, by, 2);
    // Grey-blue before, red after: the damage texture is drawn (the cellar's lamp is dim).
    EXPECT_LT(grey.r - grey.b, 5.0f) << "before " << grey << " after " << red;
    EXPECT_GT(red.r - red.b, 20.0f) << "before " << grey << " after " << red;
    EXPECT_GT((red.r - red.b) - (grey.r - grey.b), 25.0f);

    // The prompt, put up by hand as the rat puts it up 2 s after a death: this reads the
    // prompt's drawing alone.
    auto* menu = new RatRaceTryAgainMenu();
    TorvaEngine::Instance()->GetSceneManager()->AddNode(menu, 0);
    menu->SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // hidden by hand for one frame
    const GlImage without = StillFrame(kit_, *renderer_);
    menu->SetFlags(TorvaSceneNode::kFlagHidden, false, false);  // shown by hand again
    const GlImage with = StillFrame(kit_, *renderer_);
    ExpectACentredPromptLine(with, without);
  }
}

}  // namespace
