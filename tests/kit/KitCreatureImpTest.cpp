// The hero against one imp in its yard (levels/creatures_crab, zone "impyard"), driven
// through the kit by the pad: its slash and its head-butt hurt him by the damage table's
// amounts (the head-butt as a headslam), its block turns his slap back and it attacks
// after, his slaps kill it, he dies beside it and it dances only when it was not busy, it
// idles again when he comes back, a frost doll finishes it, and the level can go in the
// middle of any of that.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "KitHeroYard.h"
#include "core/Globals.h"
#include "objects/CritterManager.h"
#include "player/TaddoWhammy.h"
#include "shared/Imp.h"

namespace {

using hero_yard::kAttack;
using hero_yard::kSpin;
// Where he stands to fight: the imp faces him 0.12 ahead, close enough for his slap (his
// radius 0.04 and the imp's 0.05) and for its attacks.
const Vector3 kImpSpot(4.0f, 0.0f, 3.0f);
constexpr float kImpApart = 0.12f;

// On a copy of the data: a level's end writes the tuning the tests change back to its settings.
class KitCreatureImp : public hero_yard::KitHeroYardTuned {
 protected:
  std::string LevelName() const override { return "creatures_crab"; }
  std::string ZoneName() const override { return "impyard"; }

  void SetUp() override {
    KitHeroYardTuned::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Imp(), nullptr);
  }

  void TearDown() override {
    for (auto it = restore_.rbegin(); it != restore_.rend(); ++it) (*it)();
    KitHeroYardTuned::TearDown();
  }

  template <class T>
  void Tune(T& field, T value) {
    const T old = field;
    restore_.push_back([&field, old] { field = old; });
    field = value;
  }

  Critter* Imp() const { return kit_.FindCritter("imp"); }
  ImpMain* ImpScript() const {
    Critter* imp = Imp();
    return imp != nullptr ? dynamic_cast<ImpMain*>(imp->GetBaseScript()) : nullptr;
  }
  int32_t ImpState() const {
    const ImpMain* script = ImpScript();
    return script != nullptr ? script->state : -100;
  }

  // He stands at the spot facing +z; the imp stands kImpApart ahead of him facing him, at home
  // there.
  void FaceOff() {
    Place(kImpSpot);
    if (HasFatalFailure()) return;
    Critter* imp = Imp();
    ASSERT_NE(imp, nullptr);
    const Vector3 at = kImpSpot + Vector3(0.0f, 0.0f, kImpApart);
    imp->SetWorldPosition(at);
    imp->SetRotation(Quaternion::FromDirection(Vector3(0.0f, 0.0f, -1.0f)));
    imp->velocity = Vector3();
    ImpScript()->home = at;
  }

  int32_t Damage(const char* attack) const { return GetCritterManager()->GetDamageRecord("imp", attack).damage; }

  std::vector<std::function<void()>> restore_;
};

TEST_F(KitCreatureImp, ItsSlashAndItsHeadButtHurtHimByTheTable) {
  struct Case {
    const char* name;
    int32_t slashChance;
    const char* kind;
  };
  ASSERT_NE(Damage("slash"), Damage("headslam"));
  ASSERT_NE(Damage("bump"), Damage("headslam"));
  for (const Case& c : {Case{"slash", 100, "slash"}, Case{"head-butt", 0, "headslam"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(LoadYard());
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
    Tune(GetGlobals().impPctBlockFirst, 0);
    Tune(GetGlobals().impChanceAttackSlash, c.slashChance);
    FaceOff();
    if (HasFatalFailure()) return;
    const int32_t health = hero_->health;
    bool attacked = false;
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          attacked = attacked || ImpState() == ImpMain::kStateAttack;
          return hero_->health != health;
        },
        240));
    EXPECT_TRUE(attacked);
    EXPECT_EQ(ImpScript()->slash, c.slashChance == 100);
    EXPECT_EQ(hero_->health, health - Damage(c.kind));
    EXPECT_EQ(main_->state, TaddoMain::kHurt);
  }
}

TEST_F(KitCreatureImp, ItsBlockPushesHisSlapBackThenItAttacksAndHisSlapsKillIt) {
  Tune(GetGlobals().impBlockTime, 1.0f);
  FaceOff();
  if (HasFatalFailure()) return;
  ImpMain* script = ImpScript();
  script->SetState(ImpMain::kStateBlockHold);
  const int32_t health = Imp()->health;
  PressButtons(kAttack);
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->knockbackTime > 0.0f; }, 60));
  EXPECT_EQ(Imp()->health, health);
  EXPECT_EQ(script->state, ImpMain::kStateBlockHold);
  // Out of its block it always attacks.
  ASSERT_TRUE(kit_.StepUntil([&] { return script->state != ImpMain::kStateBlockHold; }, 120));
  EXPECT_EQ(script->state, ImpMain::kStateBlockEnd);
  ASSERT_TRUE(kit_.StepUntil([&] { return script->state != ImpMain::kStateBlockEnd; }, 120));
  EXPECT_EQ(script->state, ImpMain::kStateAttack);
  ASSERT_TRUE(kit_.StepUntil([&] { return main_->state == TaddoMain::kIdle && hero_->knockbackTime <= 0.0f; }, 240));

  // With no reach it neither blocks nor strikes: his slap lands, and the last point kills it.
  Tune(GetGlobals().impAttackRange, 0.0f);
  Tune(GetGlobals().impChaseRange, 0.0f);
  Imp()->health = 1;
  FaceOff();
  if (HasFatalFailure()) return;
  script->SetState(ImpMain::kStateGrowl);
  PressButtons(kAttack);
  ASSERT_TRUE(kit_.StepUntil([&] { return Imp() == nullptr; }, 240));
}

