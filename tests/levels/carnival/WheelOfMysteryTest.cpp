#include "levels/carnival/midway/WheelOfMysteryMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "MidwayGamesTestSupport.h"
#include "levels/carnival/midway/BubbaGatorDoorsMain.h"
#include "objects/Critter.h"
#include "platform/HeadlessGpu.h"
#include "render/assets/TextureCache.h"
#include "render/models/GatorNode.h"
#include "render/models/TextureSwapList.h"
#include "world/AnimationInstance.h"

namespace {

using midway_games_test::kShortWheelSeconds;
using midway_games_test::kWheelSeconds;
using midway_games_test::MidwayGamesFixture;
using midway_games_test::RecordingTarget;

TEST(WheelOfMysterySectors, TheClipTimeLessTheOffsetWrapsIntoTwelveSectors) {
  const float below12 = std::nextafter(kWheelSeconds, 0.0f);
  const struct {
    float time;
    float duration;
    int32_t sector;
  } cases[] = {
      // A 12 s clip: sectors of 1 s from 3.93 s on, the first 3.93 s wrapping round the end.
      {0.0f, kWheelSeconds, 8},
      {3.92f, kWheelSeconds, 11},
      {3.93f, kWheelSeconds, 0},
      {4.95f, kWheelSeconds, 1},
      {below12, kWheelSeconds, 8},
      // A time outside the clip wraps too.
      {kWheelSeconds + 3.93f, kWheelSeconds, 0},
      {-1.0f, kWheelSeconds, 7},
      // A clip shorter than the offset: sectors of 1/6 s, never outside the table.
      {0.0f, kShortWheelSeconds, 0},
      {1.9f, kShortWheelSeconds, 11},
      {1.0f, kShortWheelSeconds, 6},
      {std::nextafter(kShortWheelSeconds, 0.0f), kShortWheelSeconds, 0},
      // No clip length: no sector, so no prize.
      {0.0f, 0.0f, -1},
      {3.0f, -2.0f, -1},
      {std::numeric_limits<float>::quiet_NaN(), kWheelSeconds, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time << " of " << c.duration);
    EXPECT_EQ(WheelOfMysteryMain::SectorAt(c.time, c.duration), c.sector);
  }
  // Every time of a short clip lands in the table.
  for (float t = 0.0f; t < kShortWheelSeconds; t += 0.01f) {
    const int32_t sector = WheelOfMysteryMain::SectorAt(t, kShortWheelSeconds);
    EXPECT_GE(sector, 0);
    EXPECT_LE(sector, 11);
  }
}

class WheelOfMystery : public MidwayGamesFixture {
 protected:
  void SetUp() override {
    MidwayGamesFixture::SetUp();
    doors = Make<WheelOfMysteryDoorsMain>("WheelOfMysteryDoors");
    coin = Make<RecordingTarget>("mysterycoin");
    lever = Make<switch_wheelOfMysteryMain>("switch_wheelOfMystery");
    lever->target = "WheelOfMystery";
    wheel = Make<WheelOfMysteryMain>("WheelOfMystery");
    textures = std::make_unique<TextureCache>(&device);
    const uint8_t texel[4] = {0x80, 0xC0, 0xFF, 0xFF};
    for (const char* name : {"wheelmysterymidway800", "wheelmysterymidwaycoins800"}) {
      wheelTextures.push_back(textures->GetOrCreateCustomTexture(name, texel, 1, 1, platform::GpuFormat::B8G8R8A8_Unorm));
      ASSERT_TRUE(wheelTextures.back());
    }
  }

  void TearDown() override {
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    wheelTextures.clear();
    textures.reset();
    MidwayGamesFixture::TearDown();
  }

  // What the wheel's face shows in place of its plain texture; null for itself.
  TextureHandle FaceSwap() const {
    const TextureSwapList* swaps = WheelModel()->GetTextureSwaps();
    if (swaps == nullptr) return TextureHandle();
    const TextureHandle face = swaps->Resolve(wheelTextures[0]);
    return face == wheelTextures[0] ? TextureHandle() : face;
  }

  GatorNode* WheelModel() const { return wheel->GetCritter(); }

