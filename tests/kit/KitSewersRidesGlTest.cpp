// The sewers' rides drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back: the
// laundry counter (its icon and the count at their places, the count swelling while it
// pulses) and the rides' try-again questions centred across the screen, the throttle-up
// menu's two lines at their heights in the interface's layout, and each ride's pause page's
// bar behind the chosen row. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kit/KitGlSupport.h"
#include "kit/KitScripts.h"
#include "levels/sewers/basketcase/BasketCaseRide.h"
#include "levels/sewers/basketcase/LaundryBitsHud.h"
#include "levels/sewers/basketcase/LaundryCarMain.h"
#include "levels/sewers/basketcase/TaddoLaundryCar.h"
#include "levels/sewers/throttleup/ThrottleUpAirplaneMain.h"
#include "levels/sewers/throttleup/ThrottleUpRide.h"
#include "levels/sewers/throttleup/ThrottleUpTryAgainMenu.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "ui/HUDUI.h"

namespace {

constexpr std::uint64_t kSewersGlSeed = 72;

// The pixels that differ between two frames, in the HUD's 1920-wide units: how many, their
// extent and their mean x.
struct SewersChange {
  int count = 0;
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  float meanX = 0.0f;
};

SewersChange Changed(const GlImage& with, const GlImage& without) {
  const float scale = static_cast<float>(with.width) / 1920.0f;
  SewersChange change;
  double sumX = 0.0;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      const GlPixel& a = with.At(x, y);
      const GlPixel& b = without.At(x, y);
      if (std::fabs(a.r - b.r) <= 2.0f && std::fabs(a.g - b.g) <= 2.0f && std::fabs(a.b - b.b) <= 2.0f) continue;
      const float u = (static_cast<float>(x) + 0.5f) / scale;
      const float v = (static_cast<float>(y) + 0.5f) / scale;
      ++change.count;
      sumX += u;
      change.left = std::min(change.left, u);
      change.right = std::max(change.right, u);
      change.top = std::min(change.top, v);
      change.bottom = std::max(change.bottom, v);
    }
  }
  if (change.count > 0) change.meanX = static_cast<float>(sumX / change.count);
  return change;
}

class KitSewersRidesGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  // The basket-case ride in a window of this size, the hero aboard. False (the test skips)
  // where no GL 4.5 device can be made.
  bool Start(const KitWindow& window) {
    return StartIn(window, basketcase::kAreaName, [&] { return Counter() != nullptr; });
  }

  // The sewers' zone in a window of this size, once its ride is under way.
  bool StartIn(const KitWindow& window, const char* zone, const std::function<bool()>& underWay) {
    if (!StartNewGameOnScreen(kit_, folder_, window, kSewersGlSeed, renderer_)) return false;
    // Loaded by hand: this reads the ride's pictures alone.
    EXPECT_TRUE(kit_.LoadLevel("sewers", zone)) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntil(underWay, 600)) << kit_.Error();
    // The HUD's fade-in settles.
    EXPECT_TRUE(kit_.Step(30)) << kit_.Error();
    return true;
  }

  LaundryBitsHud* Counter() const { return dynamic_cast<LaundryBitsHud*>(kit_.FindNode("laundrybitshud")); }
  LaundryCarMain* Basket() const { return ScriptOf<LaundryCarMain>(kit_, basketcase::kBasketName); }

  // A frame with the node shown and one without it, the ride held still between them.
  SewersChange Drawn(TorvaSceneNode& node) {
    node.SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // hidden by hand: the frames differ by it alone
    const GlImage without = StillFrame(kit_, *renderer_);
    node.SetFlags(TorvaSceneNode::kFlagHidden, false, false);  // shown by hand again
    const GlImage with = StillFrame(kit_, *renderer_);
    return Changed(with, without);
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

TEST_F(KitSewersRidesGl, TheCounterShowsTheIconAndTheCountWhichSwellsWhileItPulses) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    LaundryBitsHud* counter = Counter();
    ASSERT_NE(counter, nullptr);
    LaundryCarMain* basket = Basket();
    ASSERT_NE(basket, nullptr);
    // Held still by hand: the basket stops so the frames compare the counter alone.
    basket->DisableUpdate();
    counter->pulse = -1.0f;
    const SewersChange plain = Drawn(*counter);
    // The icon's top left at (1548, 880), the count's at (1725, 930), nothing elsewhere.
    EXPECT_GT(plain.count, 20);
    EXPECT_NEAR(plain.left, static_cast<float>(LaundryBitsHud::kIconX), 16.0f);
    EXPECT_NEAR(plain.top, static_cast<float>(LaundryBitsHud::kIconY), 16.0f);
    EXPECT_GT(plain.right, LaundryBitsHud::kCountX);
    EXPECT_LT(plain.right, 1920.0f);
    // At the top of its pulse the count is half as large again: more of the screen changes.
    counter->pulse = 1.5707963f;
    const SewersChange swollen = Drawn(*counter);
    EXPECT_GT(swollen.count, plain.count);
    EXPECT_GT(swollen.right - plain.left, plain.right - plain.left);
  }
}

