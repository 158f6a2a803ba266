// The hero against the bubba gator in the creatures' test level (levels/creatures_gator,
// zone "gatorpond"), driven through the kit by the pad: he slaps it to death while its
// tail, belly and bite cost him what the damage table says, it gloats when he dies
// beside it and is itself again when he respawns, the frost doll and his spin finish it,
// and a level load in the middle of its attack, its death or its frozen pose ends
// everything cleanly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "KitHeroYard.h"
#include "core/AchievementsTestSupport.h"
#include "core/Globals.h"
#include "kit/KitScripts.h"
#include "player/TaddoWhammy.h"
#include "player/WhammyResults.h"
#include "shared/BubbaGatorMain.h"

namespace {

using GatorState = BubbaGatorMain::State;

using hero_yard::kAttack;
using hero_yard::kSpin;
// Where the gator stands, facing -z towards where he starts.
const Vector3 kGatorHome(4.0f, 0.0f, 5.0f);
// Centre to centre: within his slap's reach of the gator (its radius 0.12, his 0.04).
constexpr float kSlapDistance = 0.17f;

// What each attack costs him, as the level's damage table has it.
int32_t TableDamage(int32_t state) {
  switch (state) {
    case GatorState::kBellyAttack:
      return 2;
    default:
      return 1;  // the tail, the bite, and the bump of walking into it
  }
}

class KitCreatureGator : public hero_yard::KitHeroYard {
 protected:
  std::string LevelName() const override { return "creatures_gator"; }
  std::string ZoneName() const override { return "gatorpond"; }

  void SetUp() override {
    KitHeroYard::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Gator(), nullptr);
    ASSERT_NE(Script(), nullptr);
  }

  Critter* Gator() const { return kit_.FindCritter("pondGator"); }
  BubbaGatorMain* Script() const { return FirstScriptOf<BubbaGatorMain>(Gator()); }
  std::string TopOfGator() const {
    const Critter* gator = Gator();
    return gator != nullptr ? kit_.ScriptStack(*gator).back() : std::string("(gone)");
  }

  // The gator back at its home facing -z, and he a slap away south of it facing it.
  void FaceOff(float distance = kSlapDistance) {
    Critter* gator = Gator();
    ASSERT_NE(gator, nullptr);
    gator->SetWorldPosition(kGatorHome);
    gator->SetRotation(Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    gator->velocity = Vector3();
    Script()->home = kGatorHome;
    Place(kGatorHome - Vector3(0.0f, 0.0f, distance));
  }

  // Steps one frame, noting what each of his losses of health cost him and the gator's
  // state at the time.
  bool StepNotingHurts() {
    const int32_t before = hero_->health;
    const BubbaGatorMain* script = Script();
    const int32_t gatorState = script != nullptr ? script->state : -1;
    if (!kit_.Step()) return false;
    if (hero_->health < before) hurts_.push_back({before - hero_->health, gatorState});
    return true;
  }

  void GiveSkulls() {
    hero_->SetBeadBarCount(2);
    hero_->AddPower("whammyfrostdoll", true);
    hero_->FillBeadsToNextBar();
    ASSERT_EQ(hero_->nextWhammy, "whammyfrostdoll");
  }

  struct Hurt {
    int32_t amount;
    int32_t gatorState;
  };
  std::vector<Hurt> hurts_;
  achievements_test::ScopedRecordingAchievements achievements_;
};

TEST_F(KitCreatureGator, ItsAttacksCostHimTheTablesAmountsAndHeSlapsItToDeath) {
  Critter* gator = Gator();
  EXPECT_EQ(gator->health, 4);
  EXPECT_EQ(Script()->state, GatorState::kIdle);

  // He stands before it and lets it attack: each hurt costs what the table gives that
  // attack. (The test gives him his health back each time.)
  std::vector<int32_t> attacks;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    FaceOff(0.3f);
    if (HasFatalFailure()) return;
    hero_->health = hero_->maxHealth;
    hero_->invincibilityTime = 0.0f;
    const size_t before = hurts_.size();
    for (int frame = 0; frame < 240 && hurts_.size() == before; ++frame) ASSERT_TRUE(StepNotingHurts());
    ASSERT_GT(hurts_.size(), before) << "it did not hurt him";
    attacks.push_back(hurts_.back().gatorState);
    ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddomain" && main_->state == TaddoMain::kIdle; }, 240));
  }
  for (const Hurt& hurt : hurts_) EXPECT_EQ(hurt.amount, TableDamage(hurt.gatorState)) << hurt.gatorState;
  // Its tail, its belly or its bite did it, and more than one kind over the rounds.
  for (int32_t state : attacks) {
    EXPECT_TRUE(state == GatorState::kTailAttack || state == GatorState::kBellyAttack || state == GatorState::kBite) << state;
  }
  std::sort(attacks.begin(), attacks.end());
  EXPECT_GT(std::unique(attacks.begin(), attacks.end()) - attacks.begin(), 1);