  // The zone-loaded broadcast with the wheel on its clip (sent by hand: the load is not
  // under test); the lever links itself to the wheel.
  void ZoneLoaded(const char* clip) {
    if (clip != nullptr) WheelModel()->SetAnimation(FindHeroClip(clip), true, false);
    doors->HandleMessage(nullptr, 6, 0);  // by hand: the load is not under test
    wheel->HandleMessage(nullptr, 6, 0);  // by hand: the load is not under test
    wheel->HandleMessage(lever, WheelOfMysteryMain::kMessageLink, 0);  // by hand: the lever's link alone
  }

  // A spin (the lever's use by hand: the pull alone) stopped at the clip time: the wheel is
  // slowed to a stop on its next update; then the lever comes back up.
  void SpinAndStopAt(float clipTime) {
    ASSERT_TRUE(lever->IsActivatable());
    lever->Activate();  // by hand: the pull alone
    ASSERT_TRUE(RunUntil([&] { return wheel->GetUpdateCount() > 0; }, 2.0f, {lever}));
    EXPECT_EQ(CurrentCamera(), "camera_wheelofmystery");
    EXPECT_GE(WheelModel()->GetAnimationSpeed(), 3.0f);
    EXPECT_LT(WheelModel()->GetAnimationSpeed(), 4.0f);
    WheelModel()->SetAnimationSpeed(0.01f);
    if (const AnimationInstanceRef clip = WheelModel()->GetAnimation()) clip->SetTime(clipTime);  // placed by hand: the stop alone
    Frame({wheel});
    EXPECT_EQ(wheel->GetUpdateCount(), 0) << "stopped";
    EXPECT_TRUE(RunUntil([&] { return lever->state == SwitchMain::kStateUp; }, 3.0f, {lever}));
  }

