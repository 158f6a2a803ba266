// The hero against the killer dillo in the creatures' test level (levels/creatures_gator,
// zone "dillopit"), driven through the kit by the pad: its bite and its explosion cost
// him what the damage table says, a roll into the wall blows it up without touching him,
// he slaps it to death, it gloats when he dies beside it and is itself again when he
// respawns, the frost doll and his spin finish it, and a level load in the middle of its
// roll or its frozen pose ends everything cleanly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "KitHeroYard.h"
#include "core/AchievementsTestSupport.h"
#include "kit/KitScripts.h"
#include "objects/GameCam.h"
#include "player/WhammyResults.h"
#include "shared/KillerDilloMain.h"

namespace {

using DilloState = KillerDilloMain::State;

using hero_yard::kAttack;
using hero_yard::kSpin;
// Where the dillo stands, facing -z towards where he starts.
const Vector3 kDilloHome(4.0f, 0.0f, 5.0f);
// Centre to centre: within his slap's reach of the dillo (its radius 0.08, his 0.04).
constexpr float kDilloSlapDistance = 0.13f;

class KitCreatureDillo : public hero_yard::KitHeroYard {
 protected:
  std::string LevelName() const override { return "creatures_gator"; }
  std::string ZoneName() const override { return "dillopit"; }

  void SetUp() override {
    KitHeroYard::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Dillo(), nullptr);
    ASSERT_NE(Script(), nullptr);
  }

  Critter* Dillo() const { return kit_.FindCritter("pitDillo"); }
  KillerDilloMain* Script() const { return FirstScriptOf<KillerDilloMain>(Dillo()); }
  int32_t DilloState() const {
    const KillerDilloMain* script = Script();
    return script != nullptr ? script->state : -100;
  }
  std::string TopOfDillo() const {
    const Critter* dillo = Dillo();
    return dillo != nullptr ? kit_.ScriptStack(*dillo).back() : std::string("(gone)");
  }

  // The dillo at `at` facing the direction, its home there, and he `distance` ahead of it
  // facing it: he faces +z, so it faces -z unless told otherwise.
  void FaceOff(float distance, const Vector3& at = kDilloHome) {
    Critter* dillo = Dillo();
    ASSERT_NE(dillo, nullptr);
    dillo->SetWorldPosition(at);
    dillo->SetRotation(Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    dillo->velocity = Vector3();
    Script()->home = at;
    Place(at - Vector3(0.0f, 0.0f, distance));
    if (HasFatalFailure()) return;
    hero_->health = hero_->maxHealth;
    hero_->invincibilityTime = 0.0f;
  }

  void GiveSkulls() {
    hero_->SetBeadBarCount(2);
    hero_->AddPower("whammyfrostdoll", true);
    hero_->FillBeadsToNextBar();
    ASSERT_EQ(hero_->nextWhammy, "whammyfrostdoll");
  }
  GameCam* HeroCamera() const { return kit_.FindCamera("TADDOCAM"); }

  achievements_test::ScopedRecordingAchievements achievements_;
};

TEST_F(KitCreatureDillo, ItKeepsItsOwnRadiiWhateverItsLevelDataSaysAndSavesNothing) {
  // Its zone entry gives it "PatrolRadius = 7" and "Leash = 9".
  EXPECT_FLOAT_EQ(Script()->patrolRadius, 1.0f);
  EXPECT_FLOAT_EQ(Script()->leashRadius, 3.0f);
  EXPECT_EQ(kit_.SavedVariables(*Dillo()), "");
}

TEST_F(KitCreatureDillo, CloseInFrontItBitesHimForTheTablesAmount) {
  EXPECT_EQ(Dillo()->health, 2);
  // The level's load set it wandering.
  EXPECT_EQ(DilloState(), DilloState::kWander);
  FaceOff(0.3f);
  if (HasFatalFailure()) return;
  std::vector<int32_t> states;
  const int32_t health = hero_->health;
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        if (states.empty() || states.back() != DilloState()) states.push_back(DilloState());
        return hero_->health < health;
      },
      300));
  EXPECT_EQ(hero_->health, health - 1);
  EXPECT_NE(std::find(states.begin(), states.end(), DilloState::kBiteWindUpStraight), states.end());
  EXPECT_EQ(states.back(), DilloState::kBiteStraight);
}

