// The hero against a roach bomber on its roof (levels/creatures_bugs, zone "roachroof"),
// driven through the kit by the pad: a hero below it sets off a bombing, the bomb lands,
// ticks down and its blast costs him the table's point at a distance whose square is within
// the blast's size, one slap kills the roach, he dies beside it and it gloats until he
// respawns, a frost doll whammy and a spin finish it, and a level load while a bomb ticks or
// blasts ends it cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "KitHeroYard.h"
#include "kit/KitScripts.h"
#include "shared/RoachBombMain.h"
#include "shared/RoachMain.h"

namespace {

using hero_yard::kAttack;
using hero_yard::kSpin;
// The centre of the roach's flight circle (radius 0.5).
const Vector3 kPathCentre(4.0f, 0.0f, 5.0f);

class KitCreatureRoach : public hero_yard::KitHeroYard {
 protected:
  std::string LevelName() const override { return "creatures_bugs"; }
  std::string ZoneName() const override { return "roachroof"; }

  void SetUp() override {
    KitHeroYard::SetUp();
    if (HasFatalFailure()) return;
    FindRoach();
  }

  void FindRoach() {
    roach_ = kit_.FindCritter("roach");
    ASSERT_NE(roach_, nullptr);
    main_roach_ = dynamic_cast<RoachMain*>(roach_->GetScriptStack().front());
    ASSERT_NE(main_roach_, nullptr);
  }

  float HorizontalToRoach() const {
    const Vector3 d = roach_->GetWorldPosition() - hero_->GetWorldPosition();
    return std::hypot(d.x, d.z);
  }

  RoachBombMain* Bomb() const { return ScriptOf<RoachBombMain>(kit_, "roachbomb"); }

  std::string TopOfRoach() const { return kit_.ScriptStack(*roach_).back(); }

  // He stands outside the flight circle; the roach watches at once.
  void WatchedFrom(const Vector3& at) {
    Place(at);
    if (HasFatalFailure()) return;
    main_roach_->SetState(RoachMain::kStateWatching);
  }

  // A bomb dropped on him has landed and ticks.
  void BombLanded() {
    WatchedFrom(kPathCentre + Vector3(0.0f, 0.0f, -1.2f));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kit_.StepUntil([&] { return main_roach_->state == RoachMain::kStateBombing; }, 30));
    ASSERT_TRUE(kit_.StepUntil([&] { return Bomb() != nullptr && Bomb()->state == RoachBombMain::kStateTicking; },
                               300));
  }

  Critter* roach_ = nullptr;
  RoachMain* main_roach_ = nullptr;
};

TEST_F(KitCreatureRoach, ItsBombsBlastHimByTheTableWithinTheSquareOfTheBlastsSize) {
  EXPECT_EQ(main_roach_->pathAnim, "roach_flypath001");  // the level gives none
  BombLanded();
  if (HasFatalFailure()) return;
  // He stands 0.45 from the bomb, away from the roach's circle: 0.45 is beyond the blast's
  // size of 0.25, but its square is within it.
  Critter* bomb = kit_.FindCritter("roachbomb");
  Vector3 away = bomb->GetWorldPosition() - kPathCentre;
  away.y = 0.0f;
  away = away * (1.0f / std::sqrt(away.LengthSquared()));
  Place(bomb->GetWorldPosition() + away * 0.45f);
  const int32_t health = hero_->health;
  // Two seconds from landing it blasts.
  ASSERT_TRUE(kit_.StepUntil([&] { return Bomb() == nullptr || Bomb()->state == RoachBombMain::kStateExploding; },
                             240));
  ASSERT_NE(Bomb(), nullptr);
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->health < health || Bomb() == nullptr; }, 60));
  EXPECT_EQ(hero_->health, health - 1);
  // Spent, the bomb goes once the blast stops growing.
  ASSERT_TRUE(kit_.StepUntil([&] { return Bomb() == nullptr; }, 60));
}

TEST_F(KitCreatureRoach, ATickingBombHoldsItsCountdownWhileHeHasNoControl) {
  BombLanded();
  if (HasFatalFailure()) return;
  RoachBombMain* bomb = Bomb();
  ASSERT_TRUE(kit_.Step(30));
  hero_->controlEnabled = false;
  ASSERT_TRUE(kit_.Step());
  ASSERT_EQ(bomb->state, RoachBombMain::kStateHeld);
  const float held = bomb->elapsed;
  ASSERT_TRUE(kit_.Step(240));  // longer than the whole countdown
  EXPECT_EQ(bomb->state, RoachBombMain::kStateHeld);
  EXPECT_EQ(bomb->elapsed, held);
  hero_->controlEnabled = true;
  ASSERT_TRUE(kit_.Step());
  EXPECT_EQ(bomb->state, RoachBombMain::kStateTicking);
  ASSERT_TRUE(kit_.StepUntil([&] { return Bomb() == nullptr || Bomb()->state == RoachBombMain::kStateExploding; },
                             240));
}

