// The square drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back: the sky over
// it follows the clock, darker at 22:00 than at noon; the clock on the HUD fades in as two
// outlined lines centred low on the screen while the hero rides the platform; the hands on
// the tower's face show half past three; and the burlesque club's skin shows on the hero while
// he leaves it, and his own after. Skipped where no GL 4.5 context can be made.
//
// The kit's pad drives only the headless window, so on screen the states the journeys reach by
// the pad (KitFrenchQuarterSquare) are set by hand, and each test says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kit/KitGlSupport.h"
#include "levels/frenchquarter/thesquare/ClockPlatform.h"
#include "objects/CameraManager.h"
#include "player/Taddo.h"
#include "render/assets/BitmapFont.h"

namespace {

// The summed channels of the frame's mean colour.
float MeanBrightness(const GlImage& image) {
  const GlPixel mean = MeanAround(image, image.width / 2, image.height / 2, std::max(image.width, image.height));
  return mean.r + mean.g + mean.b;
}

// Whether two pixels differ by more than the rasterizer's rounding.
bool Changed(const GlPixel& a, const GlPixel& b) {
  return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 6.0f;
}

float Sum(const GlPixel& p) { return p.r + p.g + p.b; }

// Where two frames differ, against a box in pixels: inside it by row, and outside it.
struct ClockChange {
  std::vector<int> rows;
  int inside = 0;
  int outside = 0;
  int darker = 0;
  int lighter = 0;
};

ClockChange CompareInBox(const GlImage& with, const GlImage& without, int left, int top, int right, int bottom) {
  ClockChange change;
  change.rows.assign(static_cast<size_t>(std::max(0, bottom - top + 1)), 0);
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      const GlPixel a = with.At(x, y);
      const GlPixel b = without.At(x, y);
      if (!Changed(a, b)) continue;
      if (x < left || x > right || y < top || y > bottom) {
        ++change.outside;
        continue;
      }
      ++change.inside;
      ++change.rows[static_cast<size_t>(y - top)];
      if (Sum(a) < Sum(b) - 60.0f) ++change.darker;
      if (Sum(a) > Sum(b) + 60.0f) ++change.lighter;
    }
  }
  return change;
}

// The hero's skin (data-src/media/taddoSkin.dds.tdf) is a warm tan; the burlesque one
// (taddoSkinBurlesque.dds.tdf) a pink, blue well over green.
bool Tan(const GlPixel& p) { return p.r > p.g + 15.0f && p.g > p.b + 15.0f && p.r > 60.0f; }
bool Pink(const GlPixel& p) { return p.b > p.g + 40.0f && p.r > p.g + 40.0f; }

// How much of the hero, the pixels that change when he is hidden, reads in each skin.
struct SkinCount {
  int hero = 0;
  int tan = 0;
  int pink = 0;
};

SkinCount CountSkin(const GlImage& with, const GlImage& without) {
  SkinCount count;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      const GlPixel p = with.At(x, y);
      if (!Changed(p, without.At(x, y))) continue;
      ++count.hero;
      if (Tan(p)) ++count.tan;
      if (Pink(p)) ++count.pink;
    }
  }
  return count;
}

class KitFrenchQuarterSquareGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool LoadSquare(const KitWindow& window) {
    if (!StartNewGameOnScreen(kit_, folder_, window, 1, renderer_)) return false;
    // by hand: the square alone; the way in is played in KitFrenchQuarterMainStreet
    EXPECT_TRUE(kit_.LoadLevel("frenchQuarter", "thesquare")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    // The load screen's fade runs by the clock: frames compared with each other wait for its end.
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    return true;
  }

  ClockPlatformMain* Platform() const {
    Critter* platform = kit_.FindCritter("ClockPlatform");
    return platform != nullptr && !platform->GetScriptStack().empty()
               ? dynamic_cast<ClockPlatformMain*>(platform->GetScriptStack().front())
               : nullptr;
  }

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit_.FindCritter("taddo")); }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