TEST_F(KitCreatureDillo, ItRollsAtHimFromAfarAndItsExplosionHurtsHimAndShakesHisCamera) {
  FaceOff(0.7f);
  if (HasFatalFailure()) return;
  const int32_t health = hero_->health;
  ASSERT_TRUE(kit_.StepUntil([&] { return DilloState() == DilloState::kRolling; }, 120));
  ASSERT_TRUE(kit_.StepUntil([&] { return Dillo() == nullptr; }, 240));
  EXPECT_EQ(hero_->health, health - 2);
  GameCam* camera = HeroCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->shakeMagnitude, 1.5f);
  // It took itself off without the monster's death: no kill was counted.
  EXPECT_TRUE(achievements_->AmountsOf(MonsterMain::kEventMonsterKilled).empty());
}

TEST_F(KitCreatureDillo, ARollIntoTheWallBlowsItUpWithoutHurtingHimFarAway) {
  // It faces the west wall from 1 away, he stands between them; once it rolls he is gone.
  Critter* dillo = Dillo();
  Place(Vector3(0.3f, 0.0f, 4.0f));
  if (HasFatalFailure()) return;
  dillo->SetWorldPosition(Vector3(1.0f, 0.0f, 4.0f));
  dillo->SetRotation(Quaternion(0.0f, -0.7071068f, 0.0f, 0.7071068f));
  Script()->home = dillo->GetWorldPosition();
  Script()->SetState(DilloState::kIdle);
  ASSERT_TRUE(kit_.StepUntil([&] { return DilloState() == DilloState::kRollStart; }, 60));
  hero_->SetWorldPosition(Vector3(6.0f, 0.0f, 6.0f));
  const int32_t health = hero_->health;
  ASSERT_TRUE(kit_.StepUntil([&] { return DilloState() == DilloState::kRolling; }, 120));
  ASSERT_TRUE(kit_.StepUntil([&] { return Dillo() == nullptr; }, 120));
  EXPECT_EQ(hero_->health, health);
  EXPECT_FLOAT_EQ(HeroCamera()->shakeMagnitude, 0.0f);
}

TEST_F(KitCreatureDillo, HeSlapsItToDeath) {
  for (int round = 0; round < 10 && Dillo() != nullptr && DilloState() != DilloState::kDying; ++round) {
    SCOPED_TRACE(round);
    FaceOff(kDilloSlapDistance);
    if (HasFatalFailure()) return;
    const int32_t health = Dillo()->health;
    PressButtons(kAttack);
    ASSERT_TRUE(kit_.StepUntil([&] { return Dillo() == nullptr || Dillo()->health < health; }, 40));
    EXPECT_TRUE(Dillo() == nullptr || Dillo()->health == health - 1);
    kit_.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit_.StepUntil([&] { return main_->state == TaddoMain::kIdle && TopScript() == "taddomain"; }, 240));
  }
  ASSERT_TRUE(kit_.StepUntil([&] { return Dillo() == nullptr; }, 240));
  EXPECT_EQ(achievements_->AmountsOf(MonsterMain::kEventMonsterKilled), std::vector<int32_t>{1});
}

