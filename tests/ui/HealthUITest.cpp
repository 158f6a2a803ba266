// The health counter: what its messages do to the shown health, the chimes of a
// gain, the low-health beat and how the bags are drawn.

#include "ui/HealthUI.h"

#include <gtest/gtest.h>

#include "CounterTestSupport.h"

namespace {

using counter_test::CounterFixture;
using counter_test::DrawnQuad;

class HealthCounter : public CounterFixture {
 protected:
  void SetUp() override {
    CounterFixture::SetUp();
    health = Widget<HealthUI>("health");
    ASSERT_NE(health, nullptr);
    // Four bags.
    taddo->maxHealth = health->maxHealth = 16;
  }

  // Frames until the shown health has reached its target.
  void Settle() {
    // The comparison is exact, so the shown health must land on its target, not merely come near
    // it. The 600 frames bound a count that never arrives, and the assertion after the loop then
    // fails. A failed ASSERT returns from Settle alone; the calling test goes on.
    for (int i = 0; i < 600 && health->displayedHealth != static_cast<float>(health->targetHealth); ++i) {
      Frame();
      ASSERT_GE(health->displayedHealth, 0.0f);
    }
    ASSERT_EQ(health->displayedHealth, static_cast<float>(health->targetHealth));
  }

  HealthUI* health = nullptr;
};

TEST_F(HealthCounter, AGainChimesOnceAUnitButARefillOnceABag) {
  struct Case {
    const char* name;
    int32_t start;
    int32_t arrivals;
    bool refill;
    int32_t end;
    int chimes;
  };
  // Single arrivals chime once each, five for 3 to 8. The refill counts match the multiples of
  // four met on the way up: 4, 8, 12 and 16 from 3 make four, 8, 12 and 16 from 7 make three, and
  // a start at 16 meets none.
  const Case cases[] = {
      {"five icons from 3", 3, 5, false, 8, 5},
      {"a refill from 3", 3, 0, true, 16, 4},
      {"a refill from 7", 7, 0, true, 16, 3},
      {"a refill when full", 16, 0, true, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Send("health", 25, c.start);
    // Clearing after the start value is set leaves out the sounds of that message and of the case
    // before.
    ClearSounds();
    for (int i = 0; i < c.arrivals; ++i) Send("health", 24, 1);
    if (c.refill) Send("health", 26, 0);
    Settle();
    Frame();
    EXPECT_EQ(health->targetHealth, c.end);
    EXPECT_EQ(Played("intgainheal"), c.chimes);
    EXPECT_FALSE(health->refilling);
  }
}

TEST_F(HealthCounter, AnArrivalAtTheMaximumAddsNothingButBounces) {
  Send("health", 25, 16);
  Frame();
  Send("health", 24, 1);
  EXPECT_EQ(health->targetHealth, 16);
  EXPECT_EQ(health->bouncePhase, 0.0f);
  EXPECT_EQ(CountChildren(health, "interface_gethealth"), 1);
  Frame();
  EXPECT_GT(health->bouncePhase, 0.0f);
  Settle();
  EXPECT_EQ(health->displayedHealth, 16.0f);
}

TEST_F(HealthCounter, DamageBeyondTheHealthLeavesNoneNeverLess) {
  Send("health", 25, 3);
  // 3 - 10 would be -7, so the target stops at 0; Settle also checks on each frame that the shown
  // health does not dip below it.
  Send("health", 22, 10);
  EXPECT_EQ(health->targetHealth, 0);
  Settle();
  EXPECT_EQ(health->displayedHealth, 0.0f);
}

TEST_F(HealthCounter, ANewBagAddsFourUnitsFullAndGrows) {
  Send("health", 25, 5);
  ClearSounds();
  Send("health", 27, 0);
  EXPECT_EQ(health->maxHealth, 20);
  EXPECT_EQ(health->targetHealth, 20);
  // No frame has run since the message, so the shown health jumps straight to 20 instead of
  // counting up.
  EXPECT_EQ(health->displayedHealth, 20.0f);
  EXPECT_EQ(health->growAlpha, 1.0f);
  EXPECT_EQ(Played("intgetbag"), 1);
  Frame(0.5f);
  EXPECT_NEAR(health->growAlpha, 0.625f, 1e-5f);
  EXPECT_NEAR(health->growScale, 1.75f, 1e-5f);
}

TEST_F(HealthCounter, LowHealthBeatsFasterTheLessIsLeft) {
  struct Case {
    int32_t health;
    int beatsPerWarning;
  };
  const Case cases[] = {{4, 6}, {3, 4}, {2, 3}, {1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.health);
    Send("health", 25, c.health);
    Frame(1.0f);  // the next beat starts a count
    health->lowHealthBeats = 0;
    health->lowHealthTimer = 0.0f;
    ClearSounds();
    int warnings = 0;
    // One beat a second; a warning resets the count.
    for (int beat = 0; beat < 2 * c.beatsPerWarning; ++beat) {
      Frame(1.0f);
      // Played gives the total since ClearSounds, so it is assigned, not added up. With 4 left the
      // loop runs 12 beats, and a warning on every sixth makes two.
      warnings = Played("intlowheal");
    }
    EXPECT_EQ(warnings, 2);
    EXPECT_GT(health->remainingTime, 0.0f) << "low health keeps the bags shown";
  }
}

TEST_F(HealthCounter, NoHealthDrawsOneBigEmptyBagAndStaysOnScreenWhileTheHeroIsDead) {
  Send("health", 25, 0);
  taddo->health = 0;
  for (int i = 0; i < 300; ++i) Frame();
  EXPECT_GT(health->remainingTime, 0.0f);
  for (const char* other : {"lives", "clusters", "pages"}) {
    EXPECT_LE(Widget<UINode>(other)->remainingTime, 0.0f) << other << " flies off with the hero dead";
  }
  const std::vector<DrawnQuad> quads = DrawWidget(*health);
  ASSERT_EQ(quads.size(), 4u) << "16 units: four bags";
  EXPECT_EQ(quads[0].width, 62.0f) << "the big empty bag first";
  for (size_t i = 1; i < quads.size(); ++i) EXPECT_EQ(quads[i].width, 42.0f) << "small empty bag " << i;
  EXPECT_EQ(quads[1].left, quads[0].left + 61.0f);
}

TEST_F(HealthCounter, BagsAreDrawnOnePerFourUnitsAndNeverWithoutBound) {
  struct Case {
    const char* name;
    int32_t health;
    int32_t maxHealth;
    std::vector<float> widths;
  };
  // Widths are in draw order, and the big bag, 62 wide, is the one holding the last units. With 6
  // of 12 the first bag is full, the big one holds 2 and the third is empty. With 1 of 8 the flash
  // adds a second quad of 62.
  const Case cases[] = {
      {"full", 12, 12, {42.0f, 42.0f, 62.0f}},
      {"the last units in the big bag", 6, 12, {42.0f, 62.0f, 42.0f}},
      {"one unit, its caution flash over it", 1, 8, {62.0f, 62.0f, 42.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    health->maxHealth = c.maxHealth;
    Send("health", 25, c.health);
    std::vector<float> widths;
    for (const DrawnQuad& quad : DrawWidget(*health)) widths.push_back(quad.width);
    EXPECT_EQ(widths, c.widths);
  }
  // Four million units would be a million bags, so the number of quads has to stop at the cap.
  health->maxHealth = 4'000'000;
  Send("health", 25, 4'000'000);
  EXPECT_EQ(DrawWidget(*health).size(), static_cast<size_t>(HealthUI::kMaxDrawnBags));
}

}  // namespace
