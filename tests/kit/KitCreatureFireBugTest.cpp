// The hero against a fire bug in its cave (levels/creatures_bugs, zone "bugcave"), driven
// through the kit by the pad: its shots burn him by the damage table's amount, his slaps
// hurt it, he dies beside it and it gloats until he respawns, a frost doll whammy and a spin
// finish it, and a level load in the middle of its attack ends the bug and its shot cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "KitHeroYard.h"
#include "core/Globals.h"
#include "shared/FireBugMain.h"

namespace {

using hero_yard::kAttack;
using hero_yard::kSpin;
const Vector3 kBugHome(4.0f, 0.04f, 5.0f);

class KitCreatureFireBug : public hero_yard::KitHeroYard {
 protected:
  std::string LevelName() const override { return "creatures_bugs"; }
  std::string ZoneName() const override { return "bugcave"; }

  void SetUp() override {
    KitHeroYard::SetUp();
    if (HasFatalFailure()) return;
    FindBug();
  }

  void FindBug() {
    bug_ = kit_.FindCritter("fireBug");
    ASSERT_NE(bug_, nullptr);
    main_bug_ = dynamic_cast<FireBugMain*>(bug_->GetScriptStack().front());
    ASSERT_NE(main_bug_, nullptr);
  }

  // He stands `distance` south of the bug's home, facing it; the bug, held still while he
  // settles, hovers there.
  void FaceTheBug(float distance) {
    main_bug_->SetState(FireBugMain::kStateStopped);
    Place(Vector3(kBugHome.x, 0.0f, kBugHome.z - distance));
    if (HasFatalFailure()) return;
    bug_->SetWorldPosition(kBugHome);
    main_bug_->home = kBugHome;
    main_bug_->EnableUpdate();
    main_bug_->SetState(FireBugMain::kStateHover);
  }

  std::string TopOfBug() const { return kit_.ScriptStack(*bug_).back(); }

  // The bug's looping cues now playing, by name (the voices carry their files' paths).
  std::vector<std::string> LoopsPlaying() const {
    std::vector<std::string> loops;
    for (const KitSound& sound : kit_.PlayingSounds()) {
      std::string name = sound.name.substr(sound.name.find_last_of('/') + 1);
      name = name.substr(0, name.find('.'));
      if (sound.looping && name.rfind("fbug", 0) == 0) loops.push_back(name);
    }
    return loops;
  }

  Critter* bug_ = nullptr;
  FireBugMain* main_bug_ = nullptr;
};

TEST_F(KitCreatureFireBug, ItsShotBurnsHimByTheTableAndHisSlapHurtsIt) {
  const int32_t startHealth = bug_->health;
  EXPECT_EQ(startHealth, 2);  // the table's start health
  FaceTheBug(0.45f);
  const int32_t health = hero_->health;
  std::set<int32_t> states;
  // It sees him, closes in, winds up and spits: the shot burns him for the table's point.
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        states.insert(main_bug_->state);
        return hero_->health < health;
      },
      600));
  EXPECT_EQ(hero_->health, health - 1);
  EXPECT_TRUE(states.count(FireBugMain::kStateWindUp));
  EXPECT_NEAR(bug_->GetWorldPosition().y, kBugHome.y, 1e-6f);

  // His slap lands on the bug in front of him: the table's point.
  ASSERT_TRUE(kit_.StepUntil([&] { return main_->state == TaddoMain::kIdle; }, 600));
  FaceTheBug(0.1f);
  PressButtons(kAttack);
  ASSERT_TRUE(kit_.StepUntil([&] { return bug_->health < startHealth; }, 60));
  EXPECT_EQ(bug_->health, startHealth - 1);
  ASSERT_TRUE(kit_.StepUntil([&] { return main_bug_->state == FireBugMain::kStateDamage; }, 30));
}

