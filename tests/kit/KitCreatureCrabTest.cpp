// The hero against one brackish crab on its beach (levels/creatures_crab, zone "crabbeach"),
// driven through the kit by the pad: the crab wakes from its rock, its pincher hurts him by
// the damage table's amount, its block turns his slap back on him, his slaps kill it and
// its crablets fly, land and fight on, he dies beside it and it cheers only when it was not
// busy, it rests again when he comes back, a frost doll finishes it, and the level can go
// in the middle of any of that.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "KitHeroYard.h"
#include "core/Globals.h"
#include "objects/CritterManager.h"
#include "player/TaddoWhammy.h"
#include "shared/BrackishCrab.h"

namespace {

using hero_yard::kAttack;
using hero_yard::kSpin;
// Where he stands to fight: the crab faces him 0.15 ahead, close enough for his slap
// (his radius 0.04 and the crab's 0.06) and for its pincher.
const Vector3 kSpot(4.0f, 0.0f, 3.0f);
constexpr float kApart = 0.15f;

// On a copy of the data: a level's end writes the tuning the tests change back to its settings.
class KitCreatureCrab : public hero_yard::KitHeroYardTuned {
 protected:
  std::string LevelName() const override { return "creatures_crab"; }
  std::string ZoneName() const override { return "crabbeach"; }

  void SetUp() override {
    KitHeroYardTuned::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Crab(), nullptr);
  }

  void TearDown() override {
    for (auto it = restore_.rbegin(); it != restore_.rend(); ++it) (*it)();
    KitHeroYardTuned::TearDown();
  }

  // A tuning value for this test only.
  template <class T>
  void Tune(T& field, T value) {
    const T old = field;
    restore_.push_back([&field, old] { field = old; });
    field = value;
  }

  Critter* Crab() const { return kit_.FindCritter("crab"); }
  BrackishCrabMain* CrabScript() const {
    Critter* crab = Crab();
    return crab != nullptr ? dynamic_cast<BrackishCrabMain*>(crab->GetBaseScript()) : nullptr;
  }
  int32_t CrabState() const {
    const BrackishCrabMain* script = CrabScript();
    return script != nullptr ? script->state : -100;
  }

  // He stands at the spot facing +z; the crab stands kApart ahead of him facing him, at home
  // there.
  void FaceOff() {
    Place(kSpot);
    if (HasFatalFailure()) return;
    Critter* crab = Crab();
    ASSERT_NE(crab, nullptr);
    const Vector3 at = kSpot + Vector3(0.0f, 0.0f, kApart);
    crab->SetWorldPosition(at);
    crab->SetRotation(Quaternion::FromDirection(Vector3(0.0f, 0.0f, -1.0f)));
    crab->velocity = Vector3();
    CrabScript()->home = at;
  }

  int32_t Damage(const char* type, const char* attack) const {
    return GetCritterManager()->GetDamageRecord(type, attack).damage;
  }

  std::vector<Critter*> Crablets() const {
    std::vector<Critter*> found;
    GetCritterManager()->CollectCrittersByPrefix(found, "BrackishCrabJr", 0);
    return found;
  }

  std::vector<std::function<void()>> restore_;
};

TEST_F(KitCreatureCrab, ItWakesFromItsRockAndItsPincherHurtsHimByTheTable) {
  // He arrived within its alert radius: it stands up and wanders.
  ASSERT_TRUE(kit_.StepUntil([&] { return CrabState() == BrackishCrabMain::kStateWander; }, 120));
  EXPECT_GT(CrabScript()->GetUpdateCount(), 0);

  Tune(GetGlobals().crabPctBlockFirst, 0);
  FaceOff();
  if (HasFatalFailure()) return;
  const int32_t health = hero_->health;
  bool attacked = false;
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        attacked = attacked || CrabState() == BrackishCrabMain::kStateAttack;
        return hero_->health != health;
      },
      240));
  EXPECT_TRUE(attacked);
  const int32_t claw = Damage("BrackishCrab", "claw");
  ASSERT_NE(claw, Damage("BrackishCrab", "bump"));
  EXPECT_EQ(hero_->health, health - claw);
  EXPECT_EQ(main_->state, TaddoMain::kHurt);
  // His invincibility keeps the rest of the swing from hurting him again.
  ASSERT_TRUE(kit_.Step(40));
  EXPECT_EQ(hero_->health, health - claw);
}