TEST_F(KitSewersRidesGl, TheTryAgainQuestionsAreCentredAcrossTheScreen) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    LaundryBitsHud* counter = Counter();
    ASSERT_NE(counter, nullptr);
    counter->SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // hidden by hand: the menus alone
    LaundryCarMain* basket = Basket();
    ASSERT_NE(basket, nullptr);
    basket->DisableUpdate();  // held still by hand: the frames compare the menus alone
    // The ride's question: "bctryagain" at the middle of the screen.
    auto* hero = dynamic_cast<Taddo*>(kit_.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    auto* ride = dynamic_cast<TaddoLaundryCar*>(hero->GetScript());
    ASSERT_NE(ride, nullptr);
    auto* basketMenu = new BasketCaseTryAgainMenu(ride);  // shown by hand: its drawing alone
    SceneServices::GetSceneManager()->AddNode(basketMenu, 0);
    const SewersChange question = Drawn(*basketMenu);
    EXPECT_GT(question.count, 20);
    EXPECT_NEAR(question.meanX, 960.0f, 40.0f);
    EXPECT_NEAR((question.left + question.right) * 0.5f, 960.0f, 24.0f);
    EXPECT_NEAR((question.top + question.bottom) * 0.5f, 540.0f, 40.0f);
    basketMenu->Destroy();
    // The throttle-up menu: the crash at 378, the question at 540, both centred at 960.
    auto* planeMenu = new ThrottleUpTryAgainMenu(nullptr);  // shown by hand: its drawing alone
    planeMenu->message = u"CRASH";
    SceneServices::GetSceneManager()->AddNode(planeMenu, 0);
    const SewersChange lines = Drawn(*planeMenu);
    EXPECT_GT(lines.count, 20);
    EXPECT_NEAR((lines.left + lines.right) * 0.5f, 960.0f, 24.0f);
    EXPECT_NEAR(lines.top, ThrottleUpTryAgainMenu::kMessageY, 40.0f);
    EXPECT_GT(lines.bottom, ThrottleUpTryAgainMenu::kQuestionY);
    EXPECT_LT(lines.bottom, ThrottleUpTryAgainMenu::kQuestionY + 80.0f);
    planeMenu->Destroy();
  }
}

// Each ride's pause page: where its bar's left edge and its two rows are in the layout, and
// where the page keeps the chosen row.
struct SewersPausePage {
  const char* zone;
  float barLeft;
  float restartY;
  float quitY;
  std::int32_t* selection;
  bool (*underWay)(GameKit& kit);
};

TEST_F(KitSewersRidesGl, ThePausePagesBarMovesFromRestartToQuit) {
  const SewersPausePage pages[] = {
      {basketcase::kAreaName, 530.0f, 500.0f, 590.0f, &basketcase::GetRideShared().pauseSelection,
       [](GameKit& kit) { return kit.FindNode("laundrybitshud") != nullptr; }},
      {throttleup::kAreaName, 490.0f, 520.0f, 588.0f, &throttleup::GetRideShared().pauseSelection,
       [](GameKit& kit) {
         Critter* plane = kit.FindCritter(throttleup::kPlaneName);
         auto* main = plane != nullptr ? dynamic_cast<ThrottleUpAirplaneMain*>(plane->GetScript()) : nullptr;
         return main != nullptr && main->state == AirplaneMain::kStateFlying;
       }},
  };
  for (const SewersPausePage& page : pages) {
    for (const KitWindow& window : kKitWindows) {
      SCOPED_TRACE(::testing::Message() << page.zone << " " << window.name);
      if (!StartIn(window, page.zone, [&] { return page.underWay(kit_); })) {
        GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
      }
      HUDUI* hud = HUDUI::Get();
      ASSERT_NE(hud, nullptr);
      hud->OpenPause();  // opened by hand as Start opens it: the on-screen window takes no scripted pad
      ASSERT_TRUE(kit_.Step(30));
      *page.selection = 0;  // set by hand as the d-pad sets it: the bar behind "restart ride"
      const GlImage restart = StillFrame(kit_, *renderer_);
      *page.selection = 1;  // set by hand as the d-pad sets it: the bar behind "quit ride"
      const GlImage quit = StillFrame(kit_, *renderer_);
      *page.selection = 0;
      const PauseBarMove move = ComparePauseBar(restart, quit, page.barLeft, page.restartY, page.quitY);
      SCOPED_TRACE(::testing::Message() << "upper " << move.upper << " lower " << move.lower << " outside "
                                        << move.outside);
      EXPECT_GT(move.upper, 20);
      EXPECT_GT(move.lower, 20);
      EXPECT_EQ(move.outside, 0);
      hud->ClosePause();  // closed by hand as it was opened
    }
  }
}

}  // namespace