TEST_F(KitFrenchQuarterSquareGl, TheSkyIsDarkerAtTwentyTwoHundredThanAtNoon) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!LoadSquare(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    ClockPlatformMain* platform = Platform();
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(platform->skyNode, nullptr);
    Critter* hero = kit_.FindCritter("taddo");
    ASSERT_NE(hero, nullptr);
    // placed by hand: a camera looking up from the hero reads the sky alone
    const Vector3 eye = hero->GetWorldPosition() + Vector3(0.0f, 1.5f, 0.0f);
    AimTestCamera(*renderer_, "squareskycam", eye, eye + Vector3(0.2f, 10.0f, 1.0f));

    // set by hand: the clock turned by walking is played in KitFrenchQuarterSquare
    platform->SetTimeOfDay(12.0f);
    StillFrame(kit_, *renderer_);
    const float noon = MeanBrightness(StillFrame(kit_, *renderer_));
    platform->SetTimeOfDay(22.0f);
    StillFrame(kit_, *renderer_);
    const float night = MeanBrightness(StillFrame(kit_, *renderer_));
    EXPECT_LT(night, noon * 0.5f) << "noon " << noon << ", 22:00 " << night;
    EXPECT_GT(noon, 150.0f);
  }
}

TEST_F(KitFrenchQuarterSquareGl, TheClockFadesInOnTheHudAsTwoOutlinedLinesCentredLowWhileTheHeroRides) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!LoadSquare(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    ClockPlatformMain* platform = Platform();
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(platform->clockHud, nullptr);
    ASSERT_TRUE(kit_.StepUntil([&] { return Hero()->controlEnabled; }, 300));
    // by hand: on screen the kit has no pad; the walk onto the platform is played in
    // KitFrenchQuarterSquare, and this reads the clock it shows alone
    platform->SetRiding(true);
    ASSERT_TRUE(platform->heroRiding);
    // The frame with the clock as it is, and by hand the same frame without it.
    const auto withAndWithout = [&] {
      const GlImage with = StillFrame(kit_, *renderer_);
      const float alpha = platform->clockHud->clockAlpha;
      platform->clockHud->clockAlpha = 0.0f;
      const GlImage without = StillFrame(kit_, *renderer_);
      platform->clockHud->clockAlpha = alpha;
      return std::pair<GlImage, GlImage>{with, without};
    };
    ASSERT_TRUE(kit_.StepUntil([&] { return platform->clockHud->clockAlpha >= 0.4f; }, 120));
    ASSERT_LT(platform->clockHud->clockAlpha, 0.7f);
    const auto [half, halfNone] = withAndWithout();
    ASSERT_TRUE(kit_.StepUntil([&] { return platform->clockHud->clockAlpha >= 1.0f; }, 120));
    const auto [full, none] = withAndWithout();

    // The two lines' box: centred across the screen's 1920 units, the first line's top at
    // 848.25 less two font heights and two, the second a line further down; the four
    // outline passes and the font's shadow reach a few units past the letters.
    BitmapFont* font = platform->clockHud->font;
    ASSERT_NE(font, nullptr);
    font->SetScale(1.0f, 1.0f);
    const float size = font->GetFontHeight();
    const float advance = font->GetLineAdvance() > 0.0f ? font->GetLineAdvance() : size;
    const float top = DigitalClockHud::kLineTop - 2.0f * (size + 1.0f);
    const float scale = static_cast<float>(full.width) / DigitalClockHud::kScreenWidth;
    constexpr float kReach = 6.0f;
    const int boxTop = static_cast<int>(std::floor((top - kReach) * scale));
    const int boxBottom = static_cast<int>(std::ceil((top + advance + size + kReach) * scale));
    const int middle = full.width / 2;
    const int halfWidth = full.width / 6;
    const ClockChange shown = CompareInBox(full, none, middle - halfWidth, boxTop, middle + halfWidth, boxBottom);
    EXPECT_EQ(shown.outside, 0) << "the clock drew outside its two lines";
    ASSERT_GT(shown.inside, 40);
    // Two lines: rows drawn in the upper and the lower part of the box, none between.
    const size_t rows = shown.rows.size();
    const size_t split = static_cast<size_t>(std::lround((top + advance - kReach * 0.5f) * scale)) - boxTop;
    ASSERT_LT(split, rows);
    int upper = 0;
    int lower = 0;
    for (size_t r = 0; r < rows; ++r) (r < split ? upper : lower) += shown.rows[r];
    EXPECT_GT(upper, 15);
    EXPECT_GT(lower, 15);
    EXPECT_NE(std::find(shown.rows.begin(), shown.rows.end(), 0), shown.rows.end()) << "no gap between the lines";
    // Outlined: black round the letters darkens most of what they cover; the white shows
    // through in their middles.
    EXPECT_GT(shown.darker, shown.inside / 2) << "no black outline";
    EXPECT_GT(shown.lighter, 0) << "no white letters";
    // Halfway through the fade the clock draws in the same place, and not as it does in full:
    // what it adds to the frame beneath differs.
    const ClockChange fading = CompareInBox(half, halfNone, middle - halfWidth, boxTop, middle + halfWidth, boxBottom);
    EXPECT_EQ(fading.outside, 0);
    EXPECT_GT(fading.inside, 40);
    float inkFull = 0.0f;
    float inkApart = 0.0f;
    for (int y = boxTop; y <= boxBottom; ++y) {
      for (int x = middle - halfWidth; x <= middle + halfWidth; ++x) {
        const GlPixel f = full.At(x, y);
        const GlPixel fb = none.At(x, y);
        const GlPixel h = half.At(x, y);
        const GlPixel hb = halfNone.At(x, y);
        inkFull += std::fabs(Sum(f) - Sum(fb));
        inkApart += std::fabs((Sum(f) - Sum(fb)) - (Sum(h) - Sum(hb)));
      }
    }
    EXPECT_GT(inkApart, 0.2f * inkFull) << "the half-faded clock draws as the full one";
  }
}

