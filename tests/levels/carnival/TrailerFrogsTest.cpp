#include "levels/carnival/midway/TrailerFrogsMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MidwayGamesTestSupport.h"
#include "objects/Critter.h"

namespace {

using midway_games_test::MidwayGamesFixture;
using midway_games_test::RecordingTarget;

class TrailerFrogs : public MidwayGamesFixture {
 protected:
  void SetUp() override {
    MidwayGamesFixture::SetUp();
    ASSERT_EQ(TrailerFrogMain::Count(), 0);
    trailer = Make<TrailerFrogsMain>("trailerfrogs");
    trailer->GetCritter()->SetIdleClip(FindHeroClip("trailerfrogs_idle"));
    coin = Make<RecordingTarget>("trailercoin");
    for (int i = 1; i <= 3; ++i) frogs.push_back(Make<TrailerFrogMain>("trailerfrog" + std::to_string(i)));
  }

  // The zone-loaded broadcast in critter order (sent by hand: the load is not under test).
  void ZoneLoaded() {
    trailer->HandleMessage(nullptr, 6, 0);  // by hand: the load is not under test
    for (TrailerFrogMain* frog : frogs) frog->HandleMessage(nullptr, 6, 0);  // by hand: the load is not under test
  }

  TrailerFrogsMain* trailer = nullptr;
  RecordingTarget* coin = nullptr;
  std::vector<TrailerFrogMain*> frogs;
};

TEST_F(TrailerFrogs, ReloadedOpenTheFrogsWakeAtOnceAndNoNoisePlays) {
  const std::unique_ptr<TextData> data = TextData::CreateFromText("[s] { state = 1; }", "saved");
  trailer->LoadVariables(*data->FindSection("s"));  // by hand: the saved state alone
  ZoneLoaded();
  for (TrailerFrogMain* frog : frogs) {
    EXPECT_TRUE(frog->awake);
    EXPECT_FALSE(frog->IsPaused());
  }
  Run(5.0f, {trailer});
  EXPECT_TRUE(TimedTo(trailer).empty());
  EXPECT_FLOAT_EQ(trailer->lastNoiseDelay, 0.0f);
}

TEST_F(TrailerFrogs, ShutItsNoisesComeEveryHalfToTwoSecondsUntilItsSwitchOpensIt) {
  auto* lever = Make<Switch_TrailerFrogsMain>("switch_trailerfrogs");
  lever->target = "trailerfrogs";
  EXPECT_FLOAT_EQ(lever->resetTime, -1.0f);
  const double loadedAt = clock.time;
  ZoneLoaded();
  for (TrailerFrogMain* frog : frogs) EXPECT_TRUE(frog->IsPaused());
  // Seeded by the fixture: a run of noises, each the next cue of the shuffled three.
  Run(40.0f, {trailer});
  const auto noises = TimedTo(trailer);
  ASSERT_GE(noises.size(), 20u);
  EXPECT_NEAR(noises[0].time - loadedAt, 1.0, 0.05);
  double shortest = 10.0;
  double longest = 0.0;
  for (size_t i = 1; i < noises.size(); ++i) {
    const double gap = noises[i].time - noises[i - 1].time;
    // A frame either way of the posted delay.
    EXPECT_GE(gap, 0.5 - 0.04) << i;
    EXPECT_LT(gap, 2.0 + 0.04) << i;
    shortest = std::min(shortest, gap);
    longest = std::max(longest, gap);
  }
  EXPECT_LT(shortest, 0.9);
  EXPECT_GT(longest, 1.6);
  for (const float r : {0.0f, 0.5f, std::nextafter(1.0f, 0.0f)}) {
    EXPECT_GE(TrailerFrogsMain::NoiseDelay(r), 0.5f);
    EXPECT_LT(TrailerFrogsMain::NoiseDelay(r), 2.0f);
  }

  // The hero pulls the switch (by hand: the pull alone); the trailer opens and the frogs start.
  lever->Activate();  // by hand: the pull alone
  ASSERT_TRUE(RunUntil([&] { return trailer->state == BasicDoorMain::kStateOpen; }, 3.0f, {lever, trailer}));
  for (TrailerFrogMain* frog : frogs) {
    EXPECT_TRUE(frog->awake);
    EXPECT_FALSE(frog->IsPaused());
  }
  EXPECT_EQ(lever->state, SwitchMain::kStateDown);
  // At most the noise already posted arrives, and posts no other.
  const size_t heard = TimedTo(trailer).size();
  Run(6.0f, {lever, trailer});
  EXPECT_LE(TimedTo(trailer).size(), heard + 1);
}

TEST_F(TrailerFrogs, TheCoinShowsAfterTheThirdFrogOnly) {
  ZoneLoaded();
  EXPECT_TRUE(Hidden(coin->GetNode()));
  EXPECT_EQ(TrailerFrogMain::Count(), 3);
  for (TrailerFrogMain* frog : frogs) {
    EXPECT_FLOAT_EQ(frog->chaseRangeOverride, TrailerFrogMain::kChaseRange);
    EXPECT_FALSE(frog->GetCritter()->keepAfterDeath);
  }
  for (size_t i = 0; i < frogs.size(); ++i) {
    SCOPED_TRACE(i);
    frogs[i]->HandleMessage(nullptr, MonsterMain::kMessageDeath, 0);  // by hand: each death alone
    frogs[i]->HandleMessage(nullptr, MonsterMain::kMessageDeath, 0);  // by hand: a death reported twice
    EXPECT_EQ(TrailerFrogMain::Count(), static_cast<int32_t>(frogs.size() - i - 1));
    EXPECT_EQ(Hidden(coin->GetNode()), i + 1 < frogs.size());
  }
}

TEST_F(TrailerFrogs, TheCountIsRebuiltByTheLoadAloneAndAFrogMadeLaterDisturbsNoOne) {
  frogs[0]->patrolRadius = 1.5f;
  ZoneLoaded();
  // A second broadcast neither counts nor widens anyone again.
  frogs[0]->HandleMessage(nullptr, 6, 0);  // by hand: the count alone
  EXPECT_EQ(TrailerFrogMain::Count(), 3);
  EXPECT_FLOAT_EQ(frogs[0]->patrolRadius, 15.0f);
  // A frog made after the load (a spawn) leaves the count as it is.
  auto* late = Make<TrailerFrogMain>("trailerfrog9");
  EXPECT_EQ(TrailerFrogMain::Count(), 3);
  // sent by hand: this test covers this one behaviour alone
  late->HandleMessage(nullptr, MonsterMain::kMessageDeath, 0);  // never counted in: nothing to count out
  EXPECT_EQ(TrailerFrogMain::Count(), 3);
  // Frogs that go with their zone take themselves out, so the next load starts at 0.
  for (TrailerFrogMain* frog : frogs) frog->GetNode()->Destroy();
  ScriptManager::Instance().FlushDeletes();
  EXPECT_EQ(TrailerFrogMain::Count(), 0);
  // An awake frog saves so and is not paused by the next load.
  auto* awake = Make<TrailerFrogMain>("trailerfrogA");
  awake->Activate();  // by hand: the start alone
  auto* again = Reloaded<TrailerFrogMain>(*awake, "trailerfrogB");
  EXPECT_TRUE(again->awake);
  again->HandleMessage(nullptr, 6, 0);  // by hand: the load is not under test
  EXPECT_FALSE(again->IsPaused());
}

TEST(SwitchCarnival, StaysDownWithTheCarnivalLever) {
  auto* node = new Critter();
  SwitchCarnivalMain plain(node);
  EXPECT_EQ(plain.downClipName, "SwitchCarnival_down");
  EXPECT_FLOAT_EQ(plain.resetTime, -1.0f);
  delete node;
}

}  // namespace
