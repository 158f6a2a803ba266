// The midway drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back: the fortune
// coins' counter (its icon, and the coins still missing written at twice the counters'
// size), the back door behind the fortune teller's booth lit by the booth's light while a
// fortune runs and dark after, and the wheel of mystery's face with its coins painted on
// until the coin is won. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "core/FontManager.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "foundation/math/Matrix4.h"
#include "kit/KitGlSupport.h"
#include "levels/carnival/midway/FortuneTellerMain.h"
#include "levels/carnival/midway/WheelOfMysteryMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "player/Taddo.h"
#include "render/assets/BitmapFont.h"
#include "render/lights/LightNode.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"

namespace {

constexpr std::uint64_t kMidwayGlSeed = 64;

bool Close(const GlPixel& a, const GlPixel& b) {
  return std::fabs(a.r - b.r) <= 2.0f && std::fabs(a.g - b.g) <= 2.0f && std::fabs(a.b - b.b) <= 2.0f;
}

// A rectangle in the 2D screen units of the HUD (1920 across; the height follows the
// window's shape).
struct MidwayBox {
  float left, top, right, bottom;
};

// The pixels inside and outside the box that differ between the two frames, and those inside
// that pass the test.
struct MidwayChange {
  int inside = 0;
  int outside = 0;
  int passing = 0;
};

MidwayChange Changed(const GlImage& with, const GlImage& without, const MidwayBox& box,
                     const std::function<bool(const GlPixel&)>& test) {
  const float scale = static_cast<float>(with.width) / 1920.0f;
  MidwayChange change;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      if (Close(with.At(x, y), without.At(x, y))) continue;
      const float u = (static_cast<float>(x) + 0.5f) / scale;
      const float v = (static_cast<float>(y) + 0.5f) / scale;
      if (u >= box.left && u <= box.right && v >= box.top && v <= box.bottom) {
        ++change.inside;
        if (test(with.At(x, y))) ++change.passing;
      } else {
        ++change.outside;
      }
    }
  }
  return change;
}

class KitCarnivalMidwayGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  // The carnival's chapter started on the midway in a window of this size, the hero arrived.
  // False (the test skips) where no GL 4.5 device can be made.
  bool Start(const KitWindow& window) {
    if (!StartNewGameOnScreen(kit_, folder_, window, kMidwayGlSeed, renderer_)) return false;
    // Started by hand as the chapter that leads on: this reads the midway's pictures alone.
    kit_.Levels()->StartChapter("game:\\levels\\carnival", "midway", false);
    EXPECT_TRUE(kit_.Step(1)) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    // The first arrival plays the entrance cutscene; the games start once it hands him back.
    EXPECT_TRUE(kit_.StepUntil(
        [&] {
          const auto* hero = dynamic_cast<const Taddo*>(kit_.FindCritter("taddo"));
          return hero != nullptr && hero->controlEnabled && kit_.FindNode("fortunecoinhud") != nullptr;
        },
        60 * 30))
        << kit_.Error();
    // The hand-back's camera blend and the HUD's fade-in settle.
    EXPECT_TRUE(kit_.Step(180)) << kit_.Error();
    return true;
  }

  GlImage Shot(const Vector3& eye, const Vector3& at) {
    // placed by hand: this tests the midway's drawing alone
    return ShotThrough(kit_, *renderer_, camera_, "midwayglcam" + std::to_string(++shots_), eye, at);
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  GameCam* camera_ = nullptr;
  int shots_ = 0;
};

