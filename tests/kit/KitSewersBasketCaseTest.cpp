// The basket-case ride played as a player meets it: the sewers' chapter starts the hero in
// the stealth room (by hand: nothing in play leads into the sewers yet); from then on the
// real hero is moved by the pad and once by the keyboard. He walks through the gap in the
// north wall into the ride, boards, collects laundry, takes a stopper's blow, steers onto a
// lane that ends and crashes into its post, pauses over the question, tries again (a life
// spent) and, steering after the laundry as it lies from lane to lane, rides the whole chute
// with every piece to Ethel's lab. Never steering, he reaches the end with most of it left.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitScripts.h"
#include "levels/sewers/SewersLevelMain.h"
#include "levels/sewers/basketcase/BasketCaseRide.h"
#include "levels/sewers/basketcase/LaundryCarMain.h"
#include "levels/sewers/basketcase/TaddoLaundryCar.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "scene/InputDevice.h"

namespace {

constexpr std::uint64_t kSewersSeed = 72;
constexpr std::uint16_t kSewersPadA = 1u << 12;
constexpr std::uint16_t kSewersPadDown = 1u << 1;
constexpr std::uint16_t kSewersPadStart = 1u << 4;
constexpr std::uint16_t kSewersPadLeft = 1u << PadButtonNumber::DPadLeft;
constexpr std::uint16_t kSewersPadRight = 1u << PadButtonNumber::DPadRight;

class KitSewersBasketCase : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kSewersSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kSewersSeed);
  }
  void TearDown() override { kit.Shutdown(); }

  void StartTheChapter() {
    // started by hand: nothing in play leads into the sewers yet
    kit.Levels()->StartChapter("game:\\levels\\sewers", "stealthRoom", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 600)) << Where();
  }

  std::string Where() const {
    if (hero == nullptr) return "no hero";
    const Vector3 at = hero->GetWorldPosition();
    return FormatString("%s at %.2f %.2f %.2f", kit.CurrentZone().c_str(), at.x, at.y, at.z);
  }

  // Through the gap in the stealth room's north wall, into the ride.
  void WalkIntoTheRide() {
    ASSERT_EQ(kit.CurrentZone(), "stealthRoom");
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(6.0f, 0.0f, 11.0f), Vector3(6.0f, 0.0f, 14.5f)}, 3000,
                                         [&] { return kit.CurrentZone() == "basketcase"; }))
        << Where();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }

  LaundryCarMain* Basket() const { return ScriptOf<LaundryCarMain>(kit, basketcase::kBasketName); }
  TaddoLaundryCar* Ride() const { return hero != nullptr ? dynamic_cast<TaddoLaundryCar*>(hero->GetScript()) : nullptr; }

  // A button pressed for a frame, then let go for a frame.
  void Tap(std::uint16_t buttons) { ASSERT_TRUE(kitcarnival::Press(kit, buttons)) << kit.Error(); }

  // The nearest piece of laundry still lying ahead of the basket, or null.
  Critter* NextLaundry(const Vector3& basketAt) const {
    Critter* next = nullptr;
    for (int i = 1; i <= 100; ++i) {
      Critter* piece = kit.FindCritter(FormatString("laundry%03d", i));
      if (piece == nullptr || (piece->GetFlags() & TorvaSceneNode::kFlagHidden) != 0) continue;
      const float z = piece->GetWorldPosition().z;
      if (z < basketAt.z - 0.05f) continue;
      if (next == nullptr || z < next->GetWorldPosition().z) next = piece;
    }
    return next;
  }

  // Rides as a player does: whenever the next piece of laundry lies on another lane, a tap of
  // the d-pad towards it (left is the lane on +x). Returns when `done` holds, false when the
  // frames run out or the basket stops short of it.
  bool RideAfterTheLaundry(const std::function<bool()>& done, int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      if (done()) return true;
      LaundryCarMain* basket = Basket();
      Critter* car = kit.FindCritter(basketcase::kBasketName);
      if (basket != nullptr && car != nullptr && basket->state == LaundryCarMain::kStateRiding && !basket->jumping) {
        const Vector3 at = car->GetWorldPosition();
        if (Critter* next = NextLaundry(at)) {
          const float across = next->GetWorldPosition().x - at.x;
          if (across > 0.25f || across < -0.25f) {
            if (!kitcarnival::Press(kit, across > 0.0f ? kSewersPadLeft : kSewersPadRight)) return false;
            continue;
          }
        }
      }
      if (!kit.Step(1)) return false;
    }
    return done();
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitSewersBasketCase, BoardsCrashesTriesAgainAndRidesEveryPieceOfLaundryToEthel) {
  StartTheChapter();
  WalkIntoTheRide();
  kit.StepUntil([&] { return Ride() != nullptr; }, 300);
  ASSERT_NE(Ride(), nullptr) << "the basket put him in his ride state: " << testing::PrintToString(kit.ScriptStack(*hero)) << " basket " << (Basket() ? Basket()->state : -9);
  LaundryCarMain* basket = Basket();
  ASSERT_NE(basket, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return basket->state == LaundryCarMain::kStateRiding; }, 120));
  EXPECT_EQ(basket->lane, 1);
  const int32_t lives = hero->fields.lives;
  const int32_t health = hero->health;

  // Down lane 2 through the laundry and into the pan stopper in line C.
  ASSERT_TRUE(kit.StepUntil([&] { return basket->line == 2 && basket->progress > 0.7f; }, 1200)) << Where();
  EXPECT_LT(basket->laundryLeft, 100) << "laundry collected on the way";
  EXPECT_EQ(hero->health, health - 1) << "the stopper's blow";

  // Right, by the keyboard, onto lane 1, which ends after line D: the post.
  kit.Key('D', true);
  EXPECT_TRUE(kit.StepUntil([&] { return basket->lane == 0; }, 3));
  kit.Key('D', false);
  ASSERT_TRUE(kit.StepUntil([&] { return basket->state == LaundryCarMain::kStateCrashed; }, 1200)) << Where();
  EXPECT_EQ(basket->line, 3);
  EXPECT_TRUE(basketcase::GetRideShared().halted);
  // He falls out, then the menu asks. START opens the pause over it, and it waits under the
  // pause until START closes it again; then A tries again.
  ASSERT_TRUE(kit.StepUntil([&] { return Ride() != nullptr && Ride()->state == TaddoLaundryCar::kStateAsking; }, 600));
  Tap(kSewersPadStart);
  ASSERT_NE(kit.Hud(), nullptr);
  EXPECT_TRUE(kit.Hud()->pauseOpen);
  ASSERT_TRUE(kit.Step(30));
  ASSERT_NE(Ride(), nullptr);
  EXPECT_EQ(Ride()->state, TaddoLaundryCar::kStateAsking);
  EXPECT_EQ(basket->state, LaundryCarMain::kStateCrashed);
  EXPECT_EQ(hero->fields.lives, lives);
  Tap(kSewersPadStart);
  EXPECT_FALSE(kit.Hud()->pauseOpen);
  EXPECT_EQ(Ride()->state, TaddoLaundryCar::kStateAsking);
  Tap(kSewersPadA);
  ASSERT_TRUE(kit.StepUntil([&] { return basket->state == LaundryCarMain::kStateRiding; }, 120));
  ASSERT_TRUE(kit.Step(2));
  EXPECT_EQ(hero->fields.lives, lives - 1) << "a life spent on the new try";
  EXPECT_EQ(basket->laundryLeft, 100);

  // The whole chute, steering after the laundry from lane to lane, every piece collected: on
  // to Ethel's lab.
  int32_t lanesRidden = 0;
  ASSERT_TRUE(RideAfterTheLaundry(
      [&] {
        if (kit.CurrentZone() == "wrathofjanice") return true;
        if (basket->state == LaundryCarMain::kStateRiding && basket->lane >= 0) lanesRidden |= 1 << basket->lane;
        return false;
      },
      3000))
      << Where() << " laundry left " << basket->laundryLeft << " basket state " << basket->state;
  EXPECT_EQ(lanesRidden, 0xF) << "every lane had laundry to take";
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.x, 6.0f, 0.3f) << Where();
  EXPECT_NEAR(at.z, 8.0f, 0.3f) << Where();
  EXPECT_TRUE(SewersLevelMain::Ask(SewersLevelMain::kAskBasketCase));
  EXPECT_TRUE(SewersLevelMain::Ask(SewersLevelMain::kAskPendingDelivery));
}

