// The level-script base: hints loaded for the current level and zone, timed on
// the game clock the test drives, spoken by a recording hero, held back while a
// recording HUD fades, and the hint position saved and read back.

#include "core/LevelScript.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CurrentLevelSource.h"
#include "core/HeroInterface.h"
#include "core/HudInterface.h"
#include "foundation/FileSystem.h"
#include "foundation/TextData.h"
#include "platform/FileTestFolder.h"
#include "scene/ScriptTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Strings = std::vector<std::string>;

// Keeps each queued line as "cue|hintKey". Hints come with an empty hint key, so the expected
// entries below end in a bare bar, as in "zumbo_q_fq_01|".
class ScriptRecordingHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string& cue, const std::string& hintKey) override {
    lines.push_back(cue + "|" + hintKey);
  }
  Strings lines;
};

class TestHud final : public HudInterface {
 public:
  bool IsScreenFadeActive() const override { return fading; }
  void SetScreenFadeActive(bool active) override { fading = active; }
  bool fading = false;
};

class TestLevel final : public CurrentLevelSource {
 public:
  std::string GetLevelPath() const override { return path; }
  std::string GetZoneName() const override { return zone; }
  // Finding hints with these defaults already needs a look-up that ignores case, since kHints
  // spells the sections "FrenchQuarter" and "Courtyard".
  std::string path = "game:\\levels\\frenchQuarter";
  std::string zone = "courtyard";
};

// Hint 3 has its wait but no text, so the list ends after two.
constexpr const char* kHints =
    "[FrenchQuarter] {\n"
    "  [Courtyard] { hinttime1 = 2; hint1 = zumbo_q_fq_01; hinttime2 = 1; hint2 = zumbo_q_fq_02;\n"
    "                hinttime3 = 4; hint4 = zumbo_q_fq_04; }\n"
    "  [bakery] { hinttime1 = 1; hint1 = zumbo_q_fq_10; hint2 = zumbo_q_fq_11; }\n"
    "}\n"
    "[bayou] { [dock] { hinttime1 = 3; hint1 = zumbo_q_b_01; } }\n";

class LevelScriptHints : public ScriptFixture {
 protected:
  // The data root and the three services have to be in place before MakeScript is called, because
  // a script already has its hints when MakeScript returns.
  void SetUp() override {
    ScriptFixture::SetUp();
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(folder_ / "data/");
    folder_.Write("data/ProgressHints.tdf", kHints);
    CoreServices::SetHero(&hero);
    CoreServices::SetHud(&hud);
    CoreServices::SetCurrentLevel(&level);
  }
  void TearDown() override {
    // The hero, HUD and level are members of the fixture and die with it, so CoreServices must
    // stop pointing at them before that.
    CoreServices::SetHero(nullptr);
    CoreServices::SetHud(nullptr);
    CoreServices::SetCurrentLevel(nullptr);
    GetFileSystem().SetDataRoot(previousRoot_);
    ScriptFixture::TearDown();
  }

  // Made the way a zone load makes it, on top of its own node.
  LevelScript* MakeScript(bool useHints = true) {
    auto* script = new LevelScript(MakeNode("zone"), useHints);
    script->GetNode()->AttachScript(script);
    return script;
  }

  // One dispatch with the clock at `time`.
  void At(float time) {
    clock.time = time;
    ScriptManager::Instance().DispatchTimedMessages();
  }

  // Whole-second frames (exact in float) until the clock reads `time`.
  void RunUntil(float time, float step = 1.0f) {
    while (clock.time + step <= time) Frame(step);
    // Covers a rest shorter than one step. From 0.25 to 600 the whole steps end at 599.25, since
    // one more would pass 600, and this last dispatch runs at exactly 600.
    if (clock.time < time) At(time);
  }

  static Strings Texts(const LevelScript& script) {
    Strings out;
    // Writes each hint as "text/minutes", so comparing two string lists checks texts, waits, order
    // and count at once.
    for (const ProgressHint& hint : script.GetHints()) out.push_back(hint.text + "/" + std::to_string(hint.minutes));
    return out;
  }

