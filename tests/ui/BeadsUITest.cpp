// The bead wheel: its stepping towards the hero's beads, the charged linger,
// and the wheel's fill drawn only below the hero's maximum.

#include "ui/BeadsUI.h"

#include <gtest/gtest.h>

#include "CounterTestSupport.h"
#include "core/Globals.h"

namespace {

using counter_test::CounterFixture;
using counter_test::DrawnQuad;

// The second 15 in the expected list checks that the wheel stops once it reaches the hero's beads
// and does not step past them.
TEST_F(CounterFixture, TheWheelStepsOneBeadATenthOfASecondTowardsTheHero) {
  auto* beads = Widget<BeadsUI>("beads");
  Send("beads", 25, 20);
  taddo->fields.beads = 15;
  Send("beads", 28, 0);
  for (int expected : {19, 18, 17, 16, 15, 15}) {
    Frame(0.1f);
    EXPECT_EQ(beads->displayedBeads, expected);
  }
}

// Only the beads left over after whole skulls count: 60 beads at 50 a skull leave 10, a share of
// 0.2, so 17.4 + 5 of the 128 units. A remainder of zero gives exactly 0, without the 5-unit
// offset, so 50 beads look as empty as none.
TEST_F(CounterFixture, TheWheelFillIsTheShareOfTheCurrentSkull) {
  auto* beads = Widget<BeadsUI>("beads");
  beads->beadsPerSkull = 50;
  struct Case {
    int32_t beads;
    float fraction;
  };
  const Case cases[] = {{0, 0.0f}, {25, 0.5f * 87.0f / 128.0f + 5.0f / 128.0f}, {50, 0.0f}, {60, 0.2f * 87.0f / 128.0f + 5.0f / 128.0f}};
  for (const Case& c : cases) {
    beads->displayedBeads = c.beads;
    EXPECT_NEAR(beads->FullFraction(), c.fraction, 1e-6f) << c.beads;
  }
}

TEST_F(CounterFixture, NoWheelIsDrawnAtTheHerosMaximum) {
  auto* beads = Widget<BeadsUI>("beads");
  taddo->maxBeads = 100;
  taddo->fields.beads = 75;
  Send("beads", 25, 75);
  Frame();
  std::vector<DrawnQuad> quads = DrawWidget(*beads);
  // The size must be asserted before quads[1] is read. The fill comes second, and its width is
  // measured against the wheel's own.
  ASSERT_EQ(quads.size(), 2u) << "the wheel and its fill";
  EXPECT_NEAR(quads[1].width, quads[0].width * (0.5f * 87.0f / 128.0f + 5.0f / 128.0f), 1.0f);
  taddo->fields.beads = 100;
  Send("beads", 25, 100);
  Frame();
  EXPECT_TRUE(DrawWidget(*beads).empty());
}

TEST_F(CounterFixture, AWheelThatStopsGlowingLingersAMoment) {
  auto* beads = Widget<BeadsUI>("beads");
  taddo->whammyReady = true;
  taddo->whammyCastingAllowed = true;
  Frame();
  EXPECT_TRUE(beads->charged);
  taddo->whammyReady = false;
  Frame();
  EXPECT_FALSE(beads->charged);
  // The full 0.3 is still left after the frame that ended the glow, so that frame's time is not
  // taken off it.
  EXPECT_FLOAT_EQ(beads->remainingTime, 0.3f);
}

}  // namespace
