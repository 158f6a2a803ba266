// The market street test level: its music region hears the real hero walk through it.

#include <gtest/gtest.h>

#include <string>

#include "core/MusicManager.h"
#include "foundation/math/Vector3.h"
#include "kit/GameKit.h"
#include "kit/KitHeroYard.h"
#include "player/Taddo.h"

namespace {

class KitDemoMusic : public hero_yard::KitHeroYard {
 protected:
  // Loaded by hand: the market street test level, which only the tests reach.
  std::string LevelName() const override { return "taddo_market"; }
  std::string ZoneName() const override { return "marketstreet"; }

  // Walks him along the lane (x) until he reaches x.
  bool WalkTo(float x) {
    const float toward = x > hero_->GetWorldPosition().x ? 1.0f : -1.0f;
    return kit_.StepUntil(
        [&] {
          kit_.Pad(0, StickToward(toward, 0.0f));
          return (hero_->GetWorldPosition().x - x) * toward >= 0.0f;
        },
        1200);
  }
};

TEST_F(KitDemoMusic, TheLanesRegionBlendsTheCourtyardIntoTheMarketAsHeWalksThroughIt) {
  MusicManager* music = MusicManager::Get();
  ASSERT_NE(music, nullptr);
  // At the gate, west of the region, the market's own song plays alone.
  EXPECT_LT(hero_->GetWorldPosition().x, 6.0f);
  EXPECT_EQ(music->GetZoneSong(), "market_theme");
  EXPECT_EQ(music->GetFrontSong(), "");

  // The band runs 3 either side of x = 9: the courtyard's song behind him, the market's ahead.
  const auto front = [&] { return (3.0f + hero_->GetWorldPosition().x - 9.0f) / 6.0f; };
  for (const float x : {6.2f, 8.0f, 9.0f, 10.5f, 11.8f}) {
    SCOPED_TRACE(x);
    ASSERT_TRUE(WalkTo(x));
    EXPECT_EQ(music->GetFrontSong(), "market_theme");
    EXPECT_EQ(music->GetBackSong(), "courtyard_theme");
    EXPECT_NEAR(music->GetFrontTarget(), front(), 3e-3f);
    EXPECT_NEAR(music->GetBackTarget(), 1.0f - front(), 3e-3f);
  }

  // Out of its east side the market's song plays on; back through and out of its west
  // side, the courtyard's.
  ASSERT_TRUE(WalkTo(12.5f));
  EXPECT_EQ(music->GetFrontSong(), "");
  EXPECT_EQ(music->GetZoneSong(), "market_theme");
  ASSERT_TRUE(WalkTo(5.5f));
  EXPECT_EQ(music->GetFrontSong(), "");
  EXPECT_EQ(music->GetZoneSong(), "courtyard_theme");
}

}  // namespace