  ScriptRecordingHero hero;
  TestHud hud;
  TestLevel level;
  FileTestFolder folder_;

 private:
  std::string previousRoot_;
};

TEST_F(LevelScriptHints, HintsAreReadForTheLevelFileNameAndZoneUntilAPairIsIncomplete) {
  struct Case {
    const char* path;
    const char* zone;
    Strings hints;
  };
  const Case cases[] = {
      // hinttime3 without hint3: two hints.
      {"game:\\levels\\frenchQuarter", "courtyard", {"zumbo_q_fq_01/2", "zumbo_q_fq_02/1"}},
      {"game:/levels/FRENCHQUARTER", "BAKERY", {"zumbo_q_fq_10/1"}},  // hint2 without hinttime2
      {"bayou", "dock", {"zumbo_q_b_01/3"}},
      {"game:\\levels\\frenchQuarter", "museum", {}},
      {"game:\\levels\\sewers", "courtyard", {}},
      {"", "", {}},
  };
  // The miss counts are static and shared by the scripts, so what earlier tests left is cleared
  // here, and this test's own misses at the end.
  LevelScript::ClearHintMisses();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.zone);
    level.path = c.path;
    level.zone = c.zone;
    // A fresh script for each case, because the hints are those of the level and zone set when the
    // script was made.
    LevelScript* script = MakeScript();
    EXPECT_EQ(Texts(*script), c.hints);
    script->Kill();
  }
  // The zones that found none are misses, by level file name and zone as asked for.
  EXPECT_EQ(LevelScript::GetHintMisses(),
            (LevelScript::HintMissCounts{{"/", 1u}, {"frenchQuarter/museum", 1u}, {"sewers/courtyard", 1u}}));
  LevelScript::ClearHintMisses();
}

TEST_F(LevelScriptHints, NoFileOrALevelMainGivesNoHints) {
  LevelScript::ClearHintMisses();
  GetFileSystem().SetDataRoot(folder_ / "empty/");
  LevelScript* zone = MakeScript();
  EXPECT_THAT(zone->GetHints(), IsEmpty());
  EXPECT_EQ(LevelScript::GetHintMisses(), (LevelScript::HintMissCounts{{"frenchQuarter/courtyard", 1u}}));
  // A level main asks for no hints, so it misses none.
  LevelScript::ClearHintMisses();
  // The hint file can be found again, so the empty list below comes from the false flag and not
  // from a missing file.
  GetFileSystem().SetDataRoot(folder_ / "data/");
  LevelScript* levelMain = MakeScript(false);
  EXPECT_THAT(levelMain->GetHints(), IsEmpty());
  EXPECT_FALSE(levelMain->UsesProgressHints());
  EXPECT_TRUE(LevelScript::GetHintMisses().empty());
}

TEST_F(LevelScriptHints, EachHintWaitsItsMinutesAfterTheOneBeforeAndTheHeroSpeaksIt) {
  LevelScript* script = MakeScript();
  script->OnEnter(nullptr);
  // hinttime1 is 2 minutes, so the first hint is due at 120 s; hinttime2 adds 1 minute from there,
  // which makes 180 s. One second before each, nothing new may have been spoken.
  RunUntil(119.0f);
  EXPECT_THAT(hero.lines, IsEmpty());
  RunUntil(120.0f);
  EXPECT_THAT(hero.lines, ElementsAre("zumbo_q_fq_01|"));
  EXPECT_EQ(script->GetHintIndex(), 1);
  RunUntil(179.0f);
  EXPECT_EQ(hero.lines.size(), 1u);
  RunUntil(180.0f);
  EXPECT_THAT(hero.lines, ElementsAre("zumbo_q_fq_01|", "zumbo_q_fq_02|"));
  EXPECT_EQ(script->GetHintIndex(), 2);
  // Active and posted timers are added up, so a timer left over at either stage would show.
  EXPECT_EQ(ScriptManager::Instance().GetActiveTimerCount() + ScriptManager::Instance().GetPostedTimerCount(), 0u);
}

