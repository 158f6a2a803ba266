// The boss: her first attack after the start delay and the pattern's timing, the ring's
// reach, the holes on her first two hits and the end on the third (or the first with the
// cheat), and a hero's death that clears the rocks but keeps her stage.

#include <gtest/gtest.h>

#include "levels/cryptcity/ratrace/MrsGMain.h"
#include "RatRaceTestSupport.h"

namespace {

using ratrace_test::Listener;

class MrsGTest : public ratrace_test::RatRaceFixture {
 protected:
  void SetUp() override {
    RatRaceFixture::SetUp();
    AddClips({{"mrsg_idle", 0.5f}, {"mrsg_stomp", 0.5f}, {"mrsg_damage01", 0.5f}, {"mrsg_scream", 0.5f}});
    rat = Make<Listener>("rodeorat", Vector3(20.0f, 0.0f, 0.0f));
    boss = Make<MrsGMain>("mrsg");
  }
  // The boss's hit, as the rat's strike posts it.
  void Hit() { TorvaScript::Deliver(*boss, nullptr, 0, 0); }  // by hand: a rock reached the rider
  void PlayOutClip() { Run(0.55f, {boss}); }
  size_t Heard(const Listener* who, int32_t number) {
    return static_cast<size_t>(std::count(who->log.begin(), who->log.end(), number));
  }