TEST_F(KitCreatureImp, HisDeathIsItsVictoryOnlyWhenItWasNotBusyAndItIdlesWhenHeIsBack) {
  struct Case {
    const char* name;
    bool byItsAttack;
  };
  for (const Case& c : {Case{"hopping", false}, Case{"attacking", true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(LoadYard());
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
    Tune(GetGlobals().impPctBlockFirst, 0);
    FaceOff();
    if (HasFatalFailure()) return;
    hero_->health = 1;
    hero_->fields.lives = 3;
    if (c.byItsAttack) {
      ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddodeath"; }, 240));
      EXPECT_EQ(ImpState(), ImpMain::kStateAttack);
      ASSERT_TRUE(kit_.Step());
      EXPECT_NE(ImpState(), ImpMain::kStateVictory);
    } else {
      Imp()->SetWorldPosition(kImpSpot + Vector3(0.0f, 0.0f, 1.0f));
      ImpScript()->home = kImpSpot + Vector3(0.0f, 0.0f, 1.0f);
      ImpScript()->SetState(ImpMain::kStateHop);
      hero_->health = 0;
      CoreServices::GetHero().StartDeath();
      ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddodeath"; }, 30));
      ASSERT_TRUE(kit_.Step());
      EXPECT_EQ(ImpState(), ImpMain::kStateVictory);
      EXPECT_EQ(ImpScript()->GetUpdateCount(), 0);
    }
    ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddofadein"; }, 900));
    if (!c.byItsAttack) {
      EXPECT_TRUE(ImpState() == ImpMain::kStateIdle || ImpState() == ImpMain::kStateHop) << ImpState();
      EXPECT_GT(ImpScript()->GetUpdateCount(), 0);
    }
    EXPECT_NE(ImpState(), ImpMain::kStateVictory);
  }
}

TEST_F(KitCreatureImp, TheFrostDollHoldsItFreezesItAndHisSpinFinishesIt) {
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
  EXPECT_EQ(kit_.ScriptStack(*Imp()).back(), "waitforwhammymain");
  ASSERT_TRUE(kit_.StepUntil(
      [&] { return TopScript() == "taddomain" && kit_.ScriptStack(*Imp()).back() == "whammyresultfrozenmain"; },
      900));
  Critter* imp = Imp();
  ASSERT_TRUE(RunAt(
      *imp,
      [&] {
        const Vector3 d = imp->GetWorldPosition() - hero_->GetWorldPosition();
        return std::hypot(d.x, d.z) < 0.14f;
      },
      240));
  kit_.Pad(0, platform::GamePadState{});
  PressButtons(kSpin);
  ASSERT_TRUE(kit_.StepUntil([&] { return Imp() == nullptr; }, 120));
}

// The level goes while the imp strikes and while it dies.
class KitCreatureImpUnload : public KitCreatureImp, public ::testing::WithParamInterface<int> {};

TEST_P(KitCreatureImpUnload, ALevelLoadInTheMiddleOfItsActionEndsItCleanly) {
  Tune(GetGlobals().impPctBlockFirst, 0);
  FaceOff();
  if (HasFatalFailure()) return;
  if (GetParam() == 0) {
    ASSERT_TRUE(kit_.StepUntil([&] { return ImpState() == ImpMain::kStateAttack; }, 240));
  } else {
    Tune(GetGlobals().impAttackRange, 0.0f);
    Tune(GetGlobals().impChaseRange, 0.0f);
    Imp()->health = 1;
    ImpScript()->SetState(ImpMain::kStateGrowl);
    PressButtons(kAttack);
    ASSERT_TRUE(kit_.StepUntil([&] { return ImpState() == ImpMain::kStateDying; }, 120));
  }
  LoadYard();
  if (HasFatalFailure()) return;
  ASSERT_NE(Imp(), nullptr);
  EXPECT_EQ(ImpState(), ImpMain::kStateIdle);
  ASSERT_TRUE(kit_.Step(30));
}

std::string ImpMomentName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"Striking", "Dying"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Moments, KitCreatureImpUnload, ::testing::Values(0, 1), ImpMomentName);

}  // namespace