TEST_F(KitSewersBasketCase, NeverSteeredHeReachesTheEndWithMostOfTheLaundryLeftAndIsAskedAgain) {
  StartTheChapter();
  WalkIntoTheRide();
  LaundryCarMain* basket = nullptr;
  ASSERT_TRUE(kit.StepUntil([&] { return (basket = Basket()) != nullptr && basket->state == LaundryCarMain::kStateRiding; }, 300));
  const int32_t lives = hero->fields.lives;

  // No input from the start to the end of line P: lane 2 all the way.
  ASSERT_TRUE(kit.StepUntil([&] { return basket->state != LaundryCarMain::kStateRiding; }, 3000)) << Where();
  EXPECT_EQ(basket->state, LaundryCarMain::kStateFinished);
  EXPECT_EQ(basket->line, 15);
  EXPECT_EQ(basket->lane, 1);
  EXPECT_GT(basket->laundryLeft, 50) << "most of the laundry lies off lane 2";
  ASSERT_TRUE(kit.StepUntil([&] { return Ride() != nullptr && Ride()->state == TaddoLaundryCar::kStateAsking; }, 60));
  EXPECT_TRUE(Ride()->rideEnded);
  ASSERT_TRUE(kit.Step(120));
  EXPECT_EQ(kit.CurrentZone(), "basketcase") << "no way on to Ethel";
  EXPECT_FALSE(SewersLevelMain::Ask(SewersLevelMain::kAskBasketCase));

  // A tries again from line A, with no life spent: the ride was not crashed.
  Tap(kSewersPadA);
  ASSERT_TRUE(kit.StepUntil([&] { return basket->state == LaundryCarMain::kStateRiding; }, 120));
  EXPECT_EQ(basket->line, 0);
  EXPECT_EQ(basket->laundryLeft, 100);
  EXPECT_EQ(hero->fields.lives, lives);
}