TEST_F(KitCreatureCrab, ItsBlockPushesHisSlapBackAndOtherwiseHisSlapsKillIt) {
  Tune(GetGlobals().crabBlockTime, 5.0f);
  FaceOff();
  if (HasFatalFailure()) return;
  BrackishCrabMain* script = CrabScript();
  script->SetState(BrackishCrabMain::kStateBlockHold);
  const int32_t health = Crab()->health;
  PressButtons(kAttack);
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->knockbackTime > 0.0f; }, 60));
  EXPECT_EQ(Crab()->health, health);
  EXPECT_EQ(script->state, BrackishCrabMain::kStateBlockHold);
  ASSERT_TRUE(kit_.StepUntil([&] { return main_->state == TaddoMain::kIdle && hero_->knockbackTime <= 0.0f; }, 240));

  // Unguarded, the slap lands with the table's damage.
  Tune(GetGlobals().crabPctBlockFirst, 0);
  FaceOff();
  if (HasFatalFailure()) return;
  script->SetState(BrackishCrabMain::kStateIdle);
  ASSERT_TRUE(kit_.Step());
  PressButtons(kAttack);
  ASSERT_TRUE(kit_.StepUntil([&] { return Crab() == nullptr || Crab()->health < health; }, 60));
  ASSERT_NE(Crab(), nullptr);
  EXPECT_EQ(Crab()->health, health - Damage("BrackishCrab", "punch1"));

  // The last point: it dies, and its crablets fly off, land and stand up.
  Crab()->health = 1;
  ASSERT_TRUE(kit_.StepUntil([&] { return main_->state == TaddoMain::kIdle; }, 240));
  FaceOff();
  if (HasFatalFailure()) return;
  // Waving its pincher about, it neither strikes nor blocks.
  script->SetState(BrackishCrabMain::kStateAmbient);
  PressButtons(kAttack);
  ASSERT_TRUE(kit_.StepUntil([&] { return Crab() == nullptr; }, 240));
  const std::vector<Critter*> crablets = Crablets();
  ASSERT_EQ(crablets.size(), static_cast<size_t>(GetGlobals().crabNumCrablets));
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        for (Critter* crablet : Crablets()) {
          const auto* jr = dynamic_cast<BrackishCrabJrMain*>(crablet->GetBaseScript());
          if (jr == nullptr || jr->flying) return false;
        }
        return true;
      },
      600));
  // Landed, the sphere of their flight rests on the ground; standing up they settle on it.
  ASSERT_TRUE(kit_.Step(30));
  for (Critter* crablet : Crablets()) {
    EXPECT_NEAR(crablet->GetWorldPosition().y, 0.0f, 0.05f);
    EXPECT_EQ(crablet->health, GetCritterManager()->GetDamageTable().GetStartHealth("BrackishCrabJr"));
  }
}