TEST_F(LevelScriptHints, MessageTwentyOneBringsTheNextHintInATenthOfASecond) {
  LevelScript* script = MakeScript();
  script->OnEnter(nullptr);
  At(0.0f);
  script->HandleMessage(nullptr, LevelScript::kNextHintMessage, 0);
  At(0.0f);
  At(0.09f);
  EXPECT_THAT(hero.lines, IsEmpty());
  At(0.1f);
  EXPECT_THAT(hero.lines, ElementsAre("zumbo_q_fq_01|"));

  // The next one, due a minute later, comes at once too.
  script->HandleMessage(nullptr, LevelScript::kNextHintMessage, 0);
  At(0.1f);
  // The message came at 0.1, so the hint is due at about 0.2. Checking at 0.25 leaves room for
  // float rounding in that sum.
  At(0.25f);
  EXPECT_EQ(hero.lines.size(), 2u);

  // After the last hint it does nothing.
  script->HandleMessage(nullptr, LevelScript::kNextHintMessage, 0);
  RunUntil(600.0f);
  EXPECT_EQ(hero.lines.size(), 2u);
  EXPECT_EQ(ScriptManager::Instance().GetActiveTimerCount() + ScriptManager::Instance().GetPostedTimerCount(), 0u);
}

TEST_F(LevelScriptHints, ALevelMainIgnoresMessageTwentyOneAndNeverPostsTheTimer) {
  LevelScript* script = MakeScript(false);
  script->OnEnter(nullptr);
  script->HandleMessage(nullptr, LevelScript::kNextHintMessage, 0);
  EXPECT_TRUE(script->IsEntered());
  EXPECT_EQ(ScriptManager::Instance().GetPostedTimerCount(), 0u);
}

TEST_F(LevelScriptHints, ASavedIndexAtTheHintCountStartsNoTimer) {
  LevelScript* script = MakeScript();
  // The saved index 2 means that no hint is left only while the list has exactly two, so the test
  // stops here if that changes.
  ASSERT_EQ(script->GetHints().size(), 2u);
  const std::unique_ptr<TextData> saved = TextData::CreateFromText("progresshintlevel=2;", "courtyard");
  script->LoadVariables(*saved);
  EXPECT_EQ(script->GetHintIndex(), 2);
  script->OnEnter(nullptr);
  EXPECT_EQ(ScriptManager::Instance().GetPostedTimerCount(), 0u);
  script->HandleMessage(nullptr, LevelScript::kNextHintMessage, 0);
  EXPECT_EQ(ScriptManager::Instance().GetPostedTimerCount(), 0u);
}

TEST_F(LevelScriptHints, TheHintIndexIsSavedWithoutBlanksAndReadBack) {
  LevelScript* script = MakeScript();
  script->OnEnter(nullptr);
  RunUntil(120.0f);
  const std::string saved = script->SaveVariables();
  EXPECT_EQ(saved, "\t\tprogresshintlevel=1;\n");

  LevelScript* reloaded = MakeScript();
  // The parsed text is a temporary that is gone after this statement, so LoadVariables has to take
  // its value before it returns.
  reloaded->LoadVariables(*TextData::CreateFromText(saved, "courtyard"));
  EXPECT_EQ(reloaded->GetHintIndex(), 1);
  // A missing key reads 0; a damaged negative one reads 0 as well.
  for (const char* text : {"", "progresshintlevel = -3;"}) {
    // The script holds index 1 from the load above, so the 0 after the empty text shows that a
    // missing key resets the index and does not leave it alone.
    reloaded->LoadVariables(*TextData::CreateFromText(text, "courtyard"));
    EXPECT_EQ(reloaded->GetHintIndex(), 0) << text;
  }
}

