// The carnival's two solved houses: messages in order, the one-byte answers, and the saved
// lines read back.

#include "levels/carnival/CarnivalLevelMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "scene/ScriptTestSupport.h"

namespace {

// The first saved line. It has no spaces around its equals sign, unlike the two flag lines, and
// the comparisons are of exact text.
constexpr const char* kCarnivalBaseLine = "\t\tprogresshintlevel=0;\n";

// Builds the whole expected save. With 1 and 0 the base line is followed by "solvedSH = 1;" and
// then "solvedHOM = 0;", each behind two tabs.
std::string CarnivalFlagLines(int scareHouse, int mirrors) {
  return std::string(kCarnivalBaseLine) + "\t\tsolvedSH = " + std::to_string(scareHouse) + ";\n" +
         "\t\tsolvedHOM = " + std::to_string(mirrors) + ";\n";
}

class CarnivalLevelMainTest : public ScriptFixture {
 protected:
  // Every call gives a new script on its own node, so flags set in one case cannot reach the next.
  CarnivalLevelMain* Make() {
    auto* script = new CarnivalLevelMain(MakeNode("root"));
    script->GetNode()->AttachScript(script);
    return script;
  }

  // Both answers, each asked with a byte between two guard bytes that must stay as they were.
  static std::vector<int> Answers(CarnivalLevelMain& script) {
    std::vector<int> out;
    for (int32_t ask : {CarnivalLevelMain::kAskScareHouseSolved, CarnivalLevelMain::kAskHouseOMirrorsSolved}) {
      // The middle byte starts at 0, so a query that writes nothing reads as "not solved". An
      // answer wider than one byte would overwrite 0xCD behind it.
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

TEST_F(CarnivalLevelMainTest, MessageSequencesSetTheFlagsAndTheSavedLines) {
  struct Case {
    const char* name;
    std::vector<int32_t> messages;
    std::vector<int> answers;  // scare house, house of mirrors
  };
  // Message 22 solves the scare house and 24 the house of mirrors, while 23 and 25 ask about them.
  // Solving has no order, and solving twice is the same as once.
  const Case cases[] = {
      {"new game", {}, {0, 0}},
      {"scare house", {22}, {1, 0}},
      {"house of mirrors", {24}, {0, 1}},
      {"both, the second twice", {24, 22, 24}, {1, 1}},
      {"the queries change nothing", {23, 25, 23}, {0, 0}},
      {"other numbers change nothing", {20, 21, 26, 27, 9, 10}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CarnivalLevelMain* script = Make();
    for (int32_t number : c.messages) script->HandleMessage(nullptr, number, 0);
    EXPECT_EQ(Answers(*script), c.answers);
    // The same expected pair checks the answers and the saved text, so the two cannot drift apart.
    EXPECT_EQ(script->SaveVariables(), CarnivalFlagLines(c.answers[0], c.answers[1]));
  }
}

TEST_F(CarnivalLevelMainTest, QueriesWithNoPlaceToAnswerAreIgnored) {
  CarnivalLevelMain* script = Make();
  // One flag is set first, so that an ignored query which cleared or set anything would show
  // against the expected 0 and 1.
  script->HandleMessage(nullptr, 24, 0);
  for (int32_t ask : {23, 25}) {
    script->HandleMessage(nullptr, ask, nullptr);
    script->HandleMessage(nullptr, ask, 1);  // a plain number, no address
  }
  EXPECT_EQ(Answers(*script), (std::vector<int>{0, 1}));
}

TEST_F(CarnivalLevelMainTest, LoadedSectionsSetTheFlagsAndMissingKeysClear) {
  struct Case {
    const char* text;
    std::vector<int> answers;
  };
  const Case cases[] = {
      {"[s] { solvedSH = 1; solvedHOM = 1; }", {1, 1}},
      {"[s] { solvedSH = 0; solvedHOM = 1; }", {0, 1}},
      // No keys: the flags set before the load are cleared.
      {"[s] { }", {0, 0}},
      {"[s] { progresshintlevel = 4; solvedSH = 1; }", {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CarnivalLevelMain* script = Make();
    // Both flags are set before the load, so a 0 afterwards can only come from the loaded section
    // or from a key missing in it.
    script->HandleMessage(nullptr, 22, 0);
    script->HandleMessage(nullptr, 24, 0);
    const std::unique_ptr<TextData> data = TextData::CreateFromText(c.text, "test");
    script->LoadVariables(*data->FindSection("s"));
    EXPECT_EQ(Answers(*script), c.answers);

    // What it saves reads back to the same flags and the same lines.
    const std::string saved = script->SaveVariables();
    CarnivalLevelMain* again = Make();
    // The save holds only the variable lines, so a section has to be put around it before it can
    // be parsed.
    const std::unique_ptr<TextData> reread = TextData::CreateFromText("[s] {\n" + saved + "}\n", "saved");
    // This script starts with both flags clear, so any 1 it answers was read from the saved text.
    again->LoadVariables(*reread->FindSection("s"));
    EXPECT_EQ(Answers(*again), c.answers);
    EXPECT_EQ(again->SaveVariables(), saved);
  }
}

TEST_F(CarnivalLevelMainTest, TheLevelLoadFindsTheScriptByTheLevelsName) {
  EXPECT_TRUE(ScriptManager::Instance().IsClassRegistered("CarnivalLevelMain"));
  TorvaSceneNode* root = MakeNode("root");
  // Asked for with a small first letter although the class is registered with a capital one; the
  // lookup has to ignore that difference.
  TorvaScript* script = ScriptManager::Instance().CreateScript("carnivalLevelMain", root);
  ASSERT_NE(script, nullptr);
  root->AttachScript(script);
  EXPECT_NE(dynamic_cast<CarnivalLevelMain*>(script), nullptr);
}

}  // namespace
