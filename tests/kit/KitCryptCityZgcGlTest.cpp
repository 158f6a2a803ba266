// The zombie guidance counselor drawn on the OpenGL device offscreen at 16:9 and 4:3 and read
// back: the counters (both heads, both counts at their pulse's size), a zombie drawn fully lit
// while it heads home and half faded in its hop, and the floating light's lamp lighting the ground.
// Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "core/FontManager.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "kit/KitGlSupport.h"
#include "levels/cryptcity/zombieguidancecounselor/Gbcml.h"
#include "levels/cryptcity/zombieguidancecounselor/ZgcNames.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieCryptMain.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieGuidanceCounselorRegionMain.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieMain.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "render/assets/BitmapFont.h"
#include "render/lights/LightNode.h"

namespace {

constexpr std::uint64_t kZgcGlSeed = 66;

bool Same(const GlPixel& a, const GlPixel& b) {
  return std::fabs(a.r - b.r) <= 2.0f && std::fabs(a.g - b.g) <= 2.0f && std::fabs(a.b - b.b) <= 2.0f;
}

// A rectangle in the HUD's 2D units (1920 across).
struct ZgcBox {
  float left, top, right, bottom;
  bool Holds(float u, float v) const { return u >= left && u <= right && v >= top && v <= bottom; }
};

// The pixels that differ between the frames, inside the box and outside every box given.
int ChangedIn(const GlImage& a, const GlImage& b, const ZgcBox& box) {
  const float scale = static_cast<float>(a.width) / 1920.0f;
  int count = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (Same(a.At(x, y), b.At(x, y))) continue;
      if (box.Holds((static_cast<float>(x) + 0.5f) / scale, (static_cast<float>(y) + 0.5f) / scale)) ++count;
    }
  }
  return count;
}

float SummedLight(const GlPixel& p) { return p.r + p.g + p.b; }

class KitCryptCityZgcGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool Start(const KitWindow& window) {
    if (!StartNewGameOnScreen(kit_, folder_, window, kZgcGlSeed, renderer_)) return false;
    // started by hand: nothing in play leads into the crypt city's graveyard yet
    kit_.Levels()->StartChapter("game:\\levels\\cryptcity", "zombieguidancecounselor", false);
    EXPECT_TRUE(kit_.Step(1)) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.Step(120)) << kit_.Error();
    return true;
  }

  GlImage Shot(const Vector3& eye, const Vector3& at) {
    // placed by hand: this reads the zone's drawing alone
    return ShotThrough(kit_, *renderer_, camera_, "zgcglcam" + std::to_string(++shots_), eye, at);
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  GameCam* camera_ = nullptr;
  int shots_ = 0;
};

TEST_F(KitCryptCityZgcGl, TheCountersDrawBothHeadsAndBothCountsAtTheirPulsesSize) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    GbcmlMain* light = FindLightScript();
    ASSERT_NE(light, nullptr);
    auto* counters = dynamic_cast<ZombieGuidanceCounselorHud*>(light->GetHud());
    ASSERT_NE(counters, nullptr);
    ASSERT_GT(counters->taddoHead.GetWidth(), 0);
    ASSERT_GT(counters->impHead.GetWidth(), 0);
    // Counts sent by hand as the zombies send them; the pulses held at their widest by hand,
    // a quarter turn in, so this reads the size they are drawn at.
    int32_t two = 2;
    int32_t one = 1;
    TorvaScript::Deliver(*light, nullptr, zgc::kLightSetSaved, &two);
    TorvaScript::Deliver(*light, nullptr, zgc::kLightSetLost, &one);
    ASSERT_TRUE(kit_.Step(1));
    ASSERT_EQ(counters->savedShown, 2);
    ASSERT_EQ(counters->lostShown, 1);
    counters->SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // hidden by hand for the frame without
    const GlImage without = StillFrame(kit_, *renderer_);
    counters->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    counters->savedPulse = counters->lostPulse = 3.1415927f / 2.0f;
    const GlImage with = StillFrame(kit_, *renderer_);
    EXPECT_FLOAT_EQ(ZombieGuidanceCounselorHud::ScaleFor(counters->savedPulse), 2.5f);

    BitmapFont* font = FontManager::Get().GetFont("counters");
    ASSERT_NE(font, nullptr);
    float width = 0.0f;
    float height = 0.0f;
    font->MeasureTextNarrow("2", &width, &height, true);
    ASSERT_GT(width, 0.0f);
    // Each count past the box it would fill at scale 2: drawn at 2.5.
    for (const float x : {ZombieGuidanceCounselorHud::kSavedX, ZombieGuidanceCounselorHud::kLostX}) {
      const float y = ZombieGuidanceCounselorHud::kCountY;
      const ZgcBox atTwo{x - 2.0f, y - 2.0f, x + 2.0f * width + 2.0f, y + 2.0f * height + 2.0f};
      const ZgcBox beyond{atTwo.right + 2.0f, y, x + 2.5f * width + 4.0f, y + 2.5f * height + 4.0f};
      EXPECT_GT(ChangedIn(with, without, atTwo), 0) << x;
      EXPECT_GT(ChangedIn(with, without, beyond) + ChangedIn(with, without, ZgcBox{x, atTwo.bottom + 2.0f, beyond.right, beyond.bottom}), 0) << x;
    }
    // Both heads where they stand.
    for (const float x : {ZombieGuidanceCounselorHud::kTaddoHeadX, ZombieGuidanceCounselorHud::kImpHeadX}) {
      const float y = ZombieGuidanceCounselorHud::kHeadY;
      EXPECT_GT(ChangedIn(with, without, ZgcBox{x, y, x + 64.0f, y + 64.0f}), 5) << x;
    }
    // The font goes back to scale 1 after the counters.
    float after = 0.0f;
    font->MeasureTextNarrow("2", &after, &height, true);
    EXPECT_FLOAT_EQ(after, width);
  }
}

