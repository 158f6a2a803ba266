// The dust-cluster counter: arrivals counted one bounce at a time, and every 100
// clusters buying a health bag through the refill and the bonus bag's flight.

#include "ui/ClustersUI.h"

#include <gtest/gtest.h>

#include "CounterTestSupport.h"
#include "ui/CounterIcons.h"
#include "ui/HealthUI.h"

namespace {

using counter_test::CounterFixture;

class ClustersCounter : public CounterFixture {
 protected:
  // Both widgets are needed because a hundred clusters also change the health counter. A failed
  // assertion here keeps the test body from running on a null pointer.
  void SetUp() override {
    CounterFixture::SetUp();
    clusters = Widget<ClustersUI>("clusters");
    health = Widget<HealthUI>("health");
    ASSERT_NE(clusters, nullptr);
    ASSERT_NE(health, nullptr);
  }

  int BonusBags() const { return CountHudIcons<UIBonusBagMain>(); }

  ClustersUI* clusters = nullptr;
  HealthUI* health = nullptr;
};

TEST_F(ClustersCounter, ArrivalsAreCountedOneBounceAtATime) {
  Send("clusters", 25, 10);
  Send("clusters", 24, 1);
  Send("clusters", 24, 1);
  EXPECT_EQ(clusters->pendingArrivals, 2);
  Frame();
  // One frame takes a single arrival off the queue and starts its bounce. The count stays at 10
  // until the bounce is half-way up, and ready stays false until then.
  EXPECT_EQ(clusters->pendingArrivals, 1);
  EXPECT_FALSE(clusters->ready);
  EXPECT_EQ(clusters->count, 10) << "the count rises half-way up the bounce";
  // A quarter turn at 4 pi a second is an eighth of a second.
  Frame(0.125f);
  EXPECT_EQ(clusters->count, 11);
  EXPECT_TRUE(clusters->ready);
  // Enough frames for the second arrival to bounce and settle. At rest the phase is -1 and both
  // scales are back to 1.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(clusters->count, 12);
  EXPECT_EQ(clusters->pendingArrivals, 0);
  EXPECT_EQ(clusters->bouncePhase, -1.0f);
  EXPECT_EQ(clusters->numberScale, 1.0f);
  EXPECT_EQ(clusters->iconScale, 1.0f);
}

// 104 clusters pay 100 for one bag and keep 4. The refill aims at the old maximum, and only the
// landed bag raises that maximum, by 4 points.
TEST_F(ClustersCounter, AHundredClustersRefillTheHealthThenAddAFullBag) {
  Send("health", 25, 5);
  const int32_t bags = health->maxHealth;
  Send("clusters", 25, 104);
  Frame();
  EXPECT_EQ(BonusBags(), 1);
  EXPECT_EQ(clusters->count, 4);
  EXPECT_TRUE(clusters->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(health->refilling);
  EXPECT_EQ(health->targetHealth, bags);

  // The bag waits for the refill, then flies to the bags.
  bool sawRefilledBeforeNewBag = false;
  // The limit of 600 frames makes a bag that never lands fail the test instead of hanging it. The
  // flag catches a frame where health is full but the maximum has not yet grown, which proves the
  // order.
  for (int i = 0; i < 600 && BonusBags() > 0; ++i) {
    Frame();
    if (health->maxHealth == bags && health->displayedHealth == static_cast<float>(bags)) sawRefilledBeforeNewBag = true;
  }
  EXPECT_TRUE(sawRefilledBeforeNewBag);
  EXPECT_EQ(BonusBags(), 0);
  EXPECT_EQ(health->maxHealth, bags + 4);
  EXPECT_EQ(health->displayedHealth, static_cast<float>(bags + 4));
  EXPECT_FALSE(clusters->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_GT(clusters->remainingTime, 0.0f) << "the counter flies in again";
  EXPECT_EQ(clusters->count, 4);
}

TEST_F(ClustersCounter, TwoHundredAndFiftyClustersRunTheChainOncePerHundredOneBagAtATime) {
  Send("health", 25, 12);
  const int32_t bags = health->maxHealth;
  Send("clusters", 25, 250);
  int most = 0;
  // The count keeps the loop going between the two chains, the bag check keeps it going until the
  // last bag lands, and i == 0 guarantees a first frame. 250 clusters pay for two bags, leaving 50
  // and adding 2 x 4 health.
  for (int i = 0; i < 1200 && (clusters->count >= 100 || BonusBags() > 0 || i == 0); ++i) {
    Frame();
    most = std::max(most, BonusBags());
  }
  EXPECT_EQ(most, 1);
  EXPECT_EQ(clusters->count, 50);
  EXPECT_EQ(health->maxHealth, bags + 8);
}

}  // namespace
