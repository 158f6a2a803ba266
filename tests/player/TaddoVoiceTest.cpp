// The hero's quips: their chances, the quiet time after one, and the forced first
// quip on coming back to life.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "player/HeroTestSupport.h"
#include "scene/WaveAsset.h"

namespace {

class TaddoVoice : public hero_test::HeroFixture {
 protected:
  void SetUp() override {
    HeroFixture::SetUp();
    hero = MakeHero();
    for (const char* name : {"quip_a", "quip_b"}) waves_.push_back(std::make_unique<WaveAsset>(name));
  }

  void FillBag(int32_t kind) {
    for (const auto& wave : waves_) hero->quips[kind].push_back(Taddo::SoundHandle(wave.get()));
  }

  // Tries a quip of the kind out of the quiet time, as many times as asked.
  int Quips(int32_t kind, int tries) {
    int said = 0;
    for (int i = 0; i < tries; ++i) {
      hero->voiceLines.quietTime = 0.0f;
      if (hero->MaybeSayQuip(kind)) ++said;
    }
    return said;
  }

  void TearDown() override {
    // The quip nodes hold the waves.
    hero->Destroy();
    Flush();
    HeroFixture::TearDown();
  }

  Taddo* hero = nullptr;

 private:
  std::vector<std::unique_ptr<WaveAsset>> waves_;
};

TEST_F(TaddoVoice, AChanceOfNoneNeverQuipsAndOfAllAlwaysDoes) {
  FillBag(Taddo::kQuipDamage);
  GetGlobals().taddoQuipChanceDamage = 0;
  EXPECT_EQ(Quips(Taddo::kQuipDamage, 50), 0);
  GetGlobals().taddoQuipChanceDamage = 100;
  EXPECT_EQ(Quips(Taddo::kQuipDamage, 50), 50);
  // An empty bag says nothing whatever the chance.
  EXPECT_EQ(Quips(Taddo::kQuipPickup, 5), 0);
}

TEST_F(TaddoVoice, NoQuipDuringTheQuietTimeAfterOne) {
  FillBag(Taddo::kQuipDamage);
  GetGlobals().taddoQuipChanceDamage = 100;
  hero->voiceLines.quietTime = 0.0f;
  ASSERT_TRUE(hero->MaybeSayQuip(Taddo::kQuipDamage));
  EXPECT_FLOAT_EQ(hero->voiceLines.quietTime, 3.5f);
  EXPECT_FALSE(hero->MaybeSayQuip(Taddo::kQuipDamage));
  hero->quipsEnabled = false;
  EXPECT_EQ(Quips(Taddo::kQuipDamage, 3), 0);
}

TEST_F(TaddoVoice, TheFirstResurrectionOfALevelAlwaysQuips) {
  FillBag(Taddo::kQuipResurrect);
  GetGlobals().taddoQuipChanceResurrect = 0;
  EXPECT_EQ(Quips(Taddo::kQuipResurrect, 3), 0);
  GetGlobals().taddoQuipChanceResurrect = 1;
  hero->resurrectQuipForced = true;
  EXPECT_EQ(Quips(Taddo::kQuipResurrect, 1), 1);
  EXPECT_FALSE(hero->resurrectQuipForced);
}

}  // namespace