TEST_F(KitFrenchQuarterSquareGl, TheTowersHandsShowHalfPastThree) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!LoadSquare(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    ClockPlatformMain* platform = Platform();
    Critter* big = kit_.FindCritter("ClockHandBig");
    Critter* little = kit_.FindCritter("ClockHandLittle");
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(little, nullptr);
    // placed by hand: a camera square on to the tower's face, close enough to see the hands
    const Vector3 pivot = big->GetWorldPosition();
    AimTestCamera(*renderer_, "squarehandscam", pivot + Vector3(0.0f, 0.0f, -1.3f), pivot);
    TorvaCamera* camera = kit_.CurrentCamera();
    ASSERT_NE(camera, nullptr);
    ScenePixel p;
    ScenePixel u;
    ASSERT_TRUE(ProjectPairToScene(*camera, *renderer_, pivot, pivot + Vector3(0.0f, 1.0f, 0.0f), p, u));
    // Pixels to the metre on the face; up on it is up in the frame, and "three o'clock" is
    // to the viewer's right.
    const float perMetre = static_cast<float>(p.y - u.y);
    ASSERT_GT(perMetre, 50.0f);
    // A point three quarters along a hand of `length` metres at `degrees` clockwise from noon.
    const auto along = [&](float length, float degrees) {
      const float a = degrees * 3.14159265f / 180.0f;
      const float reach = 0.75f * length * perMetre;
      return std::pair<int, int>{p.x + static_cast<int>(std::lround(std::sin(a) * reach)),
                                 p.y - static_cast<int>(std::lround(std::cos(a) * reach))};
    };
    constexpr float kBig = 0.45f;
    constexpr float kLittle = 0.3f;
    // 3:30: the big hand at six, the little one a quarter past three's way to four; 9:00:
    // the big hand at twelve, the little one at nine.
    const auto bigAtHalfPast = along(kBig, 180.0f);
    const auto littleAtHalfPast = along(kLittle, 105.0f);
    const auto bigAtNine = along(kBig, 0.0f);
    const auto littleAtNine = along(kLittle, 270.0f);

    // set by hand: the clock turned by walking is played in KitFrenchQuarterSquare
    platform->SetTimeOfDay(3.5f);
    StillFrame(kit_, *renderer_);
    const GlImage halfPast = StillFrame(kit_, *renderer_);
    platform->SetTimeOfDay(9.0f);
    StillFrame(kit_, *renderer_);
    const GlImage nine = StillFrame(kit_, *renderer_);

    const int half = std::max(1, static_cast<int>(0.008f * perMetre));
    const auto mean = [&](const GlImage& image, const std::pair<int, int>& at) {
      return MeanAround(image, at.first, at.second, half);
    };
    const auto differ = [](const GlPixel& a, const GlPixel& b) {
      return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
    };
    struct Hand {
      const char* name;
      std::pair<int, int> halfPast;
      std::pair<int, int> nine;
    };
    for (const Hand& hand : {Hand{"big", bigAtHalfPast, bigAtNine}, Hand{"little", littleAtHalfPast, littleAtNine}}) {
      SCOPED_TRACE(hand.name);
      // Each hand where its time puts it, the bare face where the other time would.
      const GlPixel onHalfPast = mean(halfPast, hand.halfPast);
      const GlPixel onNine = mean(nine, hand.nine);
      const GlPixel bareHalfPast = mean(halfPast, hand.nine);
      const GlPixel bareNine = mean(nine, hand.halfPast);
      EXPECT_LT(differ(onHalfPast, onNine), 30.0f) << onHalfPast << " " << onNine;
      EXPECT_LT(differ(bareHalfPast, bareNine), 30.0f) << bareHalfPast << " " << bareNine;
      EXPECT_GT(differ(onHalfPast, bareHalfPast), 60.0f) << onHalfPast << " " << bareHalfPast;
    }
  }
}