  WheelOfMysteryDoorsMain* doors = nullptr;
  RecordingTarget* coin = nullptr;
  platform::HeadlessGpuDevice device;
  std::unique_ptr<TextureCache> textures;
  std::vector<TextureHandle> wheelTextures;
  switch_wheelOfMysteryMain* lever = nullptr;
  WheelOfMysteryMain* wheel = nullptr;
};

TEST_F(WheelOfMystery, TheFirstCoinSectorShowsTheCoinAndLaterOnesGiveAnExtraLife) {
  ZoneLoaded("wheelofmystery_spin");
  EXPECT_FLOAT_EQ(wheel->duration, kWheelSeconds);
  EXPECT_TRUE(Hidden(coin->GetNode()));
  EXPECT_EQ(doors->state, BasicDoorMain::kStateOpen);
  // The face with the coins while the coin waits to be won.
  EXPECT_EQ(FaceSwap(), wheelTextures[1]);

  // Sector 1 (clip time 4.93 s): the coin, once.
  SpinAndStopAt(4.95f);
  EXPECT_EQ(wheel->lastSector, 1);
  EXPECT_FALSE(Hidden(coin->GetNode()));
  EXPECT_TRUE(wheel->didCoin);
  EXPECT_FALSE(FaceSwap());
  EXPECT_TRUE(wheel->lastPrize.empty());
  EXPECT_EQ(manager.FindCritter("extralifeofmystery"), nullptr);
  EXPECT_EQ(CurrentCamera(), "camera_wheelreward");
  Run(1.1f, {wheel});
  EXPECT_EQ(CurrentCamera(), "taddocam");

  // Sector 5 once the coin is won: an extra life at the reward locator, and no spin while it waits.
  SpinAndStopAt(8.95f);
  EXPECT_EQ(wheel->lastSector, 5);
  Critter* life = manager.FindCritter("extralifeofmystery");
  ASSERT_NE(life, nullptr);
  EXPECT_NE(dynamic_cast<ExtraLifeOfMysteryMain*>(life->GetScript()), nullptr);
  EXPECT_FLOAT_EQ(life->GetWorldPosition().x, 3.0f);
  EXPECT_EQ(wheel->lastPrize, life->GetName());
  EXPECT_FALSE(wheel->IsActivatable());
  EXPECT_FALSE(lever->IsActivatable());

  // The hero collects it (touched by hand: the pickup alone); the wheel is free again.
  hero->health = hero->maxHealth = 3;
  const int32_t lives = hero->fields.lives;
  life->GetScript()->OnCollidedBy(0, hero, nullptr);  // by hand: the pickup alone
  EXPECT_EQ(hero->fields.lives, lives + 1);
  EXPECT_FALSE(life->IsAlive());
  EXPECT_TRUE(wheel->IsActivatable());

  // Saved and reloaded, a won coin stays shown.
  auto* again = Reloaded<WheelOfMysteryMain>(*wheel, "wheelcopy");
  EXPECT_TRUE(again->didCoin);
  coin->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  again->HandleMessage(nullptr, 6, 0);  // by hand: the load is not under test
  EXPECT_FALSE(Hidden(coin->GetNode()));
  EXPECT_TRUE(again->GetCritter()->GetTextureSwaps() == nullptr || again->GetCritter()->GetTextureSwaps()->IsEmpty());
}

TEST_F(WheelOfMystery, APrizeFrogShutsTheDoorsUntilTheHeroDies) {
  ZoneLoaded("wheelofmystery_spin");
  SpinAndStopAt(3.93f);
  EXPECT_EQ(wheel->lastSector, 0);
  Critter* frog = manager.FindCritter("frogofmystery");
  ASSERT_NE(frog, nullptr);
  auto* frogScript = dynamic_cast<FrogOfMysteryMain*>(frog->GetScript());
  ASSERT_NE(frogScript, nullptr);
  EXPECT_EQ(frog->GetTypeName(), "pitfrog");
  // It told the wheel as it was made.
  EXPECT_EQ(wheel->frogs, 1);
  EXPECT_EQ(doors->state, BasicDoorMain::kStateClosing);
  EXPECT_FALSE(wheel->IsActivatable());
  EXPECT_FALSE(lever->IsActivatable());
  EXPECT_TRUE(Hidden(coin->GetNode())) << "a frog sector is no coin";

  // The hero died: the frog goes and the doors open (the respawn sent by hand to both).
  frogScript->HandleMessage(nullptr, PitFrogMain::kMessageHeroRespawned, 0);  // by hand: the respawn alone
  doors->HandleMessage(nullptr, BubbaGatorDoorsMain::kMessageRespawned, 0);  // by hand: the respawn alone
  ScriptManager::Instance().FlushDeletes();
  EXPECT_EQ(manager.FindCritter("frogofmystery"), nullptr);
  EXPECT_EQ(wheel->frogs, 0);
  EXPECT_EQ(doors->state, BasicDoorMain::kStateOpening);
  EXPECT_TRUE(wheel->IsActivatable());
}

TEST_F(WheelOfMystery, AnUncollectedPrizeGoesWithTheNextSpin) {
  ZoneLoaded("wheelofmystery_spin");
  wheel->didCoin = true;
  SpinAndStopAt(4.95f);
  ASSERT_NE(manager.FindCritter("extralifeofmystery"), nullptr);
  // The lever asks the wheel, which refuses; a spin started anyway takes the prize away.
  EXPECT_FALSE(lever->IsActivatable());
  wheel->Activate();  // by hand: the clean-up alone
  ScriptManager::Instance().FlushDeletes();
  EXPECT_EQ(manager.FindCritter("extralifeofmystery"), nullptr);
}

TEST_F(WheelOfMystery, AWheelWithoutAClipLengthGivesNoPrize) {
  // A clip shorter than the offset still gives a sector of the table.
  ZoneLoaded("wheelofmystery_short");
  EXPECT_FLOAT_EQ(wheel->duration, kShortWheelSeconds);
  SpinAndStopAt(0.5f);
  EXPECT_EQ(wheel->lastSector, 3);
  EXPECT_NE(manager.FindCritter("frogofmystery"), nullptr);
  manager.FindCritter("frogofmystery")->Kill(false);  // by hand: the frog's end alone
  ScriptManager::Instance().FlushDeletes();
  EXPECT_EQ(wheel->frogs, 0);

  // No clip at all: the wheel stops with no sector and hands the view back.
  WheelModel()->ClearAnimation();
  wheel->HandleMessage(nullptr, 6, 0);  // by hand: the load is not under test
  EXPECT_FLOAT_EQ(wheel->duration, 0.0f);
  wheel->Activate();  // by hand: the spin alone
  Frame({wheel});
  EXPECT_EQ(wheel->GetUpdateCount(), 0);
  EXPECT_EQ(manager.FindCritter("frogofmystery"), nullptr);
  EXPECT_EQ(manager.FindCritter("extralifeofmystery"), nullptr);
  EXPECT_FALSE(wheel->didCoin);
  EXPECT_EQ(CurrentCamera(), "taddocam");
}

}  // namespace