TEST_F(KitCryptCityZgcGl, AZombieHeadingHomeIsDrawnFullyLitAndHalfFadedInItsHop) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    Critter* zombie = kit_.FindCritter("zombiebelle");
    Critter* crypt = kit_.FindCritter("cryptbelle");
    GbcmlMain* light = FindLightScript();
    ASSERT_TRUE(zombie && crypt && light);
    auto* script = dynamic_cast<ZombieMain*>(zombie->GetScript());
    ASSERT_NE(script, nullptr);
    Globals& globals = GetGlobals();
    const int32_t systemHud = globals.systemHud;
    globals.systemHud = 0;
    const int half = std::max(1, window.height / 90);
    const auto look = [&](const char* what) {
      const Vector3 body = zombie->GetWorldPosition() + Vector3(0.0f, 0.12f, 0.0f);
      const GlImage image = Shot(body + Vector3(-0.8f, 0.3f, 0.0f), body);
      int x = 0;
      int y = 0;
      EXPECT_TRUE(ProjectToScene(*camera_, *renderer_, body, x, y)) << what;
      return MeanAround(image, x, y, half);
    };
    const GlPixel lit = look("idle");
    // The light set at the belle's crypt by hand, as the crypt sets it: she heads home.
    script->GetNode()->SetPosition(Vector3(3.0f, 0.0f, -3.0f));
    TorvaScript::Deliver(*light, nullptr, zgc::kLightSetPlace, crypt);
    ASSERT_TRUE(kit_.StepUntil([&] { return script->state == ZombieMain::kStateHeadHome; }, 60)) << script->state;
    const GlPixel full = look("heading home");
    SCOPED_TRACE(::testing::Message() << "lit " << lit << " fully lit " << full);
    EXPECT_TRUE(zombie->TestFlags(ZombieMain::kFlagFullyLit));
    EXPECT_GT(SummedLight(full), SummedLight(lit) + 30.0f);

    // Half way through her hop: half of her colour over what lies behind her.
    ASSERT_TRUE(kit_.StepUntil([&] { return script->state == ZombieMain::kStateHopHome; }, 60 * 10));
    ASSERT_TRUE(kit_.StepUntil([&] { return script->hopT >= 0.5f; }, 60 * 3));
    EXPECT_NEAR(zombie->GetParam(0), 127.0f, 4.0f);
    const Vector3 body = zombie->GetWorldPosition() + Vector3(0.0f, 0.12f, 0.0f);
    const GlImage faded = Shot(body + Vector3(-0.8f, 0.3f, 0.0f), body);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(ProjectToScene(*camera_, *renderer_, body, x, y));
    const GlPixel halfway = MeanAround(faded, x, y, half);
    zombie->SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // hidden by hand: what lies behind her
    const GlImage behindImage = StillFrame(kit_, *renderer_);
    zombie->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    const GlPixel behind = MeanAround(behindImage, x, y, half);
    globals.systemHud = systemHud;
    SCOPED_TRACE(::testing::Message() << "halfway " << halfway << " behind " << behind);
    EXPECT_GT(std::fabs(SummedLight(halfway) - SummedLight(behind)), 10.0f);
    EXPECT_LT(std::fabs(SummedLight(halfway) - SummedLight(behind)),
              std::fabs(SummedLight(full) - SummedLight(behind)) * 0.8f);
  }
}

TEST_F(KitCryptCityZgcGl, TheLightsLampLightsTheGroundBesideIt) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    GbcmlMain* light = FindLightScript();
    ASSERT_NE(light, nullptr);
    auto* node = dynamic_cast<Gbcml*>(light->GetNode());
    ASSERT_NE(node, nullptr);
    LightNode* lamp = node->GetLamp();
    ASSERT_NE(lamp, nullptr);
    Globals& globals = GetGlobals();
    const int32_t systemHud = globals.systemHud;
    globals.systemHud = 0;
    const Vector3 ground = node->GetWorldPosition() + Vector3(0.25f, -0.12f, 0.0f);
    const GlImage on = Shot(ground + Vector3(0.0f, 0.6f, 0.5f), ground);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(ProjectToScene(*camera_, *renderer_, ground, x, y));
    const int half = std::max(1, window.height / 90);
    const GlPixel glow = MeanAround(on, x, y, half);
    lamp->Disable();  // switched off by hand: the ground without the lamp
    const GlImage off = StillFrame(kit_, *renderer_);
    lamp->Enable();
    const GlPixel dark = MeanAround(off, x, y, half);
    globals.systemHud = systemHud;
    SCOPED_TRACE(::testing::Message() << "lamp on " << glow << " off " << dark);
    // Its colour is past full in every channel at this distance: the ground gains in each.
    EXPECT_GT(SummedLight(glow), SummedLight(dark) + 40.0f);
    EXPECT_GT(glow.b, dark.b + 10.0f);
  }
}

}  // namespace
