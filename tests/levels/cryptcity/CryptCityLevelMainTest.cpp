// The crypt city's level script: found by the level's name, saves only its hint line at 0,
// and no message changes what it saves or answers.

#include "levels/cryptcity/CryptCityLevelMain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/TextData.h"
#include "scene/ScriptTestSupport.h"

namespace {

constexpr const char* kOnlyLine = "\t\tprogresshintlevel=0;\n";

class CryptCityLevelMainTest : public ScriptFixture {
 protected:
  CryptCityLevelMain* Make() {
    auto* script = new CryptCityLevelMain(MakeNode("root"));
    script->GetNode()->AttachScript(script);
    return script;
  }
};

TEST_F(CryptCityLevelMainTest, TheLevelLoadFindsTheScriptByTheLevelsName) {
  EXPECT_TRUE(ScriptManager::Instance().IsClassRegistered("CryptCityLevelMain"));
  TorvaSceneNode* root = MakeNode("root");
  TorvaScript* script = ScriptManager::Instance().CreateScript("cryptcityLevelMain", root);
  ASSERT_NE(script, nullptr);
  root->AttachScript(script);
  auto* level = dynamic_cast<CryptCityLevelMain*>(script);
  ASSERT_NE(level, nullptr);
  EXPECT_FALSE(level->UsesProgressHints());
  EXPECT_TRUE(level->GetHints().empty());
}

TEST_F(CryptCityLevelMainTest, NoMessageChangesTheSavedLineOrAnswersAQuery) {
  CryptCityLevelMain* script = Make();
  script->OnEnter(script->GetNode());
  EXPECT_EQ(ScriptManager::Instance().GetPostedTimerCount(), 0u);  // no hint timer with hints off
  for (int32_t number : {0, 2, 6, 9, 10, 15, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 40}) {
    SCOPED_TRACE(number);
    // A query would write here; every byte stays as it was.
    unsigned char bytes[8] = {0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB};
    script->HandleMessage(nullptr, number, &bytes[0]);
    for (unsigned char byte : bytes) EXPECT_EQ(byte, 0xAB);
    script->HandleMessage(nullptr, number, 0);
    EXPECT_EQ(script->SaveVariables(), kOnlyLine);
  }
  EXPECT_EQ(ScriptManager::Instance().GetPostedTimerCount(), 0u);
  script->OnExit(script->GetNode());
}

TEST_F(CryptCityLevelMainTest, WhatItSavesReadsBackToTheSameSingleLine) {
  // Its own saved section, an empty one and a damaged index all come back as the one line.
  for (const char* text : {"[s] {\n\t\tprogresshintlevel=0;\n}", "[s] { }", "[s] { progresshintlevel = -2; }"}) {
    SCOPED_TRACE(text);
    CryptCityLevelMain* script = Make();
    const std::unique_ptr<TextData> data = TextData::CreateFromText(text, "test");
    script->LoadVariables(*data->FindSection("s"));
    EXPECT_EQ(script->SaveVariables(), kOnlyLine);
  }
}

}  // namespace
