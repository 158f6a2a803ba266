// Trolley stop signs and trolleys: discovering a stop, calling the trolley, the ride
// out to the map, and a trolley bringing the hero out within his own area.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "scene/ScriptManager.h"
#include "shared/TrolleyStop.h"
#include "shared/TrolleyTestSupport.h"

namespace {

class TrolleyStopTest : public trolley_test::TrolleyFixture {
 protected:
  template <typename T>
  T* Make(Critter* critter, const char* className) {
    auto* script = dynamic_cast<T*>(ScriptManager::Instance().CreateScript(className, critter));
    EXPECT_NE(script, nullptr);
    if (script != nullptr) critter->AttachScript(script);
    return script;
  }

  // A sign at the origin (2 high, radius 0.5), its trolley "trolley" and a use pad at
  // (3, 0, 1), linked as the level-loaded message links them.
  void MakeStop() {
    sign = Make<SignTrolleyMain>(Spawn("signtrolley"), "SignTrolleyMain");
    trolleyNode = Spawn("trolley", "plain", Vector3(0.0f, 0.0f, 4.0f));
    trolley = Make<TrolleyMain>(trolleyNode, "TrolleyMain");
    pad = Logged("activator_sign");
    pad->SetWorldPosition(Vector3(3.0f, 0.0f, 1.0f));
    sign->HandleMessage(nullptr, SignTrolleyMain::kMessageLevelLoaded, 0);
    sign->HandleMessage(pad->GetScript(), SignTrolleyMain::kMessageLink, 0);
  }

  // The clip playing on the trolley ends. Our test world has no trolley clips, so the
  // ends the trolley queues for missing clips are dropped and delivered one at a time.
  void NextClipEnd() {
    trolley->ClearMessages();
    trolley->OnAnimationFinished();
  }
  std::string HeroTop() const { return hero->GetScript() != nullptr ? hero->GetScript()->GetClassName() : ""; }

