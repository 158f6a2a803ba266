// The bayou's progress flags: messages in order, the one-byte answers, and the
// saved lines read back.

#include "levels/bayou/BayouLevelMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "scene/ScriptTestSupport.h"

namespace {

// The line the base script saves ahead of the flags. SaveVariables is compared as a whole string,
// so its missing spaces around the equals sign and its place at the front both count.
constexpr const char* kBaseLine = "\t\tprogresshintlevel=0;\n";

// Builds the exact text SaveVariables must return: the base line, then the five flags in fixed
// order. A changed key, space or order fails the tests even where the flags themselves are right.
std::string FlagLines(int onion, int sausage, int crawdad, int pending, int race) {
  return std::string(kBaseLine) + "\t\tonionfound = " + std::to_string(onion) + ";\n" +
         "\t\tsausagefound = " + std::to_string(sausage) + ";\n" + "\t\tcrawdadfound = " + std::to_string(crawdad) +
         ";\n" + "\t\tpendingDelivery = " + std::to_string(pending) + ";\n" + "\t\tracewon = " +
         std::to_string(race) + ";\n";
}

class BayouLevelMainTest : public ScriptFixture {
 protected:
  // Each call gives a fresh script on a new node, so no flag carries over from one case to the
  // next. The tests keep only the raw pointer and never delete it.
  BayouLevelMain* Make() {
    auto* script = new BayouLevelMain(MakeNode("root"));
    script->GetNode()->AttachScript(script);
    return script;
  }

  // The five answers, each asked with a byte between two guard bytes that
  // must stay as they were.
  static std::vector<int> Answers(BayouLevelMain& script) {
    std::vector<int> out;
    for (int32_t ask : {23, 25, 27, 29, 31}) {
      // The middle byte starts at 0 and is read back as a raw number, so a set flag must be stored
      // as exactly 1. An answer written wider than one byte would spoil the 0xCD behind it.
      unsigned char bytes[3] = {0xAB, 0x00, 0xCD};
      bool* answer = reinterpret_cast<bool*>(&bytes[1]);
      script.HandleMessage(nullptr, ask, answer);
      EXPECT_EQ(bytes[0], 0xAB);
      EXPECT_EQ(bytes[2], 0xCD);
      out.push_back(bytes[1]);
    }
    return out;
  }
};

TEST_F(BayouLevelMainTest, MessageSequencesSetTheFlagsAndTheSavedLines) {
  struct Case {
    const char* name;
    std::vector<int32_t> messages;
    std::vector<int> answers;  // onion, sausage, crawdad, pending, race
  };
  // Messages 22, 24 and 26 report the three finds and raise pending, 28 clears pending and 30
  // marks the race won. In 22, 28, 22 the onion is already found the second time, so pending stays
  // 0.
  const Case cases[] = {
      {"new game", {}, {0, 0, 0, 0, 0}},
      {"onion raises pending", {22}, {1, 0, 0, 1, 0}},
      {"a second onion after the talk is nothing new", {22, 28, 22}, {1, 0, 0, 0, 0}},
      {"sausage", {24}, {0, 1, 0, 1, 0}},
      {"crawdad on a fresh script", {26}, {0, 0, 1, 1, 0}},
      {"all three heard", {22, 24, 26, 28}, {1, 1, 1, 0, 0}},
      {"race won leaves pending alone", {22, 24, 26, 28, 30}, {1, 1, 1, 0, 1}},
      {"race won with a delivery waiting", {24, 30}, {0, 1, 0, 1, 1}},
      {"the base's numbers change nothing", {21, 40, 20, 32}, {0, 0, 0, 0, 0}},
      {"the queries change nothing", {23, 25, 27, 29, 31}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BayouLevelMain* script = Make();
    for (int32_t number : c.messages) script->HandleMessage(nullptr, number, 0);
    EXPECT_EQ(Answers(*script), c.answers);
    const std::vector<int>& a = c.answers;
    // The save is taken after the five queries, so it also shows that asking changed nothing.
    EXPECT_EQ(script->SaveVariables(), FlagLines(a[0], a[1], a[2], a[3], a[4]));
  }
}

TEST_F(BayouLevelMainTest, QueriesWithNoPlaceToAnswerAreIgnored) {
  BayouLevelMain* script = Make();
  script->HandleMessage(nullptr, 26, 0);
  for (int32_t ask : {23, 25, 27, 29, 31}) {
    script->HandleMessage(nullptr, ask, nullptr);
    script->HandleMessage(nullptr, ask, 1);  // a plain number, no address
  }
  // Message 26 alone set crawdad and pending, and none of the ten unanswerable queries disturbed
  // them.
  EXPECT_EQ(Answers(*script), (std::vector<int>{0, 0, 1, 1, 0}));
}

TEST_F(BayouLevelMainTest, LoadedSectionsSetEveryFlagAndMissingKeysClear) {
  struct Case {
    const char* text;
    std::vector<int> answers;
  };
  const Case cases[] = {
      {"[s] { onionfound = 1; sausagefound = 1; crawdadfound = 1; pendingDelivery = 1; racewon = 1; }",
       {1, 1, 1, 1, 1}},
      // No "racewon": the flag set before the load is cleared.
      {"[s] { onionfound = 1; sausagefound = 0; crawdadfound = 1; pendingDelivery = 0; }", {1, 0, 1, 0, 0}},
      {"[s] { }", {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BayouLevelMain* script = Make();
    // Raises all five flags first, so that a 0 among the answers can only come from the load.
    for (int32_t number : {22, 24, 26, 30}) script->HandleMessage(nullptr, number, 0);
    const std::unique_ptr<TextData> data = TextData::CreateFromText(c.text, "test");
    script->LoadVariables(*data->FindSection("s"));
    EXPECT_EQ(Answers(*script), c.answers);

    // What it saves reads back to the same flags and the same lines.
    const std::string saved = script->SaveVariables();
    // A new script starts with every flag at 0, so each 1 it answers must have come from the saved
    // text.
    BayouLevelMain* again = Make();
    // The saved lines carry no section header of their own and are wrapped in one here so that
    // FindSection can reach them.
    const std::unique_ptr<TextData> reread = TextData::CreateFromText("[s] {\n" + saved + "}\n", "saved");
    again->LoadVariables(*reread->FindSection("s"));
    EXPECT_EQ(Answers(*again), c.answers);
    EXPECT_EQ(again->SaveVariables(), saved);
  }
}

}  // namespace
