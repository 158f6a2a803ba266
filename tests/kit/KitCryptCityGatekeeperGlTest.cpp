// The gatekeeper jam drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back: the
// harp bar the hero stands at glows sky blue beside its plain silver neighbour, and the
// try-again prompt after a wrong note is written in the middle of the screen. Skipped where
// no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/LevelManager.h"
#include "kit/KitGlSupport.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJam.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperTryAgainMenu.h"
#include "levels/cryptcity/gatekeeperjam/TaddoGatekeeperJam.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "player/Taddo.h"
#include "scene/TorvaScript.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"

namespace {

constexpr std::uint64_t kGateGlSeed = 69;

class KitCryptCityGatekeeperGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  TaddoGatekeeperJam* Jam() const {
    auto* hero = dynamic_cast<Taddo*>(kit_.FindCritter("taddo"));
    return hero != nullptr ? dynamic_cast<TaddoGatekeeperJam*>(hero->GetScript()) : nullptr;
  }

  // The zone entered as from the sewers in a window of this size, the welcome watched and
  // the hero's first turn at the harp come. False (the test skips) without a GL 4.5 device.
  bool Start(const KitWindow& window) {
    if (!StartNewGameOnScreen(kit_, folder_, window, kGateGlSeed, renderer_)) return false;
    // loaded by hand: the sewers' boss exit requests it, played in KitSewersArena
    EXPECT_TRUE(kit_.LoadLevel("cryptcity", "gatekeeperjam")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntil([&] { return Jam() != nullptr && Jam()->state == TaddoGatekeeperJam::kPlaying; },
                               60 * 40))
        << kit_.Error();
    return true;
  }

  GatekeeperTryAgainMenu* Menu() const {
    for (TorvaSceneNode* node : TorvaEngine::Instance()->GetSceneManager()->GetRoot()->GetChildren()) {
      if (auto* menu = dynamic_cast<GatekeeperTryAgainMenu*>(node); menu != nullptr && menu->IsAlive()) return menu;
    }
    return nullptr;
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

TEST_F(KitCryptCityGatekeeperGl, TheHerosBarGlowsBesideAPlainOneAndTheTryAgainPromptIsCentred) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    ASSERT_EQ(Jam()->position, 3);
    Critter* glowing = kit_.FindCritter("bar3");
    Critter* plain = kit_.FindCritter("bar2");
    ASSERT_NE(glowing, nullptr);
    ASSERT_NE(plain, nullptr);
    // From the right of the harp, so the hero's double before bar 3 hides neither bar.
    const Vector3 glowAt = glowing->GetWorldPosition() + Vector3(0.0f, 0.42f, 0.0f);
    const Vector3 plainAt = plain->GetWorldPosition() + Vector3(0.0f, 0.42f, 0.0f);
    const Vector3 eye(0.75f, 0.5f, -4.25f);
    // placed by hand: this reads the harp's drawing alone
    GameCam* camera = AimTestCamera(*renderer_, std::string("gkjglcam") + window.name, eye,
                                    (glowAt + plainAt) * 0.5f, 0.7f);
    StillFrame(kit_, *renderer_);
    const GlImage image = StillFrame(kit_, *renderer_);
    ScenePixel g;
    ScenePixel p;
    ASSERT_TRUE(ProjectPairToScene(*camera, *renderer_, glowAt, plainAt, g, p));
    ASSERT_GT(std::abs(g.x - p.x), 6) << "the bars stand apart on screen";
    const GlPixel glow = MeanAround(image, g.x, g.y, 1);
    const GlPixel silver = MeanAround(image, p.x, p.y, 1);
    // Sky blue against silver grey: much bluer than red, where the plain bar is nearly grey.
    EXPECT_GT(glow.b - glow.r, 50.0f) << "glow " << glow << " plain " << silver;
    EXPECT_LT(std::fabs(silver.b - silver.r), 40.0f);
    EXPECT_GT(glow.b, silver.b);

    // The wrong note's prompt, put up by hand as the jazz guy's answer to a wrong bar puts it
    // up: this reads the prompt's drawing alone.
    Critter* jazz = kit_.FindCritter("SkeletonJazzGuyCC");
    ASSERT_NE(jazz, nullptr);
    TorvaScript::Deliver(*jazz->GetBaseScript(), nullptr, gatekeeper::kJazzWrongNote, 0);  // sent by hand
    ASSERT_NE(Menu(), nullptr);
    GatekeeperTryAgainMenu* menu = Menu();
    // Hidden by hand for one frame: the two frames differ by what the prompt writes.
    menu->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    const GlImage without = StillFrame(kit_, *renderer_);
    menu->SetFlags(TorvaSceneNode::kFlagHidden, false, false);  // shown by hand again
    const GlImage with = StillFrame(kit_, *renderer_);
    ExpectACentredPromptLine(with, without);
  }
}

}  // namespace