TEST_F(LevelScriptHints, EnteringTwiceRestartsNothingAndLeavingStopsTheTimer) {
  LevelScript* script = MakeScript();
  script->OnEnter(nullptr);
  RunUntil(100.0f);
  script->OnEnter(nullptr);  // a restart would move the hint to 220 s
  RunUntil(120.0f);
  EXPECT_THAT(hero.lines, ElementsAre("zumbo_q_fq_01|"));

  script->OnExit(nullptr);
  EXPECT_FALSE(script->IsEntered());
  RunUntil(300.0f, 10.0f);
  EXPECT_EQ(hero.lines.size(), 1u);
  // Entering again starts the next hint's own wait.
  script->OnEnter(nullptr);
  // Entered at 300 s with the second hint next, whose wait is 1 minute, so it is due at 360 s.
  RunUntil(359.0f);
  EXPECT_EQ(hero.lines.size(), 1u);
  RunUntil(360.0f);
  EXPECT_EQ(hero.lines.size(), 2u);
}

TEST_F(LevelScriptHints, WhileTheScreenFadesADueHintWaitsTenSeconds) {
  LevelScript* script = MakeScript();
  script->OnEnter(nullptr);
  hud.fading = true;
  RunUntil(120.0f);
  EXPECT_THAT(hero.lines, IsEmpty());
  RunUntil(130.0f);
  EXPECT_THAT(hero.lines, IsEmpty());
  // The fade ends just after the check at 130 s. The hint does not follow the end of the fade but
  // waits for the next check ten seconds on, so 139 s is still silent and 140 s is not.
  hud.fading = false;
  RunUntil(139.0f);
  EXPECT_THAT(hero.lines, IsEmpty());
  RunUntil(140.0f);
  EXPECT_THAT(hero.lines, ElementsAre("zumbo_q_fq_01|"));
  EXPECT_EQ(script->GetHintIndex(), 1);
}

// Shows nothing the first time it is asked.
class ShyLevelScript final : public LevelScript {
 public:
  explicit ShyLevelScript(TorvaSceneNode* node) : LevelScript(node, true) {}
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override {
    asked.push_back(std::to_string(index) + " " + hint.text);
    // The size is taken after the push, so the first call returns false and later ones true. False
    // means not shown, and the hint index then stays where it is.
    return asked.size() > 1;
  }
  Strings asked;
};

TEST_F(LevelScriptHints, AHintNotShownComesAgainAfterItsOwnWait) {
  auto* script = new ShyLevelScript(MakeNode("zone"));
  script->GetNode()->AttachScript(script);
  script->OnEnter(nullptr);
  RunUntil(120.0f);
  // Refused at 120 s, so the same hint gets its full 2 minutes again and is next asked for at 240
  // s.
  EXPECT_EQ(script->GetHintIndex(), 0);
  RunUntil(240.0f);
  EXPECT_THAT(script->asked, ElementsAre("0 zumbo_q_fq_01", "0 zumbo_q_fq_01"));
  EXPECT_EQ(script->GetHintIndex(), 1);
  // The hero is spoken to by the base method, which the override does not call.
  EXPECT_THAT(hero.lines, IsEmpty());
}

// With no fixture, CoreServices answers with its defaults: a HUD that ignores a fade request and a
// level with empty names. This relies on LevelScriptHints having cleared its own services in
// TearDown.
TEST(LevelScriptWithNothingInstalled, SpeaksToNoHeroAndSeesNoFade) {
  EXPECT_FALSE(CoreServices::GetHud().IsScreenFadeActive());
  CoreServices::GetHud().SetScreenFadeActive(true);
  EXPECT_FALSE(CoreServices::GetHud().IsScreenFadeActive());
  EXPECT_EQ(CoreServices::GetCurrentLevel().GetLevelPath(), "");
  EXPECT_EQ(CoreServices::GetCurrentLevel().GetZoneName(), "");
  TorvaSceneNode node(TorvaSceneNode::kKindPlain);
  LevelScript script(&node, true);
  EXPECT_THAT(script.GetHints(), IsEmpty());
  // True even with no hero to speak, so the hint counts as shown and would not be repeated.
  EXPECT_TRUE(script.ShowProgressHint(0, {"zumbo_q_fq_01", 1}));
}

}  // namespace