TEST_F(KitCarnivalMidwayGl, TheCoinCounterShowsItsIconAndTheCoinsStillMissing) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    // Made as the hero arrives, while coins are missing.
    auto* counter = dynamic_cast<FortuneCoinHud*>(kit_.FindNode("fortunecoinhud"));
    ASSERT_NE(counter, nullptr);
    ASSERT_EQ(counter->AskMissingCoins(), 5);
    ASSERT_EQ(counter->icon.GetWidth(), 32);
    ASSERT_EQ(counter->icon.GetHeight(), 32);
    // Hidden by hand for one frame: the two frames differ by what the counter draws.
    counter->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    const GlImage without = StillFrame(kit_, *renderer_);
    counter->SetFlags(TorvaSceneNode::kFlagHidden, false, false);  // shown by hand again
    const GlImage with = StillFrame(kit_, *renderer_);

    // The "5" at twice the counters' size, its top left at (250, 900).
    BitmapFont* font = FontManager::Get().GetFont("counters");
    ASSERT_NE(font, nullptr);
    float width = 0.0f;
    float height = 0.0f;
    font->SetScale(1.0f, 1.0f);
    font->MeasureTextNarrow("5", &width, &height, true);
    ASSERT_GT(width, 0.0f);
    constexpr float x = 250.0f;
    constexpr float y = 900.0f;
    constexpr float s = 2.0f;
    const MidwayBox text{x - 4.0f, y - 4.0f, x + s * width + 4.0f, y + s * height + 4.0f};
    // The icon at (100, 885), as large as its picture.
    const MidwayBox icon{96.0f, 881.0f, 136.0f, 921.0f};
    const auto gold = [](const GlPixel& p) { return p.r > 190.0f && p.g > 150.0f && p.b < 130.0f; };
    const auto any = [](const GlPixel&) { return true; };
    const MidwayChange digit = Changed(with, without, text, any);
    const MidwayChange coin = Changed(with, without, icon, gold);
    // At half the size the digit would cover a quarter of the pixels its box holds at two.
    const float scale = static_cast<float>(with.width) / 1920.0f;
    const float fullBox = s * width * s * height * scale * scale;
    EXPECT_GT(digit.passing, static_cast<int>(fullBox * 0.3f)) << "of " << digit.inside << " drawn";
    EXPECT_GT(coin.passing, 5) << "of " << coin.inside << " drawn";
    // Nothing else: the two boxes hold every changed pixel.
    EXPECT_EQ(Changed(with, without, MidwayBox{icon.left, icon.top, text.right, text.bottom}, any).outside, 0);
  }
}

TEST_F(KitCarnivalMidwayGl, TheDoorBehindTheBoothIsLitByItsLightWhileAFortuneRunsAndDarkAfter) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    Critter* teller = kit_.FindCritter("Fortuneteller");
    Critter* door = kit_.FindCritter("fortuneTellerDoor");
    ASSERT_NE(teller, nullptr);
    ASSERT_NE(door, nullptr);
    auto* script = dynamic_cast<FortuneTellerMain*>(teller->GetScript());
    ASSERT_NE(script, nullptr);
    // Switched off by hand: the lantern over the booth, always lit, fills the faces near it to
    // their texture's full colour, so this reads the booth's own light alone.
    LightNode* lantern = kit_.FindWorldLight("BoothLantern");
    ASSERT_NE(lantern, nullptr);
    lantern->Disable();
    // The back door's face towards the booth, in the shade of the sun, seen from the gap
    // between them.
    const Quaternion turn = door->GetWorldRotation();
    const Vector3 face = door->GetWorldPosition() + turn.Rotate(Vector3(0.0f, 0.3f, -0.03f));
    const Vector3 eye = face + turn.Rotate(Vector3(0.0f, 0.05f, -0.2f));
    const int half = std::max(2, window.height / 40);
    // The frames without the HUD: the fortune's text comes over the middle.
    Globals& globals = GetGlobals();
    const int32_t systemHud = globals.systemHud;
    globals.systemHud = 0;
    const GlImage beforeImage = Shot(eye, face);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(ProjectToScene(*camera_, *renderer_, face, x, y));
    const GlPixel before = MeanAround(beforeImage, x, y, half);
    // Sent by hand as the inserted coin sends it: this reads the booth light's picture alone.
    TorvaScript::Deliver(*script, nullptr, FortuneCoinMain::kMessageCoinIn, 0);
    ASSERT_TRUE(kit_.Step(2));
    ASSERT_EQ(script->state, BasicDoorMain::kStateOpening);
    const GlImage duringImage = Shot(eye, face);
    const GlPixel during = MeanAround(duringImage, x, y, half);
    ASSERT_TRUE(kit_.StepUntil([&] { return script->state != BasicDoorMain::kStateOpening; }, 600));
    ASSERT_TRUE(kit_.Step(30));
    const GlImage afterImage = Shot(eye, face);
    const GlPixel after = MeanAround(afterImage, x, y, half);
    globals.systemHud = systemHud;

    // The light is a warm yellow: red and green rise, blue does not.
    SCOPED_TRACE(::testing::Message() << "before " << before << " during " << during << " after " << after);
    EXPECT_GT(during.r, before.r + 20.0f);
    EXPECT_GT(during.g, before.g + 15.0f);
    EXPECT_LT(during.b, before.b + 10.0f);
    EXPECT_NEAR(after.r, before.r, 4.0f);
    EXPECT_NEAR(after.g, before.g, 4.0f);
    EXPECT_NEAR(after.b, before.b, 4.0f);
  }
}

