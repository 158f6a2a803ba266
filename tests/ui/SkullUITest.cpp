// The power skulls: one slot per bead bar, full for each whole skull of beads, the
// last full one drawn big; shown while the whammy is ready to cast.

#include "ui/SkullUI.h"

#include <gtest/gtest.h>

#include "CounterTestSupport.h"

namespace {

using counter_test::CounterFixture;
using counter_test::DrawnQuad;

TEST_F(CounterFixture, SkullSlotsFollowTheBeadBarsAndTheLastFullSkullIsBig) {
  auto* skulls = Widget<SkullUI>("skulls");
  struct Case {
    const char* name;
    int32_t bars;
    int32_t beads;
    std::vector<float> widths;
  };
  const Case cases[] = {
      {"no skull", 2, 30, {52.0f, 52.0f}},
      {"one of three", 3, 60, {79.0f, 52.0f, 52.0f}},
      {"every slot full at the maximum", 3, 150, {52.0f, 52.0f, 79.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    taddo->beadBars = c.bars;
    taddo->fields.beads = c.beads;
    Send("skulls", 25, 0);
    Frame();
    std::vector<float> widths;
    for (const DrawnQuad& quad : DrawWidget(*skulls)) widths.push_back(quad.width);
    EXPECT_EQ(widths, c.widths);
  }
}

TEST_F(CounterFixture, SkullsStayShownWhileTheWhammyIsReadyToCast) {
  auto* skulls = Widget<SkullUI>("skulls");
  taddo->fields.beads = 50;
  taddo->whammyReady = true;
  taddo->whammyCastingAllowed = true;
  for (int i = 0; i < 200; ++i) Frame(0.1f);
  EXPECT_GT(skulls->remainingTime, 0.0f);
  // Riding a vehicle, or with casting taken away, they fly off after their time.
  struct Case {
    const char* name;
    bool allowed;
    const char* vehicle;
  };
  for (const Case& c : {Case{"casting taken away", false, ""}, Case{"riding", true, "boat"}}) {
    SCOPED_TRACE(c.name);
    taddo->whammyCastingAllowed = c.allowed;
    if (c.vehicle[0] != '\0') critters.SpawnCritter(c.vehicle, "plain", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
    taddo->SetVehicleName(c.vehicle);
    Send("skulls", 25, 1);
    for (int i = 0; i < 100; ++i) Frame(0.1f);
    EXPECT_LT(skulls->remainingTime, 0.0f);
  }
}

}  // namespace
