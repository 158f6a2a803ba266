// The French Quarter's level flags: the one-byte answers, the all-shops event after
// every message once all five stores are done, and the one saved line.

#include "core/AchievementsTestSupport.h"
#include "levels/frenchquarter/FrenchquarterLevelMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AchievementsManager.h"
#include "foundation/TextData.h"
#include "scene/ScriptTestSupport.h"

namespace {

using RecordingAchievements = achievements_test::RecordingAchievements;

class FrenchquarterLevelMainTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    achievements = std::make_shared<RecordingAchievements>();
    AchievementsManager::Install(achievements);
  }
  void TearDown() override {
    AchievementsManager::Install(nullptr);
    ScriptFixture::TearDown();
  }

  FrenchquarterLevelMain* Make() {
    auto* script = new FrenchquarterLevelMain(MakeNode("root"));
    script->GetNode()->AttachScript(script);
    return script;
  }

  // The answers to 23 and 29..33, each in a byte between two guard bytes.
  static std::vector<int> Answers(FrenchquarterLevelMain& script) {
    std::vector<int> out;
    for (int32_t ask : {23, 29, 30, 31, 32, 33}) {
      unsigned char bytes[3] = {0xAB, 0x00, 0xCD};
      // sent by hand: this test covers this one behaviour alone
      script.HandleMessage(nullptr, ask, reinterpret_cast<bool*>(&bytes[1]));
      EXPECT_EQ(bytes[0], 0xAB);
      EXPECT_EQ(bytes[2], 0xCD);
      out.push_back(bytes[1]);
    }
    return out;
  }

  size_t EventCount() const { return achievements->events.size(); }

  std::shared_ptr<RecordingAchievements> achievements;
};

TEST_F(FrenchquarterLevelMainTest, QueriesAnswerWhatWasSetAndNothingBefore) {
  struct Case {
    const char* name;
    std::vector<int32_t> messages;
    std::vector<int> answers;  // costume ball kick-out, stores 1..5
  };
  const Case cases[] = {
      {"fresh", {}, {0, 0, 0, 0, 0, 0}},
      {"kicked out twice", {22, 22}, {1, 0, 0, 0, 0, 0}},
      {"two stores", {26, 24}, {0, 1, 0, 1, 0, 0}},
      {"every store, backwards", {28, 27, 26, 25, 24}, {0, 1, 1, 1, 1, 1}},
      {"other numbers change nothing", {20, 21, 34, 40}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrenchquarterLevelMain* script = Make();
    // sent by hand: this test covers this one behaviour alone
    for (int32_t number : c.messages) script->HandleMessage(nullptr, number, 0);
    EXPECT_EQ(Answers(*script), c.answers);
  }
}

TEST_F(FrenchquarterLevelMainTest, TheFifthDistinctStoreSendsTheEventAndEveryLaterMessageAgain) {
  FrenchquarterLevelMain* script = Make();
  // Repeats and queries before the fifth send nothing.
  // sent by hand: this test covers this one behaviour alone
  for (int32_t number : {25, 25, 24, 29, 27, 24, 26, 23}) script->HandleMessage(nullptr, number, 0);
  EXPECT_EQ(EventCount(), 0u);
  // sent by hand: this test covers this one behaviour alone
  script->HandleMessage(nullptr, 28, 0);
  ASSERT_EQ(EventCount(), 1u);
  EXPECT_EQ(achievements->events[0], std::make_pair(31, 1));
  // Any later message, one the base takes or a query, asks again.
  // sent by hand: this test covers this one behaviour alone
  script->HandleMessage(nullptr, 21, 0);
  bool answer = false;
  // sent by hand: this test covers this one behaviour alone
  script->HandleMessage(nullptr, 33, &answer);
  // sent by hand: this test covers this one behaviour alone
  script->HandleMessage(nullptr, 24, 0);
  EXPECT_TRUE(answer);
  EXPECT_EQ(EventCount(), 4u);
}

TEST_F(FrenchquarterLevelMainTest, OnlyTheCostumeBallLineIsSavedAndAMissingKeyLoadsFalse) {
  FrenchquarterLevelMain* script = Make();
  // sent by hand: this test covers this one behaviour alone
  for (int32_t number : {22, 24, 25, 26, 27, 28}) script->HandleMessage(nullptr, number, 0);
  const std::string saved = script->SaveVariables();
  EXPECT_EQ(saved, "\t\tprogresshintlevel=0;\n\t\tTaddoKickedOutOfCostumeBall = 1;\n");

  // Read back into a fresh script: the flag, but no store.
  FrenchquarterLevelMain* again = Make();
  const std::unique_ptr<TextData> reread = TextData::CreateFromText("[s] {\n" + saved + "}\n", "saved");
  again->LoadVariables(*reread->FindSection("s"));
  EXPECT_EQ(Answers(*again), (std::vector<int>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(again->SaveVariables(), saved);

  // No key: false, whatever the flag was before.
  const std::unique_ptr<TextData> empty = TextData::CreateFromText("[s] { }", "empty");
  again->LoadVariables(*empty->FindSection("s"));
  EXPECT_EQ(Answers(*again)[0], 0);
}

}  // namespace
