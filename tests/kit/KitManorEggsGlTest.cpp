// The playroom drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back: the egg
// counter's icon and count at their places, and nothing of it while the HUD fades; a fire bug
// hatched from an egg in the egg's green, not the plain bug's red. Skipped where no GL 4.5
// context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/FontManager.h"
#include "kit/KitGlSupport.h"
#include "levels/manorhouse/EggMonsters.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "objects/Critter.h"
#include "render/device/TorvaRenderer.h"
#include "levels/manorhouse/playroom/PlayroomRegionMain.h"
#include "render/assets/BitmapFont.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"

namespace {

bool Same(const GlPixel& a, const GlPixel& b) {
  return std::fabs(a.r - b.r) <= 2.0f && std::fabs(a.g - b.g) <= 2.0f && std::fabs(a.b - b.b) <= 2.0f;
}

// A rectangle in the HUD's 2D units (1920 across).
struct EggsBox {
  float left, top, right, bottom;
  bool Holds(float u, float v) const { return u >= left && u <= right && v >= top && v <= bottom; }
};

// The pixels that differ between the frames inside the box, and outside it.
void Changed(const GlImage& a, const GlImage& b, const EggsBox& box, int& inside, int& outside) {
  const float scale = static_cast<float>(a.width) / 1920.0f;
  inside = outside = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (Same(a.At(x, y), b.At(x, y))) continue;
      const bool in = box.Holds((static_cast<float>(x) + 0.5f) / scale, (static_cast<float>(y) + 0.5f) / scale);
      ++(in ? inside : outside);
    }
  }
}

class KitManorEggsGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool Start(const KitWindow& window) {
    kit_.Shutdown();
    bool started = false;
    renderer_ = StartOnScreen(kit_, InWindow(folder_, window.width, window.height), started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.NewGame()) << kit_.Error();
    EXPECT_TRUE(kit_.LoadLevel("manorhouse", "playroom")) << kit_.Error();  // by hand: the playroom alone; the way in is played in KitManorPorch
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.Step(60)) << kit_.Error();
    return started && renderer_ != nullptr;
  }

  VexmoEggHud* Counter() const {
    TorvaEngine* engine = TorvaEngine::Instance();
    RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
    RegionTrigger* zone = regions != nullptr ? regions->FindRegion("playroom") : nullptr;
    auto* script = zone != nullptr ? dynamic_cast<PlayroomRegionMain*>(zone->GetScript()) : nullptr;
    return script != nullptr ? dynamic_cast<VexmoEggHud*>(script->hud.Get()) : nullptr;
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

TEST_F(KitManorEggsGl, TheCounterDrawsItsIconAndCountAtTheirPlacesAndNothingWhileTheHudFades) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    VexmoEggHud* counter = Counter();
    ASSERT_NE(counter, nullptr);
    ASSERT_GT(counter->icon.GetWidth(), 0);
    ASSERT_EQ(ActiveVexmoEggCount, 3);
    BitmapFont* font = FontManager::Get().GetFont("counters");
    ASSERT_NE(font, nullptr);
    float width = 0.0f;
    float height = 0.0f;
    font->MeasureTextNarrow("3", &width, &height, true);
    ASSERT_GT(width, 0.0f);

    counter->SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // hidden by hand for the frame without
    const GlImage without = StillFrame(kit_, *renderer_);
    counter->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    const GlImage with = StillFrame(kit_, *renderer_);
    const float iconSize = static_cast<float>(counter->icon.GetWidth());
    const EggsBox icon{VexmoEggHud::kIconX - 2.0f, VexmoEggHud::kIconY - 2.0f, VexmoEggHud::kIconX + iconSize + 2.0f,
                       VexmoEggHud::kIconY + iconSize + 2.0f};
    const EggsBox count{VexmoEggHud::kCountX - 2.0f, VexmoEggHud::kCountY - 2.0f,
                        VexmoEggHud::kCountX + 2.0f * width + 2.0f, VexmoEggHud::kCountY + 2.0f * height + 2.0f};
    const EggsBox both{icon.left, icon.top, count.right, std::max(icon.bottom, count.bottom)};
    int inside = 0;
    int outside = 0;
    Changed(with, without, icon, inside, outside);
    EXPECT_GT(inside, 5);
    Changed(with, without, count, inside, outside);
    EXPECT_GT(inside, 2);
    // Nothing of it anywhere else.
    Changed(with, without, both, inside, outside);
    EXPECT_EQ(outside, 0);

    // While the HUD fades the counter draws nothing.
    HUDUI* hud = kit_.Hud();
    ASSERT_NE(hud, nullptr);
    // set by hand: a fade held half way, as a scene's start leaves one running
    const auto holdFade = [hud] {
      hud->fadeActive = true;
      hud->fadeLevel = 0.5f;
      hud->fadeRate = 0.0f;
    };
    holdFade();
    const GlImage fading = StillFrame(kit_, *renderer_);
    ASSERT_TRUE(hud->fadeActive);
    counter->SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // hidden by hand for the frame without
    holdFade();
    const GlImage fadingWithout = StillFrame(kit_, *renderer_);
    counter->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    hud->fadeActive = false;
    hud->fadeLevel = 0.0f;
    Changed(fading, fadingWithout, both, inside, outside);
    EXPECT_EQ(inside, 0);
  }
}

TEST_F(KitManorEggsGl, AFireBugHatchedFromItsEggIsDrawnInTheEggsGreen) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    // by hand: the egg's bug struck down; KitManorEggs beats an egg's imp in play
    vexmoegg::SendExplosionHit(kit_.FindCritter("eggfirebug"), nullptr);
    Critter* bug = nullptr;
    ASSERT_TRUE(kit_.StepUntil([&] {
      bug = kit_.FindCritter("eggfirebug001");
      return bug != nullptr && !bug->TestFlags(TorvaSceneNode::kFlagHidden);
    }, 60 * 8));
    auto* script = dynamic_cast<EggFireBugMain*>(bug->GetScript());
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->isDormant);
    EXPECT_TRUE(kit_.Step(5));

    // From the side, half a unit off, and the same without it: the pixels that differ are the
    // bug's.
    const Vector3 body = bug->GetWorldPosition() + Vector3(0.0f, 0.06f, 0.0f);
    AimTestCamera(*renderer_, std::string("bugcam") + window.name, body + Vector3(0.5f, 0.05f, 0.0f), body);
    const GlImage with = StillFrame(kit_, *renderer_);
    bug->SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // hidden by hand for the frame without
    const GlImage without = StillFrame(kit_, *renderer_);
    bug->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    int drawn = 0;
    int green = 0;
    int red = 0;
    for (int y = 0; y < with.height; ++y) {
      for (int x = 0; x < with.width; ++x) {
        const GlPixel& p = with.At(x, y);
        if (Same(p, without.At(x, y))) continue;
        ++drawn;
        green += p.g > p.r + 20.0f && p.g > p.b + 10.0f ? 1 : 0;
        red += p.r > p.g + 40.0f ? 1 : 0;
      }
    }
    // "firebug2" is green over dark green; the model's own "firebug" is red. The wings are pale.
    ASSERT_GT(drawn, 200);
    EXPECT_GT(green, drawn / 3) << green << " of " << drawn;
    EXPECT_EQ(red, 0) << red << " of " << drawn;
  }
}

}  // namespace
