// The sewers' level flags: what each message sequence leaves set, the one-byte answers, the
// saved lines after the base's and a save read back; and the sewers' classes registered.

#include "levels/sewers/SewersLevelMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "scene/ScriptManager.h"
#include "scene/ScriptTestSupport.h"

namespace {

class SewersLevelMainTest : public ScriptFixture {
 protected:
  SewersLevelMain* Make() {
    auto* script = new SewersLevelMain(MakeNode("root"));
    script->GetNode()->AttachScript(script);
    return script;
  }

  // The answers to 23, 25, 27, 29 and 31, each in a byte between two guard bytes.
  static std::vector<int> Answers(SewersLevelMain& script) {
    std::vector<int> out;
    for (int32_t ask : {23, 25, 27, 29, 31}) {
      unsigned char bytes[3] = {0xAB, 0x00, 0xCD};
      // sent by hand: this test covers this one behaviour alone
      script.HandleMessage(nullptr, ask, reinterpret_cast<bool*>(&bytes[1]));
      EXPECT_EQ(bytes[0], 0xAB);
      EXPECT_EQ(bytes[2], 0xCD);
      out.push_back(bytes[1]);
    }
    return out;
  }
};

TEST_F(SewersLevelMainTest, MessageSequencesLeaveTheirFlags) {
  struct Case {
    const char* name;
    std::vector<int32_t> messages;
    std::vector<int> flags;  // BC, PR, RL, TU, pending
  };
  const Case cases[] = {
      {"fresh", {}, {0, 0, 0, 0, 0}},
      {"basket case solved", {22}, {1, 0, 0, 0, 1}},
      {"delivered, then solved again: nothing pending", {22, 30, 22}, {1, 0, 0, 0, 0}},
      {"propeller room twice around a delivery", {24, 30, 24}, {0, 1, 0, 0, 0}},
      {"throttle-up twice around a delivery", {28, 30, 28}, {0, 0, 0, 1, 0}},
      {"rocket lab is never pending", {26, 26}, {0, 0, 1, 0, 0}},
      {"rocket lab keeps a pending delivery", {28, 26}, {0, 0, 1, 1, 1}},
      {"a second trial after a delivery is pending again", {22, 30, 24}, {1, 1, 0, 0, 1}},
      {"queries and other numbers change nothing", {23, 25, 27, 29, 31, 20, 21, 32}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SewersLevelMain* script = Make();
    // sent by hand: this test covers this one behaviour alone
    for (int32_t number : c.messages) script->HandleMessage(nullptr, number, 0);
    EXPECT_EQ(Answers(*script), c.flags);
  }
}

TEST_F(SewersLevelMainTest, AQueryWithoutAPlaceForItsAnswerIsIgnored) {
  SewersLevelMain* script = Make();
  // sent by hand: this test covers this one behaviour alone
  script->HandleMessage(nullptr, 22, 0);
  for (int32_t ask : {23, 25, 27, 29, 31}) {
    // sent by hand: this test covers this one behaviour alone
    script->HandleMessage(nullptr, ask, 0);
  }
  EXPECT_EQ(Answers(*script), (std::vector<int>{1, 0, 0, 0, 1}));
}

TEST_F(SewersLevelMainTest, TheFiveLinesFollowTheBaseAndReadBackAndMissingKeysLoadFalse) {
  SewersLevelMain* script = Make();
  // sent by hand: this test covers this one behaviour alone
  for (int32_t number : {22, 26, 28}) script->HandleMessage(nullptr, number, 0);
  const std::string saved = script->SaveVariables();
  EXPECT_EQ(saved,
            "\t\tprogresshintlevel=0;\n"
            "\t\tsolvedBC = 1;\n"
            "\t\tsolvedPR = 0;\n"
            "\t\tsolvedRL = 1;\n"
            "\t\tsolvedTU = 1;\n"
            "\t\tpendingDelivery = 1;\n");

  SewersLevelMain* again = Make();
  const std::unique_ptr<TextData> reread = TextData::CreateFromText("[s] {\n" + saved + "}\n", "saved");
  again->LoadVariables(*reread->FindSection("s"));
  EXPECT_EQ(Answers(*again), (std::vector<int>{1, 0, 1, 1, 1}));
  EXPECT_EQ(again->SaveVariables(), saved);

  // No keys: every flag false, whatever it was before.
  const std::unique_ptr<TextData> empty = TextData::CreateFromText("[s] { }", "empty");
  again->LoadVariables(*empty->FindSection("s"));
  EXPECT_EQ(Answers(*again), (std::vector<int>{0, 0, 0, 0, 0}));
}

// The sewers' classes built so far, each registered and made for a node.
TEST(SewersRegistration, TheSewersClassesAreRegistered) {
  ScriptManager& scripts = ScriptManager::Instance();
  for (const char* name :
       {"SewersLevelMain", "LaundryCarMain", "BasketStopperPanMain", "TaddoLaundryCar", "AreaLoad_RocketLabTURegionMain",
        "AreaLoad_WrathOfJaniceTURegionMain", "IrisCityMain", "ThrottleUpAirplaneExitArea", "ThrottleUpAirplaneMain",
        "ThrottleUpObstacleMain", "StealthRoomRegionMain", "WrathOfJaniceRegionMain", "StartJaniceBattleRegionMain",
        "ArenaMainBridgeMain", "BridgeMainTunnelMain", "BridgeStealthRoomMain", "EntranceDebrisMain", "WallPlatformsMain",
        "LoadFromMainTunnelLowerLocatorMain", "TaddoExitGasCanisterMain", "JaniceMain", "NailBoxMain",
        "TaddoJaniceTrampoline", "ProfessorEthelMain", "TaddoDropsInCutscene", "PlanGoesAwryCutscene",
        "JaniceDefeatCutscene", "LeavingRoachfortCutscene"}) {
    EXPECT_TRUE(scripts.IsClassRegistered(name)) << name;
  }
  // The level load asks for the level's name followed by "LevelMain"; the stopper's base
  // and the ride's exits' base are no classes of their own.
  EXPECT_TRUE(scripts.IsClassRegistered("sewersLevelMain"));
  EXPECT_FALSE(scripts.IsClassRegistered("BasketStopperMain"));
  EXPECT_FALSE(scripts.IsClassRegistered("AreaLoad_TURegionMain"));
}

}  // namespace
