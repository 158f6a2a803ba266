// The fortune teller: message 26 answers the coins still missing (5 down to 0, never
// below) into an int; a use without a coin only tells the fortune of the count; each
// coin lights the booth, tells the next fortune and holds the hero 0.1 s before the
// booth closes again; the fifth uses the hatch camera, opens the booth's door, removes
// the HUD counter, holds him 2 s and leaves the booth open; the count is saved.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MidwayPropsTestSupport.h"
#include "core/LocalizedStrings.h"
#include "foundation/TextData.h"
#include "levels/carnival/midway/FortuneTellerMain.h"
#include "render/lights/LightNode.h"

namespace {

using midway_test::MidwayFixture;
using switch_test::RecordingTarget;

class FortuneTellerTest : public MidwayFixture {
 protected:
  void SetUp() override {
    MidwayFixture::SetUp();
    ReadLocators(midway_test::kMidwayLocators);
    auto* node = new Critter();
    node->SetName("Fortuneteller");
    // placed by hand: this test covers this one behaviour alone
    node->SetPosition(Vector3(0.0f, 0.0f, 8.0f));
    Scene().AddNode(node, 0);
    manager.RegisterCritter("Fortuneteller", node);
    teller = new FortuneTellerMain(node);
    node->AttachScript(teller);
    door = Make<RecordingTarget>("fortuneTellerDoor");
    gate = Make<RecordingTarget>("gate_fortune");
    teller->HandleMessage(gate, BasicDoorMain::kMessageLink, 0);  // sent by hand: the zone's link alone
    teller->HandleMessage(nullptr, FortuneTellerMain::kMessageZoneLoaded, 0);  // sent by hand: the booth alone
    hero->SetWorldPosition(Vector3(1.0f, 0.0f, 6.0f));
    GetLocalizedStrings().ClearMisses();
  }

  FortuneCoinMain* Coin(const std::string& name) {
    return MakeProp<FortuneCoin, FortuneCoinMain>(name, FortuneTellerMain::kCoinType);
  }

  int32_t Missing(MessageArgument argument = MessageArgument()) {
    int32_t answer = -7;
    // sent by hand: the query alone
    teller->HandleMessage(nullptr, FortuneTellerMain::kMessageMissingCoins,
                          argument.IsNull() ? MessageArgument(&answer) : argument);
    return answer;
  }

  // The key of the last fortune asked of the strings (the test strings have none).
  std::vector<std::string> FortunesAsked() {
    std::vector<std::string> keys;
    for (const auto& [key, count] : GetLocalizedStrings().GetMisses()) {
      if (key.starts_with("fortune")) keys.push_back(key);
    }
    GetLocalizedStrings().ClearMisses();
    return keys;
  }

  LightNode* Light() { return dynamic_cast<LightNode*>(teller->lightNode.Get()); }

  // A coin into the booth, through to the hero's release.
  void Insert(const std::string& coinName) {
    FortuneCoinMain* coin = Coin(coinName);
    Carry(coin);
    teller->Activate();
    Run(landorides_test::kWalkSeconds + 0.1f, {coin, teller});
  }