  // Now he slaps it, round after round, as soon as it starts its block or an attack's
  // wind-up, until it dies: a slap into the block pushes him back and takes nothing, one
  // into a wind-up takes a point.
  int blocked = 0;
  int landed = 0;
  int rounds = 0;
  for (; rounds < 40 && Gator() != nullptr; ++rounds) {
    SCOPED_TRACE(rounds);
    FaceOff();
    if (HasFatalFailure()) return;
    hero_->health = hero_->maxHealth;
    hero_->invincibilityTime = 0.0f;
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          const int32_t s = Script()->state;
          const bool ready = main_->state == TaddoMain::kIdle;
          return ready && (s == GatorState::kBlockStart || s == GatorState::kTailWindUp || s == GatorState::kBellyWindUp);
        },
        600));
    // Its knockback may have carried it off: he steps back within a slap of it.
    hero_->SetWorldPosition(Gator()->GetWorldPosition() - Vector3(0.0f, 0.0f, kSlapDistance));
    const bool blocking = Script()->state == GatorState::kBlockStart;
    const int32_t health = Gator()->health;
    PressButtons(kAttack);
    ASSERT_TRUE(kit_.StepUntil(
        [&] { return Gator() == nullptr || Gator()->health < health || hero_->knockbackTime > 0.0f; }, 40));
    if (blocking) {
      EXPECT_GT(hero_->knockbackTime, 0.0f);
      EXPECT_EQ(Gator()->health, health);
      ++blocked;
    } else {
      EXPECT_TRUE(Gator() == nullptr || Gator()->health == health - 1);
      ++landed;
    }
    // A lethal slap: it plays out its death and is gone.
    if (Gator() != nullptr && Script()->state == GatorState::kDying) {
      ASSERT_TRUE(kit_.StepUntil([&] { return Gator() == nullptr; }, 240));
    }
    kit_.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit_.StepUntil([&] { return main_->state == TaddoMain::kIdle && TopScript() == "taddomain"; }, 240));
  }
  EXPECT_GT(blocked, 0);
  EXPECT_EQ(landed, 4);
  // Slapped to death: it is gone, and counts as killed without a whammy, once.
  EXPECT_EQ(Gator(), nullptr) << "after " << rounds << " rounds";
  EXPECT_EQ(achievements_->AmountsOf(BubbaGatorMain::kEventKilledWithoutWhammy), std::vector<int32_t>{1});
}

TEST_F(KitCreatureGator, ItsAttackKillsHimWithoutAVictoryButABumpFromBehindGetsOne) {
  // In front of it, on his last point: its attack takes it, and an attacking gator does
  // not gloat.
  FaceOff(0.3f);
  hero_->health = 1;
  ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddodeath"; }, 600));
  const int32_t when = Script()->state;
  EXPECT_TRUE(when == GatorState::kTailAttack || when == GatorState::kBellyAttack || when == GatorState::kBite) << when;
  ASSERT_TRUE(kit_.Step(2));
  EXPECT_NE(Script()->state, GatorState::kVictory);

  // He respawns; the gator, never in its victory, fights on.
  ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddomain" && hero_->controlEnabled; }, 900));
  EXPECT_GT(Script()->GetUpdateCount(), 0);

  // He runs into its back on his last point: the bump kills him and it gloats.
  kit_.LogMessages(true);
  Critter* gator = Gator();
  gator->SetWorldPosition(kGatorHome);
  gator->SetRotation(Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
  Script()->home = kGatorHome;
  Place(kGatorHome + Vector3(0.0f, 0.0f, 0.5f));
  hero_->health = 1;
  hero_->invincibilityTime = 0.0f;
  ASSERT_TRUE(RunAt(*gator, [&] { return TopScript() == "taddodeath"; }, 240));
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit_.Step(2));
  EXPECT_EQ(Script()->state, GatorState::kVictory);
  EXPECT_EQ(Script()->GetUpdateCount(), 0);
  // It faces him.
  const Vector3 toHero = hero_->GetWorldPosition() - gator->GetWorldPosition();
  const Vector3 facing = gator->GetForwardVector();
  EXPECT_GT((facing.x * toHero.x + facing.z * toHero.z) / std::hypot(toHero.x, toHero.z), 0.99f);

  // His respawn (message 2) sets it back to idling, sensing again.
  ASSERT_TRUE(kit_.StepUntil([&] { return Script()->state != GatorState::kVictory; }, 900));
  const auto& messages = kit_.Messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const KitMessage& m) {
    return m.receiver == "pondgator" && m.number == BubbaGatorMain::kMessageRespawned && !m.timed;
  }));
  EXPECT_EQ(Script()->state, GatorState::kIdle);
  EXPECT_GT(Script()->GetUpdateCount(), 0);
}