TEST_F(KitCarnivalMidwayGl, TheWheelShowsItsCoinsUntilTheCoinIsWon) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    Critter* wheel = kit_.FindCritter("WheelOfMystery");
    ASSERT_NE(wheel, nullptr);
    auto* script = dynamic_cast<WheelOfMysteryMain*>(wheel->GetScript());
    ASSERT_NE(script, nullptr);
    const float duration = script->duration;
    ASSERT_GT(duration, 0.0f);
    const AnimationInstanceRef clip = wheel->GetAnimation();
    ASSERT_TRUE(clip);
    const int32_t bone = wheel->GetModel() ? wheel->GetModel()->FindBone("wheel") : -1;
    ASSERT_GE(bone, 0);
    // Set by hand: the face turned to the middle of the first coin sector, both frames with
    // the one pose, so they differ by the face's picture alone.
    const float atCoin = WheelOfMysteryMain::kSectorOffset + duration * 1.5f / WheelOfMysteryMain::kSectors;
    ASSERT_EQ(WheelOfMysteryMain::SectorAt(atCoin, duration), 1);
    clip->SetTime(atCoin);
    ASSERT_TRUE(kit_.Step(1));
    // Seen square on: the face's disc turns with its bone.
    Matrix4 pose;
    ASSERT_TRUE(wheel->GetBoneMatrix(pose, bone));
    const Quaternion turn = wheel->GetWorldRotation();
    const Vector3 centre = wheel->GetWorldPosition() + turn.Rotate(Vector3(pose.m[3][0], pose.m[3][1], pose.m[3][2]));
    // The face stands upright and looks out along its bone's z, into the room.
    const Vector3 normal = turn.Rotate(Vector3(pose.m[2][0], pose.m[2][1], pose.m[2][2])).Normalized();
    ASSERT_GT(normal.x, 0.99f) << "the face looks east, into the wheel room";
    const Vector3 eye = centre + normal * 1.3f;
    const GlImage before = Shot(eye, centre);

    // Spun by hand as its switch spins it, and brought to rest where it stood: the first coin.
    script->Activate();
    clip->SetTime(atCoin);
    wheel->SetAnimationSpeed(0.0001f);
    ASSERT_TRUE(kit_.StepUntil([&] { return script->didCoin; }, 10));
    const GlImage after = Shot(eye, centre);

    // The coins painted on the prize sectors' blue bands go: of the face's pixels that
    // change, gold ones turn blue. The pose is the same, so nothing else changes.
    int goldBefore = 0;
    int goldAfter = 0;
    int blueBefore = 0;
    int blueAfter = 0;
    int changed = 0;
    const auto isGold = [](const GlPixel& c) { return c.r > c.b + 60.0f && c.g > c.b + 50.0f; };
    const auto isBlue = [](const GlPixel& c) { return c.b > c.r + 60.0f; };
    ASSERT_EQ(before.pixels.size(), after.pixels.size());
    for (size_t i = 0; i < before.pixels.size(); ++i) {
      const GlPixel& p = before.pixels[i];
      const GlPixel& q = after.pixels[i];
      if (Close(p, q)) continue;
      ++changed;
      goldBefore += isGold(p) ? 1 : 0;
      goldAfter += isGold(q) ? 1 : 0;
      blueBefore += isBlue(p) ? 1 : 0;
      blueAfter += isBlue(q) ? 1 : 0;
    }
    SCOPED_TRACE(::testing::Message() << "gold " << goldBefore << " -> " << goldAfter << ", blue " << blueBefore
                                      << " -> " << blueAfter << ", changed " << changed);
    EXPECT_GT(changed, before.width * before.height / 200);
    EXPECT_GT(goldBefore, goldAfter + changed / 5);
    EXPECT_GT(blueAfter, blueBefore + changed / 5);
  }
}

}  // namespace