  Listener* rat = nullptr;
  MrsGMain* boss = nullptr;
};

TEST_F(MrsGTest, TheFirstAttackComesAfterTheDelayThenScreamScreamStompAndTheNextPatternAfterTheRocks) {
  boss->Activate();
  EXPECT_EQ(rat->log, (std::vector<int32_t>{ratrace::kRatMount}));
  Run(9.9f, {boss});
  EXPECT_EQ(boss->state, MrsGMain::kActivated);
  Run(0.2f, {boss});
  EXPECT_EQ(boss->state, MrsGMain::kScream);
  PlayOutClip();  // 10.65
  EXPECT_EQ(boss->state, MrsGMain::kWaiting);
  Run(3.8f, {boss});
  EXPECT_EQ(boss->state, MrsGMain::kWaiting);
  Run(0.1f, {boss});
  EXPECT_EQ(boss->state, MrsGMain::kScream);
  PlayOutClip();
  Run(3.8f, {boss});
  EXPECT_EQ(boss->state, MrsGMain::kWaiting);
  Run(0.2f, {boss});
  EXPECT_EQ(boss->state, MrsGMain::kStomp);
  PlayOutClip();
  EXPECT_EQ(boss->state, MrsGMain::kWaiting);
  // The last rock gone, the next pattern comes 4 s later.
  TorvaScript::Deliver(*boss, nullptr, MrsGMain::kRocksGone, 0);  // by hand: the last rock's end
  Run(3.9f, {boss});
  EXPECT_EQ(boss->state, MrsGMain::kWaiting);
  Run(0.2f, {boss});
  EXPECT_EQ(boss->state, MrsGMain::kScream);
}

TEST_F(MrsGTest, TheRingMeetsARatTwentyAwayOnTheFloorBetweenThreeAndThreeAThirdSecondsAndMissesItInTheAir) {
  for (bool onFloor : {true, false}) {
    SCOPED_TRACE(onFloor);
    rat->log.clear();
    rat->GetCritter()->onGround = onFloor;
    boss->SetState(MrsGMain::kScream);
    boss->EnableUpdate();
    boss->OnAnimationEvent("shriek", 0.0f, 0.0f, 0);  // by hand: the scream clip's event
    float heardAt = -1.0f;
    for (float t = 0.0f; t < 5.5f && heardAt < 0.0f; t += switch_test::kStep) {
      Frame({boss});
      if (!rat->log.empty()) heardAt = t;
      rat->GetCritter()->onGround = onFloor;
    }
    if (onFloor) {
      EXPECT_EQ(rat->log, (std::vector<int32_t>{ratrace::kRatShockwave}));
      EXPECT_GE(heardAt, 3.0f - switch_test::kStep);
      EXPECT_LE(heardAt, 3.34f);
    } else {
      EXPECT_TRUE(rat->log.empty());
    }
    boss->StopShockwave();
  }
}

TEST_F(MrsGTest, TheFirstTwoHitsCollapseTheHolesInOrderAndTheThirdEndsTheFight) {
  Listener* holes[] = {Make<Listener>("floorhole01"), Make<Listener>("floorhole02")};
  Listener* ramp = Make<Listener>("exitramp");
  Make<Listener>("ratWall");
  boss->closingCutscene = "NoClosingCutscene";  // the fight's end without its cutscene
  boss->Activate();
  for (int hit = 1; hit <= 2; ++hit) {
    SCOPED_TRACE(hit);
    Hit();
    EXPECT_EQ(boss->state, MrsGMain::kHit);
    EXPECT_EQ(boss->stage, hit);
    EXPECT_EQ(boss->screamsPerPattern, 2);
    PlayOutClip();
    EXPECT_EQ(boss->state, MrsGMain::kHoleStomp);
    boss->OnAnimationEvent("stomp", 0.0f, 0.0f, 0);  // by hand: the stomp clip's event
    EXPECT_EQ(Heard(holes[0], 20), 1u);
    EXPECT_EQ(Heard(holes[1], 20), hit == 2 ? 1u : 0u);
    PlayOutClip();
    EXPECT_EQ(boss->state, MrsGMain::kWaiting);
    EXPECT_EQ(Heard(rat, ratrace::kRatBossReady), static_cast<size_t>(hit));
  }
  Hit();
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(Heard(rat, ratrace::kRatFightWon), 1u);
  EXPECT_EQ(Heard(ramp, 20), 1u);
  EXPECT_EQ(manager.FindCritter("ratWall"), nullptr);
  EXPECT_EQ(manager.FindCritter("floorhole01"), nullptr);
}

TEST_F(MrsGTest, WithTheCheatTheFirstHitEndsTheFight) {
  GetGlobals().ratraceCheatingBastard = 1;
  boss->closingCutscene = "NoClosingCutscene";
  boss->Activate();
  Hit();
  EXPECT_EQ(Heard(rat, ratrace::kRatFightWon), 1u);
  EXPECT_FALSE(boss->IsAlive());
}

// With the closing cutscene there, the last hit hands the end of the fight to it: its first
// shot fells her, and she stays until it ends.
TEST_F(MrsGTest, TheLastHitStartsTheClosingCutsceneWhoseFirstShotFellsHer) {
  GetGlobals().ratraceCheatingBastard = 1;
  boss->Activate();
  Hit();
  EXPECT_EQ(Heard(rat, ratrace::kRatFightWon), 1u);
  EXPECT_EQ(boss->state, MrsGMain::kCollapsed);
  EXPECT_TRUE(boss->IsAlive());
}

TEST_F(MrsGTest, AHeroDeathClearsTheRocksAndKeepsHerStage) {
  boss->Activate();
  Hit();
  PlayOutClip();
  Make<Listener>("rockchunk01");
  Make<Listener>("rockchunk02");
  boss->shockwaveTime = 2.0f;
  TorvaScript::Deliver(*boss, nullptr, MrsGMain::kHeroDied, 0);  // by hand: the rider's death
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(manager.FindCritter("rockchunk01"), nullptr);
  EXPECT_EQ(manager.FindCritter("rockchunk02"), nullptr);
  EXPECT_EQ(boss->stage, 1);
  EXPECT_FALSE(boss->active);
  EXPECT_EQ(boss->state, MrsGMain::kWaiting);
  EXPECT_FLOAT_EQ(boss->shockwaveTime, 0.0f);
  // No attack comes until the try-again activates her again.
  Run(12.0f, {boss});
  EXPECT_EQ(boss->state, MrsGMain::kWaiting);
  boss->Activate();
  Run(10.1f, {boss});
  EXPECT_EQ(boss->state, MrsGMain::kScream);
}

}  // namespace
