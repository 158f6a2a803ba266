/*
 * Drives a TextRegionMain script by hand through OnEnter, OnExit and LoadVariables and checks what
 * reaches the HUD. LinesUi takes the HUD's place in CoreServices and keeps both its present state
 * and a log of the calls that change it, so a test can tell an unchanged state from a call that
 * was not made. The fixture builds the hero, a frog and the region node first, and MakeSign then
 * gives the region a script loaded from text.
 */
#include "objects/TextRegionMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CritterTestSupport.h"
#include "core/GameUiInterface.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"

namespace {

using Log = std::vector<std::string>;

// The HUD's on-screen lines (by key) and its hold flag; every call is logged.
class LinesUi final : public GameUiInterface {
 public:
  void AddOnScreenText(const std::string& key, int32_t tag) override {
    lines.push_back(key);
    log.push_back(FormatString("add %s %d", key.c_str(), tag));
  }
  void ClearOnScreenText(bool notify) override {
    lines.clear();
    log.push_back(notify ? "clear notify" : "clear");
  }
  // Asking leaves no entry in the log, so a test that expects an empty log still allows the
  // question.
  bool HasOnScreenText(const std::string& key) const override {
    return std::find(lines.begin(), lines.end(), key) != lines.end();
  }
  void SetOnScreenTextHold(bool value) override {
    hold = value;
    log.push_back(value ? "hold" : "release");
  }

  Log lines;
  bool hold = false;
  Log log;
};

class TextRegionTest : public critter_test::CritterFixture {
 protected:
  void SetUp() override {
    CritterFixture::SetUp();
    CoreServices::SetGameUi(&ui);
    heroNode = MakeHero();
    frog = MakeCritter("pitfrog");
    region = MakeCritter("sign");
  }

  void TearDown() override {
    // The ui member dies with the fixture, so the global service must let go of its address here.
    CoreServices::SetGameUi(nullptr);
    CritterFixture::TearDown();
  }

  TextRegionMain* MakeSign(const std::string& keys) {
    auto* script = new TextRegionMain(region);
    region->AttachScript(script);
    script->LoadVariables(*TextData::CreateFromText(keys, "sign"));
    return script;
  }

  LinesUi ui;
  Critter* heroNode = nullptr;
  Critter* frog = nullptr;
  Critter* region = nullptr;
};

TEST_F(TextRegionTest, HeroInsideHoldsTheTextOnceWithoutRepeatingIt) {
  TextRegionMain* sign = MakeSign("onscreentext = SIGN_MARKET_CLOSED;");
  // A line from elsewhere is already up, which shows that entering clears the HUD before adding
  // its own.
  ui.lines = {"PICKUP_BEAD"};
  sign->OnEnter(heroNode);
  EXPECT_EQ(ui.lines, Log{"SIGN_MARKET_CLOSED"});
  EXPECT_TRUE(ui.hold);
  EXPECT_EQ(ui.log, (Log{"clear", "add SIGN_MARKET_CLOSED 0", "hold"}));

  // Out and straight back in while the line still shows: no second line, no new hold.
  sign->OnExit(heroNode);
  ui.log.clear();
  sign->OnEnter(heroNode);
  EXPECT_EQ(ui.lines, Log{"SIGN_MARKET_CLOSED"});
  // The exit released the hold, and coming back in while the line is up does not take it again.
  EXPECT_FALSE(ui.hold);
  EXPECT_TRUE(ui.log.empty());
}

TEST_F(TextRegionTest, NothingButTheHeroWithAKeyShowsText) {
  TextRegionMain* sign = MakeSign("onscreentext = SIGN_MARKET_CLOSED;");
  sign->OnEnter(frog);
  sign->OnEnter(nullptr);
  TextRegionMain* blank = MakeSign("");
  EXPECT_EQ(blank->onscreentext, "");
  blank->OnEnter(heroNode);
  EXPECT_TRUE(ui.log.empty());
}

TEST_F(TextRegionTest, AnyNodeLeavingReleasesTheHold) {
  TextRegionMain* sign = MakeSign("onscreentext = SIGN_MARKET_CLOSED;");
  sign->OnEnter(heroNode);
  ASSERT_TRUE(ui.hold);
  // A critter wandering out lets the text time out though the hero stays.
  sign->OnExit(frog);
  EXPECT_FALSE(ui.hold);
  EXPECT_EQ(ui.lines, Log{"SIGN_MARKET_CLOSED"});
}

TEST_F(TextRegionTest, SavesItsKeyAndLoadsAMissingOneAsEmpty) {
  TextRegionMain* sign = MakeSign("onscreentext = SIGN_COURTYARD_WELCOME;");
  EXPECT_EQ(sign->SaveVariables(), "\t\tonscreentext = SIGN_COURTYARD_WELCOME;\n");
  // Loading data without the key empties the old value instead of keeping it.
  sign->LoadVariables(*TextData::CreateFromText("", "empty"));
  EXPECT_EQ(sign->SaveVariables(), "\t\tonscreentext = ;\n");
}

}  // namespace