TEST_F(KitSewersBasketCase, SavedOnTheRideAndContinuedHeIsAboardAtTheStartOfLineA) {
  StartTheChapter();
  WalkIntoTheRide();
  LaundryCarMain* basket = nullptr;
  ASSERT_TRUE(kit.StepUntil([&] { return (basket = Basket()) != nullptr && basket->state == LaundryCarMain::kStateRiding; }, 300));
  kit.Save();  // saved by hand, as a save point does: this tests the ride across a save alone
  const int32_t lives = hero->fields.lives;
  const KitStateParts saved = kit.StateParts();

  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "basketcase");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return (basket = Basket()) != nullptr && basket->state == LaundryCarMain::kStateRiding; }, 300));
  EXPECT_NE(Ride(), nullptr);
  // Boarded at the start of line A on lane 2, and still on that first line.
  EXPECT_EQ(basket->line, 0);
  EXPECT_EQ(basket->lane, 1);
  EXPECT_EQ(basket->rider.Get(), hero);
  EXPECT_EQ(hero->fields.lives, lives);
  EXPECT_EQ(kit.StateParts().saved, saved.saved);
}

TEST_F(KitSewersBasketCase, ThePauseRestartsTheRideAndQuitsItForTheStealthRoomWithNoLifeSpent) {
  StartTheChapter();
  WalkIntoTheRide();
  LaundryCarMain* basket = nullptr;
  ASSERT_TRUE(kit.StepUntil([&] { return (basket = Basket()) != nullptr && basket->state == LaundryCarMain::kStateRiding; }, 300));
  ASSERT_TRUE(kit.StepUntil([&] { return basket->line >= 2; }, 1200)) << Where();
  const int32_t lives = hero->fields.lives;

  // Paused, the ride's page: "restart ride" chosen, and yes.
  Tap(kSewersPadStart);
  ASSERT_TRUE(kit.Step(2));
  Tap(kSewersPadA);
  ASSERT_TRUE(kit.Step(2));
  Tap(kSewersPadA);
  ASSERT_TRUE(kit.StepUntil([&] { return basket->line == 0 && basket->state == LaundryCarMain::kStateRiding; }, 120))
      << "line " << basket->line;
  EXPECT_EQ(basket->laundryLeft, 100);
  EXPECT_EQ(hero->fields.lives, lives);

  // Paused again: down to "quit ride", and yes: the stealth room, no life spent.
  Tap(kSewersPadStart);
  ASSERT_TRUE(kit.Step(2));
  Tap(kSewersPadDown);
  EXPECT_EQ(basketcase::GetRideShared().pauseSelection, 1);
  Tap(kSewersPadA);
  ASSERT_TRUE(kit.Step(2));
  Tap(kSewersPadA);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "stealthRoom"; }, 300)) << Where();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->fields.lives, lives);
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.x, 6.0f, 0.3f) << Where();
  EXPECT_NEAR(at.z, 8.0f, 0.5f) << Where();
}

}  // namespace
