/*
 * Covers the script that holds the hero while Hannah's wind blows. Her battle-start message puts
 * it on him, and from then on it reads her phase, fan hits and facing and pushes him each frame.
 * The push is the phase's strength times 0.4 times a ground or hover factor. The same script takes
 * the debris hits, and it leaves the hero when his health is gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HannahTestSupport.h"
#include "foundation/TextData.h"
#include "levels/bayou/hurricane/TaddoInWind.h"
#include "objects/HitInfo.h"
#include "world/CollideTestSupport.h"

namespace {

class TaddoInWindTest : public hannah_test::HannahFixture {
 protected:
  void SetUp() override {
    HannahFixture::SetUp();
    Globals& g = GetGlobals();
    // The order here must match rows in TearDown, which restores by index; a new tuning value has
    // to go into both lists at the same place.
    saved_ = {g.hannahWindStrength1, g.hannahWindStrength2, g.hannahWindStrength3, g.hannahTaddoGroundwindfactor,
              g.hannahTaddoHoverwindfactor};
    g.hannahWindStrength1 = 1.3f;
    g.hannahWindStrength2 = 1.4f;
    g.hannahWindStrength3 = 1.6f;
    g.hannahTaddoGroundwindfactor = 0.15f;
    g.hannahTaddoHoverwindfactor = 3.0f;
    SetWorld(collide_test::MakeFloor(0.0f, 50.0f, 1));
  }
  void TearDown() override {
    Globals& g = GetGlobals();
    float* rows[] = {&g.hannahWindStrength1, &g.hannahWindStrength2, &g.hannahWindStrength3,
                     &g.hannahTaddoGroundwindfactor, &g.hannahTaddoHoverwindfactor};
    for (size_t i = 0; i < saved_.size(); ++i) *rows[i] = saved_[i];
    HannahFixture::TearDown();
  }

  // Hannah facing +x in a running battle, the hero in the wind.
  TaddoInWind* StartWind(HannahMain*& hannah) {
    hannah = MakeHannah(Vector3(-10.0f, 0.0f, 0.0f));
    hannah->GetNode()->SetRotation(Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f)));
    // With her own updates off, phase and fanHits stay as a test sets them; messages still reach
    // her.
    hannah->DisableUpdate();
    hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStart, 0);
    return dynamic_cast<TaddoInWind*>(hero->GetScript());
  }

 private:
  std::vector<float> saved_;
};

TEST_F(TaddoInWindTest, TheWindPushesHimAlongHerFacingGentlyOnTheGroundAndHardAloft) {
  struct Case {
    int32_t phase;
    float height;
    int32_t fanHits;
    bool control;
    float push;  // along +x, units per second
  };
  // The second factor is picked by onGround: phase 2 on the ground gives 1.4 * 0.4 * 0.15 = 0.084,
  // phase 3 aloft 1.6 * 0.4 * 3 = 1.92. Two fan hits do not weaken the push.
  const Case cases[] = {
      {1, 0.0f, 0, true, 1.3f * 0.4f * 0.15f},  // 0.078
      {1, 6.0f, 0, true, 1.3f * 0.4f * 3.0f},   // 1.56
      {2, 0.0f, 2, true, 1.4f * 0.4f * 0.15f},
      {3, 6.0f, 0, true, 1.6f * 0.4f * 3.0f},
      // Three fan hits still the wind; without control nothing of him moves.
      {1, 6.0f, 3, true, 0.0f},
      {1, 0.0f, 0, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << ", height " << c.height << ", " << c.fanHits
                                    << " hits, control " << c.control);
    HannahMain* hannah = nullptr;
    TaddoInWind* wind = StartWind(hannah);
    ASSERT_NE(wind, nullptr);
    hannah->phase = c.phase;
    hannah->fanHits = c.fanHits;
    hero->SetWorldPosition(Vector3(0.0f, c.height, 0.0f));
    // Starting from rest leaves the wind as the only source of movement along x.
    hero->velocity = Vector3();
    hero->onGround = c.height == 0.0f;
    hero->controlEnabled = c.control;
    const float x = hero->GetWorldPosition().x;
    Frame({wind});
    EXPECT_NEAR((hero->GetWorldPosition().x - x) / switch_test::kStep, c.push, 1e-4f);
    EXPECT_NEAR(hero->GetWorldPosition().z, 0.0f, 1e-5f);
    manager.RemoveCritter("hannah");
    // The next case starts its own battle and needs the hero back on his base script, with the
    // control that the last row takes away.
    hero->PopScriptsToBase();
    hero->controlEnabled = true;
    Frame({});
  }
}

TEST_F(TaddoInWindTest, EveryDebrisHitHurtsAndAHeroWithoutHealthLeavesTheWind) {
  const std::unique_ptr<TextData> damage =
      TextData::CreateFromText("[bayou]{ [hannah]{ [debris]{ damage = 1; } } }", "damage");
  manager.LoadDamageTable(*damage, "bayou");
  HannahMain* hannah = nullptr;
  TaddoInWind* wind = StartWind(hannah);
  ASSERT_NE(wind, nullptr);
  HitInfo hit;
  hit.source = "hannah";
  hit.attackKind = "debris";
  hero->health = 3;
  wind->HandleMessage(nullptr, TaddoMain::kMessageHit, &hit);
  EXPECT_EQ(hero->health, 2);
  // A hit starts no hit timer, so the second one a frame later hurts again: 3, 2, 1.
  EXPECT_EQ(hero->hitTimer, 0.0f);
  Frame({});
  wind->HandleMessage(nullptr, TaddoMain::kMessageHit, &hit);
  EXPECT_EQ(hero->health, 1);

  hero->health = 0;
  Frame({wind});
  EXPECT_FALSE(wind->IsAlive());
  EXPECT_EQ(HeroTop(), "taddomain");
}

}  // namespace