  FortuneTellerMain* teller = nullptr;
  RecordingTarget* door = nullptr;
  RecordingTarget* gate = nullptr;
};

TEST_F(FortuneTellerTest, TheMissingCoinsQueryAnswersFiveDownToNoneAndWritesOnlyThroughAPointer) {
  const struct {
    int32_t count;
    int32_t missing;
  } cases[] = {{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {5, 0}, {6, 0}, {40, 0}, {-3, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    teller->coinCount = c.count;
    EXPECT_EQ(Missing(), c.missing);
  }
  // A plain number is no place to write.
  teller->coinCount = 3;
  EXPECT_EQ(Missing(MessageArgument(26)), -7);
}

TEST_F(FortuneTellerTest, AUseWithoutACoinTellsTheFortuneOfTheCountAndChangesNothing) {
  const struct {
    int32_t count;
    const char* key;
  } cases[] = {{0, "fortune0"}, {3, "fortune3"}, {5, "fortune5"}, {9, "fortune5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    teller->coinCount = c.count;
    hud->AddOnScreenTextNarrow("earlier line", 1);
    teller->Activate();
    EXPECT_EQ(FortunesAsked(), std::vector<std::string>{c.key});
    EXPECT_EQ(hud->GetOnScreenLines().size(), 1u);
    EXPECT_EQ(teller->coinCount, c.count);
    EXPECT_EQ(teller->state, BasicDoorMain::kStateClosed);
    EXPECT_EQ(CurrentCamera(), "taddocam");
    EXPECT_EQ(hero->GetScript(), heroBase);
  }
  // Something other than a coin counts as nothing.
  auto* other = MakeProp<FortuneCoin, FortuneCoinMain>("bowlingball", "bowlingball");
  teller->coinCount = 2;
  Carry(other);
  teller->Activate();
  EXPECT_EQ(teller->coinCount, 2);
  EXPECT_EQ(hero->carriedObject.Get(), other->GetNode());
}

TEST_F(FortuneTellerTest, ACoinLightsTheBoothTellsTheNextFortuneAndClosesItAfterATenthOfASecond) {
  ASSERT_NE(Light(), nullptr);
  EXPECT_FALSE(Light()->IsEnabled());
  FortuneCoinMain* coin = Coin("bubbacoin");
  Carry(coin);
  teller->Activate();
  EXPECT_EQ(teller->coinCount, 1);
  EXPECT_EQ(CurrentCamera(), "camera_fortuneteller");
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(0.0f, 0.0f, 8.0f));
  EXPECT_EQ(ClipOf(hero), "taddo_insertcoin");
  EXPECT_EQ(ClipOf(coin->GetCritter()), "fortunecoin_insert");
  EXPECT_TRUE(hero->coinInserted);
  EXPECT_EQ(hero->GetShadow(), nullptr);
  EXPECT_NE(hero->GetScript(), heroBase);
  // The coin's clip ends: the booth opens, lit, and the coin is gone.
  Run(landorides_test::kWalkSeconds + switch_test::kStep, {coin});
  EXPECT_FALSE(coin->IsAlive());
  EXPECT_EQ(hero->carriedObject.Get(), nullptr);
  EXPECT_EQ(teller->state, BasicDoorMain::kStateOpening);
  EXPECT_TRUE(Light()->IsEnabled());
  // The booth's clip ends: the fortune of one coin, and 0.1 s later he is free.
  Run(landorides_test::kWalkSeconds + switch_test::kStep, {teller});
  EXPECT_EQ(FortunesAsked(), std::vector<std::string>{"fortune1"});
  Run(0.15f, {teller});
  EXPECT_FALSE(Light()->IsEnabled());
  EXPECT_EQ(teller->state, BasicDoorMain::kStateClosed);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_EQ(hero->GetScript(), heroBase);
  EXPECT_FALSE(hero->coinInserted);
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(-3.0f, 0.0f, 5.0f));
  EXPECT_TRUE(door->log.empty());
  // The linked critter hears only the booth at rest (8), never the opening (20).
  EXPECT_EQ(std::count(gate->log.begin(), gate->log.end(), "Fortuneteller 20"), 0);
}

TEST_F(FortuneTellerTest, TheFifthCoinOpensTheHatchRemovesTheCounterAndLeavesTheBoothOpen) {
  teller->coinCount = 4;
  teller->HandleMessage(nullptr, FortuneTellerMain::kMessageHeroArrived, 0);  // sent by hand: the arrival alone
  TorvaSceneNode* counter = teller->hudNode.Get();
  ASSERT_NE(counter, nullptr);
  FortuneCoinMain* coin = Coin("mysterycoin");
  Carry(coin);
  teller->Activate();
  EXPECT_EQ(teller->coinCount, 5);
  EXPECT_EQ(CurrentCamera(), "camera_fortunehatch");
  EXPECT_EQ(gate->log.back(), "Fortuneteller 20");
  Run(landorides_test::kWalkSeconds + switch_test::kStep, {coin});
  Run(landorides_test::kWalkSeconds + switch_test::kStep, {teller});
  EXPECT_EQ(door->log, std::vector<std::string>{"Fortuneteller 20"});
  EXPECT_FALSE(counter->IsAlive());
  EXPECT_EQ(teller->hudNode.Get(), nullptr);
  EXPECT_EQ(FortunesAsked(), std::vector<std::string>{"fortune5"});
  // Held for 2 s, not 0.1.
  Run(1.9f, {teller});
  EXPECT_NE(hero->GetScript(), heroBase);
  Run(0.2f, {teller});
  EXPECT_EQ(hero->GetScript(), heroBase);
  EXPECT_EQ(teller->state, BasicDoorMain::kStateOpen);
}

TEST_F(FortuneTellerTest, TheCounterComesWithTheArrivalOnlyWhileCoinsAreMissing) {
  for (const int32_t count : {0, 4, 5, 7}) {
    SCOPED_TRACE(count);
    teller->coinCount = count;
    teller->hudNode.Clear();
    teller->HandleMessage(nullptr, FortuneTellerMain::kMessageHeroArrived, 0);  // sent by hand: the arrival alone
    auto* counter = dynamic_cast<FortuneCoinHud*>(teller->hudNode.Get());
    EXPECT_EQ(counter != nullptr, count < FortuneTellerMain::kCoinsNeeded);
    if (counter != nullptr) {
      EXPECT_EQ(FortuneCoinHud::AskMissingCoins(), FortuneTellerMain::kCoinsNeeded - count);
      counter->Destroy();
    }
  }
}

TEST_F(FortuneTellerTest, WithoutTheTellerOrTheLocatorsOnlyTheStepsThatNeedThemAreSkipped) {
  auto* counter = new FortuneCoinHud();
  Scene().AddNode(counter, 0);
  hud->fadeActive = false;
  counter->LateUpdate();
  EXPECT_EQ(counter->icon.x, FortuneCoinHud::kIconX);
  EXPECT_EQ(counter->icon.y, FortuneCoinHud::kIconY);
  teller->GetNode()->Destroy();
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(FortuneCoinHud::AskMissingCoins(), -1);
  counter->Render(Matrix4());
  // A booth in a zone without its locators still lights up and lets the hero go.
  locators->Clear();
  auto* node = new Critter();
  node->SetName("fortuneteller");
  Scene().AddNode(node, 0);
  manager.RegisterCritter("fortuneteller", node);
  auto* lone = new FortuneTellerMain(node);
  node->AttachScript(lone);
  lone->HandleMessage(nullptr, FortuneTellerMain::kMessageZoneLoaded, 0);  // sent by hand: the booth alone
  ASSERT_NE(lone->lightNode.Get(), nullptr);
  FortuneCoinMain* coin = Coin("trailercoin");
  Carry(coin);
  lone->Activate();
  EXPECT_EQ(FortuneCoinHud::AskMissingCoins(), 4);
  Run(landorides_test::kWalkSeconds + switch_test::kStep, {coin});
  Run(landorides_test::kWalkSeconds + 0.2f, {lone});
  EXPECT_EQ(hero->GetScript(), heroBase);
  // He stays at the booth (the drop may nudge him a hair).
  EXPECT_NEAR(hero->GetWorldPosition().x, 0.0f, 0.01f);
  EXPECT_NEAR(hero->GetWorldPosition().z, 0.0f, 0.01f);
  EXPECT_EQ(lone->state, BasicDoorMain::kStateClosed);
}

TEST_F(FortuneTellerTest, TheCountAndTheBoothStateComeBackFromTheSavedLines) {
  teller->coinCount = 3;
  const std::string saved = teller->SaveVariables();
  EXPECT_NE(saved.find("CoinCount = 3;"), std::string::npos);
  const std::unique_ptr<TextData> section = TextData::CreateFromText("[x]{" + saved + "}", "zone");
  ASSERT_NE(section, nullptr);
  const TextData* block = section->FindSection("x", true);
  ASSERT_NE(block, nullptr);
  teller->coinCount = 0;
  teller->LoadVariables(*block);
  EXPECT_EQ(teller->coinCount, 3);
  EXPECT_EQ(teller->SaveVariables(), saved);
}

}  // namespace