  SignTrolleyMain* sign = nullptr;
  Critter* trolleyNode = nullptr;
  TrolleyMain* trolley = nullptr;
  Critter* pad = nullptr;
};

TEST_F(TrolleyStopTest, WalkingUpToAnUntaggedSignDiscoversTheStopOnceUnderTheAreaName) {
  EnterLevel("game:\\levels\\frenchQuarter", "CourtYard");
  struct Case {
    Vector3 hero;
    bool tags;
  };
  // Height 2 and radius 0.5: -1 < dy < 2, and dx² + dz² < 2 (the radius times 4).
  const Case cases[] = {{Vector3(1.5f, 0.0f, 0.0f), false}, {Vector3(1.0f, 0.0f, 0.9f), true},
                        {Vector3(0.0f, -1.0f, 0.0f), false}, {Vector3(0.0f, -0.9f, 0.0f), true},
                        {Vector3(0.0f, 2.0f, 0.0f), false},  {Vector3(0.0f, 1.9f, 0.0f), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hero.y + c.hero.x);
    registry().ClearStops();
    auto* critter = Spawn("signtrolley");
    auto* script = Make<SignTrolleyMain>(critter, "SignTrolleyMain");
    ASSERT_GT(script->GetUpdateCount(), 0);
    hero->SetWorldPosition(c.hero);
    script->Update();
    EXPECT_EQ(script->tagged, c.tags);
    EXPECT_EQ(registry().GetStopCount(), c.tags ? 1u : 0u);
    if (c.tags) {
      const TrolleyStop& stop = registry().GetStops().at("courtyard");
      EXPECT_EQ(stop.level, "frenchQuarter");
      EXPECT_EQ(stop.area, "CourtYard");
      EXPECT_EQ(stop.trolley, "trolley");
      // Discovered once: no more updates, and tagging again registers nothing.
      EXPECT_EQ(script->GetUpdateCount(), 0);
      registry().ClearStops();
      script->HandleMessage(nullptr, SignTrolleyMain::kMessageTag, 0);
      EXPECT_EQ(registry().GetStopCount(), 0u);
    }
    critter->Destroy();
    Flush();
  }
}

TEST_F(TrolleyStopTest, ASavedSignKeepsItsTagAndTrolleyButTakesTheAreaAsItsStopName) {
  auto* script = Make<SignTrolleyMain>(Spawn("signtrolley"), "SignTrolleyMain");
  const std::unique_ptr<TextData> saved =
      TextData::CreateFromText("tagged = 1; stopname = elsewhere; trolleyname = trolley_b;", "signtrolley");
  script->LoadVariables(*saved);
  EXPECT_TRUE(script->tagged);
  EXPECT_EQ(script->stopName, "courtyard");
  EXPECT_EQ(script->trolleyName, "trolley_b");
  // A tagged sign does not look for the hero again.
  EXPECT_EQ(script->GetUpdateCount(), 0);
  const std::string lines = script->SaveVariables();
  EXPECT_NE(lines.find("\t\ttagged = 1;\n\t\tstopname = courtyard;\n\t\ttrolleyname = trolley_b;\n"), std::string::npos)
      << lines;

  const std::unique_ptr<TextData> untagged = TextData::CreateFromText("stopname = x;", "signtrolley");
  script->LoadVariables(*untagged);
  EXPECT_FALSE(script->tagged);
  EXPECT_EQ(script->trolleyName, "trolley");
  EXPECT_GT(script->GetUpdateCount(), 0);
}

TEST_F(TrolleyStopTest, ASingleKnownStopNeverCallsTheTrolley) {
  MakeStop();
  EXPECT_FALSE(sign->IsActivatable());
  sign->Tag();
  ASSERT_TRUE(sign->IsActivatable());
  ASSERT_EQ(registry().GetStopCount(), 1u);
  sign->Activate();
  EXPECT_EQ(trolley->state, TrolleyMain::kStateAway);
  EXPECT_TRUE(trolleyNode->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(trolleyUi.calls, (std::vector<std::string>{"ClearOnScreenText", "AddOnScreenText notrolleys"}));
}

TEST_F(TrolleyStopTest, TheCalledTrolleyTakesTheHeroAboardAndLeavesForTheMap) {
  MakeStop();
  sign->Tag();
  registry().AddStop("marketstreet", "game:\\levels\\frenchQuarter", "marketstreet", "trolley");
  sign->Activate();
  EXPECT_EQ(trolley->state, TrolleyMain::kStateArriving);
  EXPECT_FALSE(trolleyNode->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(HeroTop(), "taddocutscene");

  NextClipEnd();
  EXPECT_EQ(trolley->state, TrolleyMain::kStateBoarding);
  EXPECT_EQ(HeroTop(), "taddoboardtrolley");
  EXPECT_FLOAT_EQ(hero->GetWorldPosition().x, 3.0f);
  EXPECT_FLOAT_EQ(CoreServices::GetHero().GetFields().respawnPosition.z, 1.0f);
  // Nothing else may take him while he boards.
  hero->AttachScriptByName("TaddoCutScene");
  EXPECT_EQ(HeroTop(), "taddoboardtrolley");
  hero->GetScript()->PumpMessages();
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));

  NextClipEnd();
  EXPECT_EQ(trolley->state, TrolleyMain::kStateLeavingWithHero);
  EXPECT_FALSE(registry().IsMapOpen());
  NextClipEnd();
  EXPECT_TRUE(registry().IsMapOpen());
  EXPECT_EQ(trolley->state, TrolleyMain::kStateLeavingWithHero);
  EXPECT_FALSE(trolleyNode->TestFlags(TorvaSceneNode::kFlagHidden));
}

TEST_F(TrolleyStopTest, ATripWithinTheAreaRunsTheArrivalWithoutReloading) {
  MakeStop();
  sign->Tag();
  registry().OpenMapScreen();
  registry().TravelToStop("courtyard");
  EXPECT_EQ(trolley->state, TrolleyMain::kStateArrivingWithHero);
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(HeroTop(), "taddoexittrolley");

  NextClipEnd();
  EXPECT_EQ(trolley->state, TrolleyMain::kStateHeroGetsOff);
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FLOAT_EQ(hero->GetWorldPosition().x, 3.0f);
  // Without his clip he is off at once and back on his own feet.
  EXPECT_NE(HeroTop(), "taddoexittrolley");

  NextClipEnd();
  EXPECT_EQ(trolley->state, TrolleyMain::kStateLeavingEmpty);
  NextClipEnd();
  EXPECT_EQ(trolley->state, TrolleyMain::kStateAway);
  EXPECT_TRUE(trolleyNode->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(levels->changeRequested);
}

TEST_F(TrolleyStopTest, ATrolleyWithoutALinkedPadLeavesTheHeroWhereHeIs) {
  trolleyNode = Spawn("trolley");
  trolley = Make<TrolleyMain>(trolleyNode, "TrolleyMain");
  sign = Make<SignTrolleyMain>(Spawn("signtrolley"), "SignTrolleyMain");
  sign->HandleMessage(nullptr, SignTrolleyMain::kMessageLevelLoaded, 0);
  hero->SetWorldPosition(Vector3(7.0f, 0.0f, 0.0f));
  trolley->PlaceHeroAtPad();
  EXPECT_FLOAT_EQ(hero->GetWorldPosition().x, 7.0f);
}

}  // namespace