TEST_F(KitCreatureGator, TheFrostDollFreezesItAndHisSpinShattersItWithoutTheGatorsOwnKill) {
  GiveSkulls();
  if (HasFatalFailure()) return;
  FaceOff(0.12f + 0.04f + 0.06f);
  if (HasFatalFailure()) return;
  PressWhammy();
  ASSERT_EQ(TopScript(), "taddowhammymain");
  EXPECT_EQ(TopOfGator(), "waitforwhammymain");
  ASSERT_TRUE(kit_.StepUntil(
      [&] { return TopScript() == "taddomain" && TopOfGator() == "whammyresultfrozenmain"; }, 900));

  // He runs up to it and spins: it shatters.
  Critter* gator = Gator();
  ASSERT_TRUE(RunAt(
      *gator,
      [&] {
        const Vector3 d = gator->GetWorldPosition() - hero_->GetWorldPosition();
        return std::hypot(d.x, d.z) < kSlapDistance;
      },
      240));
  kit_.Pad(0, platform::GamePadState{});
  PressButtons(kSpin);
  ASSERT_TRUE(kit_.StepUntil([&] { return Gator() == nullptr; }, 120));
  EXPECT_EQ(achievements_->AmountsOf(WhammyResultScript::kEventWhammyKill), std::vector<int32_t>{1});
  EXPECT_TRUE(achievements_->AmountsOf(BubbaGatorMain::kEventKilledWithoutWhammy).empty());
}

// The level goes while the gator attacks, while it dies, and while it stands frozen.
class KitCreatureGatorUnload : public KitCreatureGator, public ::testing::WithParamInterface<int> {};

TEST_P(KitCreatureGatorUnload, ALevelLoadInTheMiddleOfItsActionEndsItCleanly) {
  const int moment = GetParam();
  if (moment == 2) {
    GiveSkulls();
    if (HasFatalFailure()) return;
  }
  FaceOff(moment == 0 ? 0.3f : kSlapDistance);
  if (HasFatalFailure()) return;
  switch (moment) {
    case 0:
      ASSERT_TRUE(kit_.StepUntil(
          [&] {
            const int32_t s = Script()->state;
            return s == GatorState::kTailAttack || s == GatorState::kBellyAttack || s == GatorState::kBite;
          },
          600));
      break;
    case 1:
      Gator()->health = 1;
      for (int i = 0; i < 10 && Script()->state != GatorState::kDying; ++i) {
        PressButtons(kAttack);
        ASSERT_TRUE(kit_.StepUntil([&] { return Script()->state == GatorState::kDying || main_->state == TaddoMain::kIdle; },
                                   120));
      }
      ASSERT_EQ(Script()->state, GatorState::kDying);
      break;
    default:
      PressWhammy();
      ASSERT_TRUE(kit_.StepUntil([&] { return TopOfGator() == "whammyresultfrozenmain"; }, 900));
      break;
  }

  LoadYard();
  if (HasFatalFailure()) return;
  ASSERT_NE(Script(), nullptr);
  EXPECT_EQ(TopOfGator(), "bubbagatormain");
  EXPECT_EQ(Gator()->health, 4);
  // The new level runs on and the gator senses him again.
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  FaceOff(0.3f);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit_.StepUntil([&] { return Script()->state != GatorState::kIdle; }, 300));
}

std::string GatorMomentName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"Attacking", "Dying", "Frozen"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Moments, KitCreatureGatorUnload, ::testing::Values(0, 1, 2), GatorMomentName);

}  // namespace