TEST_F(KitCreatureCrab, HisDeathIsItsVictoryOnlyWhenItWasNotBusyAndItRestsWhenHeIsBack) {
  struct Case {
    const char* name;
    bool byItsPincher;
  };
  for (const Case& c : {Case{"wandering", false}, Case{"attacking", true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(LoadYard());
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
    Tune(GetGlobals().crabPctBlockFirst, 0);
    FaceOff();
    if (HasFatalFailure()) return;
    hero_->health = 1;
    hero_->fields.lives = 3;
    int32_t stateAtDeath = -100;
    if (c.byItsPincher) {
      ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddodeath"; }, 240));
      stateAtDeath = CrabState();
      EXPECT_EQ(stateAtDeath, BrackishCrabMain::kStateAttack);
      ASSERT_TRUE(kit_.Step());
      EXPECT_NE(CrabState(), BrackishCrabMain::kStateVictory);
    } else {
      // He falls where he stands while it wanders away from him.
      Crab()->SetWorldPosition(kSpot + Vector3(0.0f, 0.0f, 1.0f));
      CrabScript()->SetState(BrackishCrabMain::kStateWander);
      hero_->health = 0;
      CoreServices::GetHero().StartDeath();
      ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddodeath"; }, 30));
      ASSERT_TRUE(kit_.Step());
      EXPECT_EQ(CrabState(), BrackishCrabMain::kStateVictory);
      EXPECT_EQ(CrabScript()->GetUpdateCount(), 0);
    }
    // He comes back: a cheering crab goes back to idling and moves again.
    ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddofadein"; }, 900));
    if (!c.byItsPincher) {
      EXPECT_TRUE(CrabState() == BrackishCrabMain::kStateIdle || CrabState() == BrackishCrabMain::kStateWander)
          << CrabState();
      EXPECT_GT(CrabScript()->GetUpdateCount(), 0);
    }
    EXPECT_NE(CrabState(), BrackishCrabMain::kStateVictory);
  }
}

TEST_F(KitCreatureCrab, TheFrostDollHoldsItFreezesItAndHisSpinFinishesIt) {
  FaceOff();
  if (HasFatalFailure()) return;
  hero_->SetBeadBarCount(2);
  hero_->AddPower("whammyfrostdoll", true);
  hero_->FillBeadsToNextBar();
  ASSERT_EQ(hero_->nextWhammy, "whammyfrostdoll");
  platform::GamePadState cast;
  cast.leftTrigger = 255;
  cast.rightTrigger = 255;
  kit_.Pad(0, cast);
  ASSERT_TRUE(kit_.Step());
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_EQ(TopScript(), "taddowhammymain");
  EXPECT_EQ(kit_.ScriptStack(*Crab()).back(), "waitforwhammymain");
  ASSERT_TRUE(kit_.StepUntil(
      [&] { return TopScript() == "taddomain" && kit_.ScriptStack(*Crab()).back() == "whammyresultfrozenmain"; },
      900));
  // He runs up to it and spins: it shatters.
  Critter* crab = Crab();
  ASSERT_TRUE(RunAt(
      *crab,
      [&] {
        const Vector3 d = crab->GetWorldPosition() - hero_->GetWorldPosition();
        return std::hypot(d.x, d.z) < 0.14f;
      },
      240));
  kit_.Pad(0, platform::GamePadState{});
  PressButtons(kSpin);
  ASSERT_TRUE(kit_.StepUntil([&] { return Crab() == nullptr; }, 120));
}

// The level goes in the middle of the crab's business: while it strikes, while it dies and
// while its crablets fly.
class KitCreatureCrabUnload : public KitCreatureCrab, public ::testing::WithParamInterface<int> {};

TEST_P(KitCreatureCrabUnload, ALevelLoadInTheMiddleOfItsActionEndsItCleanly) {
  Tune(GetGlobals().crabPctBlockFirst, 0);
  FaceOff();
  if (HasFatalFailure()) return;
  const int moment = GetParam();
  if (moment == 0) {
    ASSERT_TRUE(kit_.StepUntil([&] { return CrabState() == BrackishCrabMain::kStateAttack; }, 240));
  } else {
    Crab()->health = 1;
    CrabScript()->SetState(BrackishCrabMain::kStateAmbient);
    PressButtons(kAttack);
    if (moment == 1) {
      ASSERT_TRUE(kit_.StepUntil([&] { return CrabState() == BrackishCrabMain::kStateDying; }, 120));
    } else {
      ASSERT_TRUE(kit_.StepUntil([&] { return !Crablets().empty(); }, 240));
      ASSERT_TRUE(kit_.Step(3));
    }
  }
  LoadYard();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Crablets().empty());
  ASSERT_NE(Crab(), nullptr);
  // The new level's crab wakes and wanders as before.
  ASSERT_TRUE(kit_.StepUntil([&] { return CrabState() == BrackishCrabMain::kStateWander; }, 120));
}

std::string CrabMomentName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"Striking", "Dying", "CrabletsFlying"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Moments, KitCreatureCrabUnload, ::testing::Values(0, 1, 2), CrabMomentName);

}  // namespace
