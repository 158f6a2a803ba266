// The race HUD's state on a headless engine: the place follows the leader and pulses
// for a fifth of a second after each change, the opponent's messages set the clock,
// the last lap and the gap, and the gap line fades out over two seconds.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "levels/bayou/fanboatrace/RacingHud.h"
#include "ui/UiTestSupport.h"

namespace {

class RacingHudTest : public ui_test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    ClearFanboatRaceState();
    racingHud = new RacingHud();
    engine->GetSceneManager()->AddNode(racingHud, 0);
    script = dynamic_cast<RacingHudMain*>(racingHud->GetScript());
    ASSERT_NE(script, nullptr);
  }

  void TearDown() override {
    ClearFanboatRaceState();
    UiFixture::TearDown();
  }

  void Step(float seconds) { Frame(seconds, seconds, racingHud); }

  RacingHud* racingHud = nullptr;
  RacingHudMain* script = nullptr;
};

TEST_F(RacingHudTest, StartsBlankWithItsFonts) {
  EXPECT_EQ(racingHud->GetKind(), TorvaSceneNode::kKindInterface);
  EXPECT_NE(racingHud->labelFont, nullptr);
  EXPECT_NE(racingHud->numberFont, nullptr);
  EXPECT_NE(racingHud->labelFont, racingHud->numberFont);
  EXPECT_EQ(racingHud->place, 0);
  EXPECT_EQ(racingHud->placePulse, -1.0f);
  EXPECT_EQ(racingHud->GetPlaceScale(), 2.0f);
}

TEST_F(RacingHudTest, ThePlaceFollowsTheLeaderAndPulsesAfterEachChange) {
  const float step = 1.0f / 64.0f;
  FanboatRaceState& race = GetFanboatRaceState();
  // Level: no place yet.
  Step(step);
  EXPECT_EQ(racingHud->place, 0);
  race.leader = 1;
  Step(step);
  EXPECT_EQ(racingHud->place, 1);
  EXPECT_EQ(racingHud->placePulse, -1.0f);
  // The next frame starts the pulse and advances it by 16 radians a second.
  Step(step);
  EXPECT_FLOAT_EQ(racingHud->placePulse, 0.25f);
  EXPECT_FLOAT_EQ(racingHud->GetPlaceScale(), 2.0f + 0.5f * std::sin(0.25f));

  // A change while it runs starts it again from 0.
  Step(step);
  race.leader = 2;
  Step(step);
  EXPECT_EQ(racingHud->place, 2);
  Step(step);
  EXPECT_FLOAT_EQ(racingHud->placePulse, 0.25f);
  // Level again keeps the place.
  race.leader = 0;
  int frames = 1;
  while (racingHud->placePulse >= 0.0f && frames < 100) {
    Step(step);
    ++frames;
  }
  // Past pi after 13 steps of a quarter radian: about 0.2 s.
  EXPECT_EQ(frames, 13);
  EXPECT_EQ(racingHud->place, 2);
  EXPECT_EQ(racingHud->GetPlaceScale(), 2.0f);
}

TEST_F(RacingHudTest, TheOpponentsMessagesSetTheClockTheLapAndTheGap) {
  racingHud->hudRaceTime = 30.0f;
  racingHud->place = 2;
  racingHud->shownPlace = 2;
  float lap = 21.5f;
  script->HandleMessage(nullptr, RacingHudMain::kMessageLapTime, &lap);
  EXPECT_EQ(racingHud->hudLastLap, 21.5f);
  float gap = -0.5f;
  script->HandleMessage(nullptr, RacingHudMain::kMessageGap, &gap);
  EXPECT_EQ(racingHud->shownGap, -0.5f);
  EXPECT_EQ(racingHud->gapFade, 2.0f);
  // A plain number is no place to read a time from.
  script->HandleMessage(nullptr, RacingHudMain::kMessageLapTime, 7);
  script->HandleMessage(nullptr, RacingHudMain::kMessageGap, 9);
  EXPECT_EQ(racingHud->hudLastLap, 21.5f);
  EXPECT_EQ(racingHud->shownGap, -0.5f);

  script->HandleMessage(nullptr, RacingHudMain::kMessageNewRace, MessageArgument());
  EXPECT_EQ(racingHud->hudRaceTime, 0.0f);
  EXPECT_EQ(racingHud->hudLastLap, 0.0f);
  EXPECT_EQ(racingHud->place, 0);
  EXPECT_EQ(racingHud->shownPlace, 0);
}

TEST_F(RacingHudTest, TheGapLineIsFullForASecondThenFadesOutOverTheNext) {
  const struct {
    float gap;
    float after;  // seconds since the gap came
    uint32_t colour;
  } cases[] = {
      {-0.5f, 0.0f, 0xFFC23E42u}, {-0.5f, 1.0f, 0xFFC23E42u}, {-0.5f, 1.5f, 0x7FC23E42u},
      {-0.5f, 2.0f, 0x00C23E42u}, {-0.5f, 5.0f, 0x00C23E42u}, {0.0f, 0.5f, 0xFFFFFFFFu},
      {3.25f, 1.75f, 0x3FFFFFFFu},
  };
  for (const auto& c : cases) {
    float gap = c.gap;
    script->HandleMessage(nullptr, RacingHudMain::kMessageGap, &gap);
    for (float t = 0.0f; t < c.after - 0.001f; t += 0.25f) Step(0.25f);
    EXPECT_EQ(racingHud->GetGapColour(), c.colour) << c.gap << " after " << c.after;
    EXPECT_GE(racingHud->gapFade, 0.0f);
  }
}

}  // namespace
