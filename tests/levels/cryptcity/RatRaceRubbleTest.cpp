// The stomp's rubble: five rocks tell the boss once, after the last, whether they struck
// the rider, broke on the floor or were removed; a boss already going hears nothing; the
// impact area strikes the rat once and never the hero.

#include <gtest/gtest.h>

#include <algorithm>

#include "levels/cryptcity/ratrace/RockChunkMain.h"
#include "objects/HitInfo.h"
#include "RatRaceTestSupport.h"
#include "world/CollideTestSupport.h"

namespace {

using ratrace_test::Listener;

class RatRaceRubbleTest : public ratrace_test::RatRaceFixture {
 protected:
  void SetUp() override {
    RatRaceFixture::SetUp();
    SetWorld(collide_test::MakeFloor(0.0f, 50.0f, 1));
    boss = Make<Listener>("mrsg");
    rat = Make<Listener>("rodeorat", Vector3(10.0f, 0.0f, 0.0f));
    rat->GetCritter()->kind = kCritterCreature;
    rat->GetCritter()->SetRadius(0.3f);
    hero->SetPosition(Vector3(-10.0f, 0.0f, 0.0f));
  }

  RockChunkMain* SpawnRock(int n, const Vector3& at) {
    Critter* rock = manager.SpawnCritter(FormatString("rockchunk%02i", n), "RockChunk", nullptr, ModelHandle(), at,
                                         Quaternion(), 0);  // by hand: the boss's stomp
    EXPECT_NE(rock, nullptr);
    rock->SetRadius(0.2f);
    rock->SetHeight(0.2f);
    return rock != nullptr ? dynamic_cast<RockChunkMain*>(rock->GetScript()) : nullptr;
  }

  // Frames of every live rock and impact area.
  void RubbleFrames(int count) {
    for (int i = 0; i < count; ++i) {
      std::vector<TorvaScript*> scripts;
      for (const char* prefix : {"rockchunk", "rockimpactweapon"}) {
        std::vector<Critter*> found;
        manager.CollectCrittersByPrefix(found, prefix, 0);
        for (Critter* c : found) {
          if (TorvaScript* s = c->GetScript()) scripts.push_back(s);
        }
      }
      Frame(scripts);
      scene_delete_test::FlushSceneDeletes();
    }
  }

  Listener* boss = nullptr;
  Listener* rat = nullptr;
};

TEST_F(RatRaceRubbleTest, FiveRocksTellTheBossOnceAfterTheLastHoweverTheyEnd) {
  std::vector<RockChunkMain*> rocks;
  for (int n = 1; n <= 5; ++n) rocks.push_back(SpawnRock(n, Vector3(static_cast<float>(n) * 3.0f - 9.0f, 4.0f, 5.0f)));
  EXPECT_EQ(RockChunkMain::LiveCount(), 5);
  // One is removed, one comes down on the rider, three break on the floor.
  manager.RemoveCritter("rockchunk01");
  scene_delete_test::FlushSceneDeletes();
  hero->SetPosition(Vector3(-3.0f, 0.0f, 5.0f));  // by hand: the rider under rock 2
  for (RockChunkMain* rock : {rocks[1], rocks[2], rocks[3]}) rock->OnTimer(RockChunkMain::kFallTimer);
  RubbleFrames(90);
  EXPECT_EQ(rat->log, (std::vector<int32_t>{ratrace::kRatRockStrike}));
  EXPECT_EQ(RockChunkMain::LiveCount(), 1);
  EXPECT_TRUE(boss->log.empty());
  rocks[4]->OnTimer(RockChunkMain::kFallTimer);
  RubbleFrames(90);
  EXPECT_EQ(RockChunkMain::LiveCount(), 0);
  EXPECT_EQ(boss->log, (std::vector<int32_t>{23}));
}

TEST_F(RatRaceRubbleTest, ABossAlreadyGoingHearsNothingFromTheLastRock) {
  SpawnRock(1, Vector3(0.0f, 4.0f, 0.0f));
  std::vector<int32_t> heard;
  boss->heard = &heard;
  boss->GetNode()->Destroy();  // by hand: the zone's teardown takes her first
  manager.RemoveCritter("rockchunk01");
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(RockChunkMain::LiveCount(), 0);
  EXPECT_TRUE(heard.empty());
}

TEST_F(RatRaceRubbleTest, TheImpactAreaStrikesTheRatOnceAndNeverTheHero) {
  hero->SetPosition(Vector3(10.3f, 0.0f, 0.3f));  // by hand: the rider beside the rat
  RockChunkMain* rock = SpawnRock(1, Vector3(10.0f, 0.6f, 0.5f));
  rock->OnTimer(RockChunkMain::kFallTimer);
  int strikes = 0;
  for (int i = 0; i < 60; ++i) {
    RubbleFrames(1);
    strikes = static_cast<int>(std::count(rat->log.begin(), rat->log.end(), 0));
  }
  EXPECT_EQ(RockChunkMain::LiveCount(), 0);
  EXPECT_EQ(strikes, 1);
  for (const Delivery& d : deliveries) EXPECT_FALSE(d.receiver == heroBase && d.number == 0);
}

}  // namespace