TEST_F(KitFrenchQuarterSquareGl, TheHeroLeavesTheBurlesqueClubInItsSkinAndGetsHisOwnBack) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!LoadSquare(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    Taddo* hero = Hero();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit_.StepUntil([&] { return hero->controlEnabled; }, 300));
    // placed by hand: a camera in front of him, close, reads his skin alone
    const Vector3 at = hero->GetWorldPosition() + Vector3(0.0f, 0.6f * hero->GetHeight(), 0.0f);
    const Vector3 facing = hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    const Vector3 ahead = Vector3(facing.x, 0.0f, facing.z) * (1.0f / std::max(1e-3f, std::hypot(facing.x, facing.z)));
    AimTestCamera(*renderer_, "squareskincam", at + ahead * (2.2f * hero->GetHeight()), at);
    // by hand: the frame without him, so only his own pixels count
    const auto skin = [&] {
      const GlImage with = StillFrame(kit_, *renderer_);
      hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      const GlImage without = StillFrame(kit_, *renderer_);
      hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      return CountSkin(with, without);
    };
    const SkinCount own = skin();
    ASSERT_GT(own.hero, 200);
    EXPECT_GT(own.tan, own.hero / 10) << own.hero;
    EXPECT_EQ(own.pink, 0);

    // by hand: the state the burlesque club's trade leaves him in, alone; the trade itself is
    // played in KitFrenchQuarterSquare
    hero->PushStateScript("TaddoLeaveBurlesque");
    ASSERT_EQ(hero->GetScript()->GetClassName(), "taddoleaveburlesque");
    const SkinCount burlesque = skin();
    EXPECT_GT(burlesque.pink, own.tan / 2) << "the burlesque skin is not on him";
    EXPECT_LT(burlesque.tan, own.tan / 4);

    // His clips played out, he has his own skin back.
    ASSERT_TRUE(kit_.StepUntil([&] { return hero->GetScript()->GetClassName() != "taddoleaveburlesque"; }, 60 * 30));
    const SkinCount after = skin();
    EXPECT_EQ(after.pink, 0);
    EXPECT_GT(after.tan, own.tan / 2);
  }
}

}  // namespace