TEST_F(KitCreatureDillo, ItGloatsWhenHeDiesBesideItOutsideItsBiteAndHisRespawnResetsIt) {
  // Its bite takes his last point: no victory during the bite.
  FaceOff(0.3f);
  if (HasFatalFailure()) return;
  hero_->health = 1;
  ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddodeath"; }, 300));
  EXPECT_EQ(DilloState(), DilloState::kBiteStraight);
  ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddomain" && hero_->controlEnabled; }, 900));

  // He runs into its back on his last point: the bump kills him and it gloats.
  kit_.LogMessages(true);
  Critter* dillo = Dillo();
  dillo->SetWorldPosition(kDilloHome);
  dillo->SetRotation(Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
  Script()->home = kDilloHome;
  Place(kDilloHome + Vector3(0.0f, 0.0f, 0.25f));
  if (HasFatalFailure()) return;
  hero_->health = 1;
  hero_->invincibilityTime = 0.0f;
  ASSERT_TRUE(RunAt(*dillo, [&] { return TopScript() == "taddodeath"; }, 240));
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit_.Step(2));
  EXPECT_EQ(DilloState(), DilloState::kVictory);
  EXPECT_EQ(Script()->GetUpdateCount(), 0);

  ASSERT_TRUE(kit_.StepUntil([&] { return DilloState() != DilloState::kVictory; }, 900));
  const auto& messages = kit_.Messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const KitMessage& m) {
    return m.receiver == "pitdillo" && m.number == KillerDilloMain::kMessageRespawned && !m.timed;
  }));
  EXPECT_EQ(DilloState(), DilloState::kIdle);
  EXPECT_GT(Script()->GetUpdateCount(), 0);
}

TEST_F(KitCreatureDillo, TheFrostDollFreezesItAndHisSpinShattersIt) {
  GiveSkulls();
  if (HasFatalFailure()) return;
  FaceOff(0.2f);
  if (HasFatalFailure()) return;
  PressWhammy();
  ASSERT_EQ(TopScript(), "taddowhammymain");
  ASSERT_TRUE(kit_.StepUntil(
      [&] { return TopScript() == "taddomain" && TopOfDillo() == "whammyresultfrozenmain"; }, 900));
  Critter* dillo = Dillo();
  ASSERT_TRUE(RunAt(
      *dillo,
      [&] {
        const Vector3 d = dillo->GetWorldPosition() - hero_->GetWorldPosition();
        return std::hypot(d.x, d.z) < kDilloSlapDistance;
      },
      240));
  kit_.Pad(0, platform::GamePadState{});
  PressButtons(kSpin);
  ASSERT_TRUE(kit_.StepUntil([&] { return Dillo() == nullptr; }, 120));
  EXPECT_EQ(achievements_->AmountsOf(WhammyResultScript::kEventWhammyKill), std::vector<int32_t>{1});
}

// The level goes while the dillo rolls with its cue playing, and while it stands frozen.
class KitCreatureDilloUnload : public KitCreatureDillo, public ::testing::WithParamInterface<int> {};

TEST_P(KitCreatureDilloUnload, ALevelLoadInTheMiddleOfItsActionEndsItCleanly) {
  const bool frozen = GetParam() == 1;
  if (frozen) {
    GiveSkulls();
    if (HasFatalFailure()) return;
  }
  FaceOff(frozen ? 0.2f : 0.7f);
  if (HasFatalFailure()) return;
  if (frozen) {
    PressWhammy();
    ASSERT_TRUE(kit_.StepUntil([&] { return TopOfDillo() == "whammyresultfrozenmain"; }, 900));
  } else {
    ASSERT_TRUE(kit_.StepUntil([&] { return DilloState() == DilloState::kRolling; }, 120));
    ASSERT_NE(Script()->loopSound, nullptr);
  }

  LoadYard();
  if (HasFatalFailure()) return;
  ASSERT_NE(Script(), nullptr);
  EXPECT_EQ(TopOfDillo(), "killerdillomain");
  EXPECT_EQ(DilloState(), DilloState::kWander);
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  FaceOff(0.3f);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit_.StepUntil([&] { return DilloState() == DilloState::kBiteStraight; }, 300));
}

std::string DilloMomentName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"Rolling", "Frozen"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Moments, KitCreatureDilloUnload, ::testing::Values(0, 1), DilloMomentName);

}  // namespace
