// The manor's six progress flags: every number from 21 to 34 (set, answer, passed on), the
// one-byte answers, and the saved lines read back with keys missing.

#include "levels/manorhouse/ManorHouseLevelMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "scene/ScriptTestSupport.h"

namespace {

constexpr const char* kBaseLine = "\t\tprogresshintlevel=0;\n";

// The flags in saved order: butler, UG, TR, second floor, third floor, exited TR.
using Flags = std::vector<int>;

std::string FlagLines(const Flags& f) {
  const char* keys[] = {"wasbutlersummoned", "solvedUG", "solvedTR", "secondFloorUnlocked", "thirdFloorUnlocked", "exitedTR"};
  std::string out = kBaseLine;
  for (size_t i = 0; i < 6; ++i) out += std::string("\t\t") + keys[i] + " = " + std::to_string(f[i]) + ";\n";
  return out;
}

class ManorHouseLevelMainTest : public ScriptFixture {
 protected:
  ManorHouseLevelMain* Make() {
    auto* script = new ManorHouseLevelMain(MakeNode("root"));
    script->GetNode()->AttachScript(script);
    return script;
  }

  // The six answers in saved order, each asked with a byte between guard bytes.
  static Flags Answers(ManorHouseLevelMain& script) {
    Flags out;
    for (int32_t ask : {23, 25, 27, 29, 31, 33}) {
      unsigned char bytes[3] = {0xAB, 0x00, 0xCD};
      script.HandleMessage(nullptr, ask, reinterpret_cast<bool*>(&bytes[1]));
      EXPECT_EQ(bytes[0], 0xAB);
      EXPECT_EQ(bytes[2], 0xCD);
      out.push_back(bytes[1]);
    }
    return out;
  }
};

TEST_F(ManorHouseLevelMainTest, NumbersTwentyOneToThirtyFourSetAnswerOrPassOn) {
  struct Case {
    int32_t number;
    Flags flags;  // after the number alone
  };
  const Case cases[] = {
      {21, {0, 0, 0, 0, 0, 0}},  // the base's hint nudge: hints are off
      {22, {1, 0, 0, 0, 0, 0}}, {23, {0, 0, 0, 0, 0, 0}},
      {24, {0, 1, 0, 0, 0, 0}},  // UG, though the fields hold TR first
      {25, {0, 0, 0, 0, 0, 0}},
      {26, {0, 0, 1, 0, 0, 0}}, {27, {0, 0, 0, 0, 0, 0}},
      {28, {0, 0, 0, 1, 0, 0}}, {29, {0, 0, 0, 0, 0, 0}},
      {30, {0, 0, 0, 0, 1, 0}}, {31, {0, 0, 0, 0, 0, 0}},
      {32, {0, 0, 0, 0, 0, 1}}, {33, {0, 0, 0, 0, 0, 0}},
      {34, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    ManorHouseLevelMain* script = Make();
    script->HandleMessage(nullptr, c.number, 0);
    EXPECT_EQ(Answers(*script), c.flags);
    EXPECT_EQ(script->SaveVariables(), FlagLines(c.flags));
    // Set twice and asked again: a flag never goes back.
    script->HandleMessage(nullptr, c.number, 0);
    EXPECT_EQ(Answers(*script), c.flags);
  }
}

TEST_F(ManorHouseLevelMainTest, QueriesWithNoPlaceToAnswerAreIgnored) {
  ManorHouseLevelMain* script = Make();
  script->HandleMessage(nullptr, 24, 0);
  for (int32_t ask : {23, 25, 27, 29, 31, 33}) {
    script->HandleMessage(nullptr, ask, nullptr);
    script->HandleMessage(nullptr, ask, 1);  // a plain number, no address
  }
  EXPECT_EQ(Answers(*script), (Flags{0, 1, 0, 0, 0, 0}));
}

TEST_F(ManorHouseLevelMainTest, SavedLinesReadBackAndMissingKeysAreFalse) {
  struct Case {
    const char* text;
    Flags flags;
  };
  const Case cases[] = {
      {"[s] { }", {0, 0, 0, 0, 0, 0}},
      {"[s] { solvedUG = 1; }", {0, 1, 0, 0, 0, 0}},
      {"[s] { solvedTR = 1; }", {0, 0, 1, 0, 0, 0}},
      {"[s] { wasbutlersummoned = 1; solvedUG = 0; solvedTR = 1; secondFloorUnlocked = 1; thirdFloorUnlocked = 0; exitedTR = 1; }",
       {1, 0, 1, 1, 0, 1}},
      {"[s] { thirdFloorUnlocked = 1; exitedTR = 0; }", {0, 0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ManorHouseLevelMain* script = Make();
    for (int32_t set : {22, 24, 26, 28, 30, 32}) script->HandleMessage(nullptr, set, 0);
    const std::unique_ptr<TextData> data = TextData::CreateFromText(c.text, "test");
    script->LoadVariables(*data->FindSection("s"));
    EXPECT_EQ(Answers(*script), c.flags);

    const std::string saved = script->SaveVariables();
    EXPECT_EQ(saved, FlagLines(c.flags));
    ManorHouseLevelMain* again = Make();
    const std::unique_ptr<TextData> reread = TextData::CreateFromText("[s] {\n" + saved + "}\n", "saved");
    again->LoadVariables(*reread->FindSection("s"));
    EXPECT_EQ(again->SaveVariables(), saved);
  }
}

TEST_F(ManorHouseLevelMainTest, TheLevelLoadFindsTheScriptByTheLevelsFolderName) {
  TorvaSceneNode* root = MakeNode("root");
  TorvaScript* script = ScriptManager::Instance().CreateScript("manorhouseLevelMain", root);
  ASSERT_NE(script, nullptr);
  root->AttachScript(script);
  EXPECT_NE(dynamic_cast<ManorHouseLevelMain*>(script), nullptr);
}

}  // namespace
