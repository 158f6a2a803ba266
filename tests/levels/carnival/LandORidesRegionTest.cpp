// The land of rides' zone script: the hero comments once per save on one solved house
// and once on both (which also raises the achievement and moves the hints on), a
// chapter replay marks everything done, the cutscene music follows the midway arrival's
// fly-through, and hints 2, 5 and 8 are said again and again unless the save has
// finished the zone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LandORidesTestSupport.h"
#include "core/SaveSlot.h"
#include "levels/carnival/landorides/LandORidesZone.h"
#include "objects/Locator.h"
#include "objects/LocatorMain.h"

namespace {

using landorides_test::LandORidesFixture;

// Builds a zone script with chosen saved flags, sets the level's solved houses, the arrivals and
// the kind of load around it, then enters the zone and reads what was said, awarded and played.
// Everything the script decides on entry comes from that surrounding state, so it has to be in
// place before OnEnter. The flags travel through the same text form a save uses, in and out. This
// text holds two arrival locators, with a gap in the first for its fly-through flag.
constexpr const char* kRidesArrivals =
    "[Locators]{ [locator_areaload2]{ instancename = locator_loadFromMidway; %s }"
    " [locator_areaload3]{ instancename = locator_loadFromHouseOMirrors; } }";

class LandORidesRegionTest : public LandORidesFixture {
 protected:
  // Fills the gap with the flag or with nothing, so the midway locator exists either way and only
  // its fly-through differs. The other arrival never has the flag set here.
  void Arrivals(bool midwaySeen) {
    std::string text = kRidesArrivals;
    text.replace(text.find("%s"), 2, midwaySeen ? "didflythrough = 1;" : "");
    ReadLocators(text.c_str());
  }

  // The two flags go in through LoadVariables as they would from a save, so the script under test
  // never has its fields set by hand. The zone is returned before it is entered, leaving the
  // caller to choose when that happens.
  LandORidesRegionMain* MakeZone(bool vo1, bool vo2) {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    Scene().AddNode(node, 0);
    auto* zone = new LandORidesRegionMain(node);
    node->AttachScript(zone);
    const std::string text = "[s] { vo1done = " + std::to_string(vo1 ? 1 : 0) +
                             "; vo2done = " + std::to_string(vo2 ? 1 : 0) + "; }";
    const std::unique_ptr<TextData> data = TextData::CreateFromText(text, "saved");
    zone->LoadVariables(*data->FindSection("s"));
    return zone;
  }