TEST_F(KitCreatureFireBug, HeDiesBesideItAndItGloatsUntilHeRespawns) {
  FaceTheBug(0.45f);
  hero_->health = 1;
  ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddodeath"; }, 900));
  ASSERT_TRUE(kit_.StepUntil([&] { return main_bug_->state == FireBugMain::kStateVictory; }, 120));
  EXPECT_EQ(main_bug_->GetUpdateCount(), 0);
  // Back at the start a life less: the bug hovers and hunts again.
  ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddofadein"; }, 900));
  EXPECT_NE(main_bug_->state, FireBugMain::kStateVictory);
  EXPECT_GT(main_bug_->GetUpdateCount(), 0);
  EXPECT_EQ(bug_->GetWorldPosition().y, kBugHome.y);
}

TEST_F(KitCreatureFireBug, AFrostDollWhammyHoldsItAndASpinFinishesIt) {
  hero_->SetBeadBarCount(2);
  hero_->AddPower("whammyfrostdoll", true);
  hero_->FillBeadsToNextBar();
  ASSERT_EQ(hero_->nextWhammy, "whammyfrostdoll");
  FaceTheBug(0.3f);
  platform::GamePadState whammy;
  whammy.leftTrigger = 255;
  whammy.rightTrigger = 255;
  Press(whammy);
  ASSERT_EQ(TopScript(), "taddowhammymain");
  EXPECT_EQ(TopOfBug(), "waitforwhammymain");
  ASSERT_TRUE(kit_.StepUntil(
      [&] { return TopScript() == "taddomain" && TopOfBug() == "whammyresultfrozenmain"; }, 900));
  // Frozen where the skull's blow left it: he runs up to it and spins.
  ASSERT_TRUE(RunAt(
      *bug_,
      [&] {
        const Vector3 d = bug_->GetWorldPosition() - hero_->GetWorldPosition();
        return std::hypot(d.x, d.z) < 0.12f;
      },
      240));
  kit_.Pad(0, platform::GamePadState{});
  PressButtons(kSpin);
  ASSERT_TRUE(kit_.StepUntil([&] { return kit_.FindCritter("fireBug") == nullptr; }, 120));
}

// The level goes while the bug winds up, while its shot flies, and while it reels.
class KitCreatureFireBugUnload : public KitCreatureFireBug, public ::testing::WithParamInterface<int> {};

TEST_P(KitCreatureFireBugUnload, ALevelLoadInTheMiddleOfItsAttackEndsItCleanly) {
  FaceTheBug(0.45f);
  const int moment = GetParam();
  if (moment == 0) {
    ASSERT_TRUE(kit_.StepUntil([&] { return main_bug_->state == FireBugMain::kStateWindUp; }, 600));
  } else if (moment == 1) {
    ASSERT_TRUE(kit_.StepUntil([&] { return kit_.FindCritter("fireBugFire") != nullptr; }, 600));
  } else {
    // His slap sends it reeling.
    FaceTheBug(0.1f);
    PressButtons(kAttack);
    ASSERT_TRUE(kit_.StepUntil([&] { return main_bug_->state == FireBugMain::kStateDamage; }, 60));
  }
  LoadYard();
  if (HasFatalFailure()) return;
  FindBug();
  if (HasFatalFailure()) return;
  EXPECT_EQ(kit_.FindCritter("fireBugFire"), nullptr);
  EXPECT_EQ(main_bug_->state, FireBugMain::kStateHover);
  // One looping cue, the new bug's hover.
  ASSERT_TRUE(kit_.Step());
  EXPECT_EQ(LoopsPlaying(), (std::vector<std::string>{"fbugidle"}));
  // The new cave runs on and its bug hunts him again.
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  FaceTheBug(0.45f);
  const int32_t health = hero_->health;
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->health < health; }, 600));
}

std::string FireBugMomentName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"WindUp", "ShotFlying", "Reeling"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Moments, KitCreatureFireBugUnload, ::testing::Values(0, 1, 2), FireBugMomentName);

}  // namespace
