// The hero's jump and landing speeds, landing classes and collection shares.

#include <gtest/gtest.h>

#include <cmath>

#include "player/HeroTestSupport.h"

namespace {

// Launch speeds follow v = sqrt(2 g h): with gravity 6.5 and height 0.9 that is sqrt(11.7), about
// 3.42. The fifth argument, 0.5, is the double jump's height, giving sqrt(6.5).
TEST(JumpSpeeds, FollowTheHeightsAndGravity) {
  const JumpSpeeds speeds = ComputeJumpSpeeds(6.5f, 0.9f, 0.9f, 0.9f, 0.5f, 1.0f, 2.0f);
  EXPECT_FLOAT_EQ(speeds.standing, std::sqrt(11.7f));
  EXPECT_FLOAT_EQ(speeds.running, std::sqrt(11.7f));
  EXPECT_FLOAT_EQ(speeds.doubleJump, std::sqrt(6.5f));
  // The running jump's 0.9 over its air time of 2 sqrt(11.7) / 6.5 s.
  EXPECT_NEAR(speeds.run, 0.855f, 5e-4f);
  // A landing speed is the fall time from a height times gravity. A drop of 1.0 takes sqrt(2 /
  // 6.5) s and ends at about 3.61; the drop of 2.0 below ends at about 5.10.
  EXPECT_FLOAT_EQ(speeds.softLanding, std::sqrt(2.0f / 6.5f) * 6.5f);
  EXPECT_FLOAT_EQ(speeds.hardLanding, std::sqrt(4.0f / 6.5f) * 6.5f);
}

TEST(JumpSpeeds, NoGravityOrRunningHeightGivesRunSpeedZeroNotANaN) {
  // Zero gravity makes the plain landing formula infinity times zero, which is NaN, and a running
  // height of zero leaves no air time to divide by. Both must come out as a plain number.
  for (const JumpSpeeds& speeds : {ComputeJumpSpeeds(0.0f, 0.9f, 0.9f, 0.9f, 0.5f, 1.0f, 2.0f),
                                   ComputeJumpSpeeds(6.5f, 0.9f, 0.0f, 0.9f, 0.5f, 1.0f, 2.0f)}) {
    EXPECT_EQ(speeds.run, 0.0f);
    EXPECT_FALSE(std::isnan(speeds.softLanding));
    EXPECT_FALSE(std::isnan(speeds.hardLanding));
  }
}

TEST(Landing, ClassesChangeAtTheSoftAndHardSpeeds) {
  const JumpSpeeds speeds = ComputeJumpSpeeds(6.5f, 0.9f, 0.9f, 0.9f, 0.5f, 1.0f, 2.0f);
  const float soft = speeds.softLanding;
  const float hard = speeds.hardLanding;
  struct Case {
    float speed;
    LandingKind kind;
  };
  // Falling speeds are negative, and each limit belongs to the harder class: exactly -soft is
  // already soft and exactly -hard already hard. With the tuning above the limits lie near -3.61
  // and -5.10.
  const Case cases[] = {
      {-0.99f * soft, LandingKind::kNone},
      {-soft, LandingKind::kSoft},
      {-0.5f * (soft + hard), LandingKind::kSoft},
      {-0.99f * hard, LandingKind::kSoft},
      {-hard, LandingKind::kHard},
      {-3.0f * hard, LandingKind::kHard},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyLanding(c.speed, soft, hard), c.kind) << c.speed;
}

TEST(ProgressAmount, SmallSharesShowAsOneExceptForWhammyIcons) {
  struct Case {
    int64_t found;
    int64_t total;
    bool raise;
    bool sent;
    int32_t amount;
  };
  // One of 300 is 0.33 percent, which shows as 1 with raise and 0 without. A share of nothing
  // stays 0 even with raise, and a total of 0 sends no amount at all.
  const Case cases[] = {
      {1, 300, true, true, 1},   {1, 300, false, true, 0}, {300, 300, true, true, 100}, {300, 300, false, true, 100},
      {0, 300, true, true, 0},   {150, 300, true, true, 50}, {1, 0, true, false, 0},      {0, 0, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.found << " of " << c.total);
    // No case expects -7, so a call that returns true without writing the amount fails.
    int32_t amount = -7;
    EXPECT_EQ(ComputeProgressAmount(c.found, c.total, c.raise, amount), c.sent);
    if (c.sent) {
      EXPECT_EQ(amount, c.amount);
    }
  }
}

using TaddoMotion = hero_test::HeroFixture;

TEST_F(TaddoMotion, ANewHeroTakesHisSpeedsFromTheTuning) {
  Taddo* hero = MakeHero();
  EXPECT_FLOAT_EQ(hero->standingJumpSpeed, std::sqrt(11.7f));
  EXPECT_NEAR(hero->runSpeed, 0.855f, 5e-4f);
  EXPECT_EQ(hero->kind, kCritterCreature);
  EXPECT_EQ(hero->health, 12);
  EXPECT_EQ(manager.GetHero(), hero);
  EXPECT_EQ(hero->jumpCues.size(), 3u);
  EXPECT_EQ(hero->celebrateSongs.size(), 4u);
}

TEST_F(TaddoMotion, TheBlinkAlternatesOpacityWhileInvincibleAndEndsOpaque) {
  Taddo* hero = MakeHero();
  hero->invincibilityTime = 2.0f;
  // Steps of 0.03 s land on both sides of the blink inside one tenth of a second.
  clock.step = 0.03f;
  hero->LateUpdate();  // 1.97 left: 0.07 into its tenth
  EXPECT_EQ(hero->GetParamInt(0), 127u);
  EXPECT_NE(hero->GetFlags() & TorvaSceneNode::kFlagTranslucent, 0u);
  hero->LateUpdate();  // 1.94: 0.04 into its tenth
  EXPECT_EQ(hero->GetParamInt(0), 255u);
  // The step is longer than the 1.94 s left, so the time must stop at exactly zero and not go
  // negative.
  clock.step = 2.0f;
  hero->LateUpdate();
  EXPECT_EQ(hero->invincibilityTime, 0.0f);
  EXPECT_EQ(hero->GetFlags() & TorvaSceneNode::kFlagTranslucent, 0u);
}

TEST_F(TaddoMotion, PushTimersRunDownAndTheGlowFollowsWhetherAWhammyCanBeCast) {
  levels->currentLevel->levelWhammys = {"fireball"};
  Taddo* hero = MakeHero();
  hero->firstPushTimer = 0.1f;
  hero->secondPushTimer = 0.2f;
  // The true also fills his beads, so with the level offering the power he can cast at once and
  // the glow has a reason to be on.
  hero->AddPower("fireball", true);
  // 0.15 s outlasts the first timer, which stops at 0, and leaves 0.05 s on the second.
  clock.step = 0.15f;
  hero->LateUpdate();
  EXPECT_EQ(hero->firstPushTimer, 0.0f);
  EXPECT_NEAR(hero->secondPushTimer, 0.05f, 1e-6f);
  EXPECT_TRUE(hero->powerGlow);
  hero->whammyCastingAllowed = false;
  hero->LateUpdate();
  EXPECT_FALSE(hero->powerGlow);
  // With the override set, LateUpdate leaves the glow as it was put, although casting is still
  // forbidden.
  hero->powerGlowOverride = true;
  hero->powerGlow = true;
  hero->LateUpdate();
  EXPECT_TRUE(hero->powerGlow);
}

TEST_F(TaddoMotion, TheChatLineTakesOneWordOnly) {
  levels->currentLevel->levelWhammys = {"fireball"};
  Taddo* hero = MakeHero();
  hero->AddPower("fireball", false);
  // The extra word makes the whole line no command, so the beads stay at 0; the bare command then
  // fills one bar of 50.
  hero->HandleChatLine("/recharge now");
  EXPECT_EQ(hero->fields.beads, 0);
  hero->HandleChatLine("/recharge");
  EXPECT_EQ(hero->fields.beads, 50);
}

TEST_F(TaddoMotion, TheCourtyardHintPlaysOnceAndIsSavedAsPlayed) {
  levels->currentLevel->areaName = "courtyard";
  Taddo* hero = MakeHero();
  hero->OnDustBagPickedUp();
  hero->OnDustBagPickedUp();
  // Two pickups must leave a single line. This is an ASSERT because front() on an empty queue is
  // undefined.
  ASSERT_EQ(hero->voiceLines.GetLines().size(), 1u);
  EXPECT_EQ(hero->voiceLines.GetLines().front().cue, "zumbo_q_cy_01");
  EXPECT_EQ(hero->voiceLines.GetLines().front().hintKey, "baghint");
  EXPECT_TRUE(hero->playedDustBagHint);
}

}  // namespace