  // The query carries the address of a bool, which the locator's script fills in. A missing
  // locator or one without a script reads as not seen, so a test expecting true also proves that
  // the locator is there.
  bool ArrivalSeen(const char* name) {
    bool seen = false;
    Locator* arrival = locators->FindLocator(name);
    if (arrival != nullptr && arrival->GetScript() != nullptr) {
      TorvaScript::Deliver(*arrival->GetScript(), nullptr, AreaLoadLocatorMain::kMessageQueryFlythrough, &seen);
    }
    return seen;
  }
};

TEST_F(LandORidesRegionTest, EachCommentComesOncePerSave) {
  struct Case {
    const char* name;
    bool scareHouse, mirrors, vo1, vo2;
    std::vector<std::string> lines;
    int32_t hintIndex;
    bool achievement;
    bool vo1After, vo2After;
  };
  const Case cases[] = {
      {"none solved", false, false, false, false, {}, 0, false, false, false},
      {"scare house", true, false, false, false, {"taddo_cd_lor_04"}, 3, false, true, false},
      {"house of mirrors", false, true, false, false, {"taddo_cd_lor_04"}, 3, false, true, false},
      {"one, already said", true, false, true, false, {}, 0, false, true, false},
      {"both at once: only the second", true, true, false, false, {"taddo_cd_lor_05"}, 6, true, true, true},
      {"both after the first", true, true, true, false, {"taddo_cd_lor_05"}, 6, true, true, true},
      {"both, already said", true, true, true, true, {}, 0, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written directly because the level script is shared by all rows and a house must be able to
    // go back to unsolved; SolveHouses can only solve.
    level->solvedSH = c.scareHouse;
    level->solvedHOM = c.mirrors;
    voice.lines.clear();
    achievements->events.clear();
    LandORidesRegionMain* zone = MakeZone(c.vo1, c.vo2);
    zone->OnEnter(hero);
    EXPECT_EQ(voice.lines, c.lines);
    EXPECT_EQ(zone->GetHintIndex(), c.hintIndex);
    EXPECT_EQ(zone->vo1done, c.vo1After);
    EXPECT_EQ(zone->vo2done, c.vo2After);
    // The recorder keeps each achievement event as a pair of numbers, and the second comment must
    // leave exactly one, {13, 1}.
    const std::vector<std::pair<int32_t, int32_t>> events =
        c.achievement ? std::vector<std::pair<int32_t, int32_t>>{{13, 1}} : std::vector<std::pair<int32_t, int32_t>>{};
    EXPECT_EQ(achievements->events, events);
    // A second entry of the same load says nothing more.
    zone->OnEnter(hero);
    EXPECT_EQ(voice.lines, c.lines);

    // The flags go into the save and come back: the next visit stays silent.
    const std::string saved = zone->SaveVariables();
    // The tabs and the line end are part of the search, so the whole saved line is matched, not
    // just the name and value somewhere in the text.
    EXPECT_NE(saved.find("\t\tvo1done = " + std::to_string(c.vo1After ? 1 : 0) + ";\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\t\tvo2done = " + std::to_string(c.vo2After ? 1 : 0) + ";\n"), std::string::npos) << saved;
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    Scene().AddNode(node, 0);
    auto* again = new LandORidesRegionMain(node);
    node->AttachScript(again);
    // SaveVariables gives only the lines inside a section, so they are wrapped in one before they
    // can be parsed and loaded again.
    const std::unique_ptr<TextData> data = TextData::CreateFromText("[s] {\n" + saved + "}\n", "saved");
    again->LoadVariables(*data->FindSection("s"));
    voice.lines.clear();
    achievements->events.clear();
    // The houses are still solved at this point, so only the flags that came back from the save
    // keep the hero quiet.
    again->OnEnter(hero);
    EXPECT_TRUE(voice.lines.empty());
    EXPECT_TRUE(achievements->events.empty());
  }
}

TEST_F(LandORidesRegionTest, TheMusicFollowsTheMidwayArrivalsFlythrough) {
  for (const bool seen : {false, true}) {
    SCOPED_TRACE(seen ? "seen" : "not seen");
    // Assigning alone would build the new manager before the old one is destroyed; resetting first
    // means the two never exist side by side.
    locators.reset();
    locators = std::make_unique<LocatorManager>();
    Arrivals(seen);
    MakeZone(false, false)->OnEnter(hero);
    EXPECT_TRUE(MusicIs(seen ? "taddoRidesChopper" : "vexmoAppearsLOR"));
  }
  // Without the locator the fly-through counts as not seen.
  locators.reset();
  locators = std::make_unique<LocatorManager>();
  // Arrivals is not called this time, so the new manager holds no locator at all.
  MakeZone(false, false)->OnEnter(hero);
  EXPECT_TRUE(MusicIs("vexmoAppearsLOR"));
}

TEST_F(LandORidesRegionTest, AChapterReplayMarksEverythingDoneAndSaysNothing) {
  // Both arrivals start as not seen, which on an ordinary entry would choose "vexmoAppearsLOR".
  // The other song expected below therefore comes from the replay.
  Arrivals(false);
  SolveHouses(true, true);
  levels->loadKind = kLoadChapter;
  levels->chapterReplay = true;
  LandORidesRegionMain* zone = MakeZone(false, false);
  zone->OnEnter(hero);
  EXPECT_TRUE(zone->vo1done);
  EXPECT_TRUE(zone->vo2done);
  // The same index the second comment leaves behind, so the hints go on from there although
  // nothing was said.
  EXPECT_EQ(zone->GetHintIndex(), 6);
  EXPECT_TRUE(voice.lines.empty());
  EXPECT_TRUE(achievements->events.empty());
  EXPECT_TRUE(MusicIs("taddoRidesChopper"));
  // Every "locator_loadFrom" arrival counts its fly-through as shown.
  EXPECT_TRUE(ArrivalSeen("locator_loadFromMidway"));
  EXPECT_TRUE(ArrivalSeen("locator_loadFromHouseOMirrors"));
}

TEST_F(LandORidesRegionTest, HintsTwoFiveAndEightComeAgainUnlessTheZoneIsFinished) {
  struct Case {
    const char* name;
    bool finished;
    bool replay;
    bool silent;  // passed over without a word
  };
  const Case cases[] = {
      {"playing", false, false, false},
      {"finished chapter", true, false, true},
      // A replay always speaks, finished or not.
      {"finished, in a replay", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    levels->saveSlots.clear();
    levels->saveSlots.emplace_back();
    // A finished zone is recorded in the slot as its area name followed by its level name.
    if (c.finished) levels->saveSlots.back().chaptersFinished.push_back({"landorides", "carnival"});
    levels->currentSlot = 0;
    levels->loadKind = c.replay ? kLoadChapter : kLoadShop;
    levels->chapterReplay = c.replay;
    LandORidesRegionMain* zone = MakeZone(false, false);
    for (int32_t index = 0; index < 10; ++index) {
      SCOPED_TRACE(index);
      voice.lines.clear();
      // The result tells whether the hint counts as passed. The zone has not been entered, so the
      // answer rests on the index and the save alone.
      const bool passed = zone->ShowProgressHint(index, {"taddo_hint_lor", 1});
      const bool repeated = index == 2 || index == 5 || index == 8;
      // While playing, index 3 is said and passed, but index 2 is said and returns false, so it
      // will come again. With the chapter finished, index 2 is passed too, and without a line.
      EXPECT_EQ(passed, c.silent || !repeated);
      EXPECT_EQ(voice.lines, c.silent ? std::vector<std::string>{} : std::vector<std::string>{"taddo_hint_lor"});
    }
  }
  // A slot number the list does not hold is no finished chapter.
  levels->currentSlot = 5;
  levels->loadKind = kLoadShop;
  voice.lines.clear();
  // The list holds one slot and the current number is 5, so the lookup must not reach past its
  // end. The hint behaves as in an unfinished zone: said once and not passed.
  EXPECT_FALSE(MakeZone(false, false)->ShowProgressHint(2, {"taddo_hint_lor", 1}));
  EXPECT_EQ(voice.lines.size(), 1u);
}

}  // namespace