TEST_F(KitCreatureRoach, OneSlapKillsIt) {
  Place(kPathCentre);
  ASSERT_TRUE(RunAt(*roach_, [&] { return HorizontalToRoach() < 0.1f; }, 300));
  kit_.Pad(0, platform::GamePadState{});
  PressButtons(kAttack);
  ASSERT_TRUE(kit_.StepUntil([&] { return kit_.FindCritter("roach") == nullptr; }, 90));
  EXPECT_TRUE(roach_->killDone);
  EXPECT_TRUE(roach_->TestFlags(TorvaSceneNode::kFlagHidden));
}

TEST_F(KitCreatureRoach, HeDiesBesideItAndItGloatsUntilHeRespawns) {
  Place(kPathCentre);
  hero_->health = 1;
  // Running into it costs his last point.
  ASSERT_TRUE(RunAt(*roach_, [&] { return TopScript() == "taddodeath"; }, 600));
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit_.StepUntil([&] { return main_roach_->state == RoachMain::kStateGloating; }, 120));
  EXPECT_EQ(main_roach_->GetUpdateCount(), 0);
  const Vector3 frozen = roach_->GetWorldPosition();
  ASSERT_TRUE(kit_.Step(10));
  EXPECT_EQ(roach_->GetWorldPosition(), frozen);
  ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddofadein"; }, 900));
  EXPECT_EQ(main_roach_->state, RoachMain::kStateCruising);
  EXPECT_GT(main_roach_->GetUpdateCount(), 0);
  // Back on its path where its flight was left.
  ASSERT_TRUE(kit_.Step(2));
  EXPECT_LT(std::hypot(roach_->GetWorldPosition().x - frozen.x, roach_->GetWorldPosition().z - frozen.z), 0.1f);
}

TEST_F(KitCreatureRoach, AFrostDollWhammyHoldsItAndASpinFinishesIt) {
  hero_->SetBeadBarCount(2);
  hero_->AddPower("whammyfrostdoll", true);
  hero_->FillBeadsToNextBar();
  ASSERT_EQ(hero_->nextWhammy, "whammyfrostdoll");
  Place(kPathCentre);
  platform::GamePadState whammy;
  whammy.leftTrigger = 255;
  whammy.rightTrigger = 255;
  kit_.Pad(0, whammy);
  ASSERT_TRUE(kit_.Step());
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_EQ(TopScript(), "taddowhammymain");
  EXPECT_EQ(TopOfRoach(), "waitforwhammymain");
  ASSERT_TRUE(kit_.StepUntil(
      [&] { return TopScript() == "taddomain" && TopOfRoach() == "whammyresultfrozenmain"; }, 900));
  ASSERT_TRUE(RunAt(*roach_, [&] { return HorizontalToRoach() < 0.1f; }, 240));
  kit_.Pad(0, platform::GamePadState{});
  PressButtons(kSpin);
  ASSERT_TRUE(kit_.StepUntil([&] { return kit_.FindCritter("roach") == nullptr; }, 120));
}

// The level goes while a bomb ticks and while its blast grows.
class KitCreatureRoachUnload : public KitCreatureRoach, public ::testing::WithParamInterface<int> {};

TEST_P(KitCreatureRoachUnload, ALevelLoadWhileABombTicksOrBlastsEndsItCleanly) {
  BombLanded();
  if (HasFatalFailure()) return;
  if (GetParam() == 1) {
    ASSERT_TRUE(kit_.StepUntil([&] { return Bomb() != nullptr && Bomb()->state == RoachBombMain::kStateExploding; },
                               240));
    ASSERT_NE(Bomb()->GetBlast(), nullptr);
  }
  LoadYard();
  if (HasFatalFailure()) return;
  FindRoach();
  if (HasFatalFailure()) return;
  EXPECT_EQ(kit_.FindCritter("roachbomb"), nullptr);
  EXPECT_EQ(main_roach_->state, RoachMain::kStateCruising);
  // The new roof runs on and its roach bombs him again.
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  BombLanded();
}

std::string RoachMomentName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"Ticking", "Blasting"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Moments, KitCreatureRoachUnload, ::testing::Values(0, 1), RoachMomentName);

}  // namespace
