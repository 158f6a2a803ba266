// The trolley registry: the saved "[trolleys]" section, the stops it accepts, the map
// file, and the travel decision.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "scene/InputManager.h"
#include "shared/TrolleyTestSupport.h"

namespace {

using trolley_test::TrolleyFixture;

// Takes the registry through its saved text in both directions, so the tests can compare exact
// output and feed in sections written by hand.
class TrolleyRegistryTest : public TrolleyFixture {
 protected:
  std::string Saved() const {
    std::string text;
    registry().WriteSaveSection(text);
    return text;
  }
  void LoadSaved(const std::string& text) {
    // The parsed data is gone when this function returns, while the tests read the stops
    // afterwards, so the registry has to hold its own copies. A failed assertion here leaves only
    // this helper, not the test that called it.
    const std::unique_ptr<TextData> data = TextData::CreateFromText(text, "saveData");
    ASSERT_TRUE(data->IsLoaded());
    registry().LoadSaveSection(*data);
  }
};

TEST_F(TrolleyRegistryTest, TheSavedSectionIsExactAndReadsBackFromAnyCase) {
  // No stops: the game core's own text.
  std::string core;
  TravelInterface().WriteSaveSection(core);
  EXPECT_EQ(Saved(), core);
  EXPECT_EQ(Saved(), "[trolleys]\n{\n}\n");

  // Written in key order, whatever the order of discovery.
  ASSERT_TRUE(registry().AddStop("MarketStreet", "game:\\levels\\frenchQuarter", "marketstreet", "trolley_market"));
  // Added second but expected first in the text. The key is the name in lower case, while the
  // level keeps its case and loses its path: "game:\\levels\\frenchQuarter" is saved as
  // "frenchQuarter".
  ASSERT_TRUE(registry().AddStop("Courtyard", "game:\\levels\\frenchQuarter", "courtyard", "trolley"));
  const std::string golden =
      "[trolleys]\n{\n"
      "\t[courtyard]\n\t{\n\t\tlevel = frenchQuarter;\n\t\tarea = courtyard;\n\t\ttrolley = trolley;\n\t}\n"
      "\t[marketstreet]\n\t{\n\t\tlevel = frenchQuarter;\n\t\tarea = marketstreet;\n\t\ttrolley = trolley_market;\n"
      "\t}\n}\n";
  EXPECT_EQ(Saved(), golden);

  // As the save holds it, beside other sections, under a name in another case.
  std::string save = "[taddo]\n{\n\tLives = 3;\n}\n" + golden;
  // The counts 10 and 14 are the lengths of the two headings with their brackets. Searching with
  // the brackets keeps the second replacement off the line "area = marketstreet", which holds the
  // same word.
  save.replace(save.find("[trolleys]"), 10, "[Trolleys]");
  save.replace(save.find("[marketstreet]"), 14, "[MarketStreet]");
  // Emptied first, so the two stops counted below can only have come from the load.
  registry().ClearStops();
  LoadSaved(save);
  ASSERT_EQ(registry().GetStopCount(), 2u);
  EXPECT_EQ(registry().GetStops().at("marketstreet").trolley, "trolley_market");
  // Saving again gives the lower-case text, so the capitals in the loaded headings do not survive
  // into the keys.
  EXPECT_EQ(Saved(), golden);
}

TEST_F(TrolleyRegistryTest, TheFirstRegistrationOfAStopWins) {
  ASSERT_TRUE(registry().AddStop("Dock", "game:\\levels\\bayou", "dock", "trolley1"));
  // "DOCK" and "Dock" share the key "dock". The call still returns true though it stores nothing,
  // so true means the stop is acceptable, not that it was added. Every other value differs from
  // the first call's, so an overwrite of any one of them would show.
  EXPECT_TRUE(registry().AddStop("DOCK", "game:\\levels\\sewers", "tunnels", "trolley2"));
  ASSERT_EQ(registry().GetStopCount(), 1u);
  const TrolleyStop& stop = registry().GetStops().at("dock");
  EXPECT_EQ(stop.level, "bayou");
  EXPECT_EQ(stop.area, "dock");
  EXPECT_EQ(stop.trolley, "trolley1");
}

TEST_F(TrolleyRegistryTest, NamesThatWouldBreakTheSavedLinesAreRefused) {
  // In the saved text a name stands between square brackets, a value ends at a semicolon and
  // braces enclose each stop, so such characters inside a name would change how the section reads
  // back. Each bad string is tried in one argument at a time with good values in the others, so a
  // refusal can only be due to that argument.
  for (const char* bad : {"a;b", "a{b", "a}b", "a]b", "a\nb", "a\rb", "a//b"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(registry().AddStop(bad, "game:\\levels\\bayou", "dock", "trolley"));
    EXPECT_FALSE(registry().AddStop("dock", "game:\\levels\\bayou", bad, "trolley"));
    EXPECT_FALSE(registry().AddStop("dock", "game:\\levels\\bayou", "dock", bad));
    // A level path keeps only its last component: "a//b" is the level "b".
    if (std::string_view(bad) != "a//b") {
      EXPECT_FALSE(registry().AddStop("dock", std::string("game:\\levels\\") + bad, "dock", "trolley"));
    }
  }
  // A refused call must leave no partly filled stop behind.
  EXPECT_EQ(registry().GetStopCount(), 0u);
  EXPECT_EQ(Saved(), "[trolleys]\n{\n}\n");
}

TEST_F(TrolleyRegistryTest, ASavedLevelMustBeAPlainName) {
  // Unlike AddStop, loading does not shorten a path to its last component: "levels\\bayou" is
  // refused, not read as "bayou". A bad level drops only its own stop, and the stops after it are
  // still read.
  LoadSaved(
      "[trolleys]\n{\n"
      "\t[a]\n\t{\n\t\tlevel = ..;\n\t\tarea = x;\n\t\ttrolley = t;\n\t}\n"
      "\t[b]\n\t{\n\t\tlevel = ../../etc;\n\t\tarea = x;\n\t\ttrolley = t;\n\t}\n"
      "\t[c]\n\t{\n\t\tlevel = game:bayou;\n\t\tarea = x;\n\t\ttrolley = t;\n\t}\n"
      "\t[d]\n\t{\n\t\tlevel = levels\\bayou;\n\t\tarea = x;\n\t\ttrolley = t;\n\t}\n"
      "\t[e]\n\t{\n\t\tlevel = bayou;\n\t\tarea = dock;\n\t\ttrolley = t;\n\t}\n"
      "\t[f]\n\t{\n\t}\n"
      "}\n");
  ASSERT_EQ(registry().GetStopCount(), 2u);
  EXPECT_EQ(registry().GetStops().at("e").level, "bayou");
  // A stop without values is kept as read.
  EXPECT_EQ(registry().GetStops().at("f").level, "");
  EXPECT_EQ(registry().GetStops().at("f").area, "");
}

TEST_F(TrolleyRegistryTest, TheMapShowsTheDiscoveredStopsInFileOrderWithTheHeroAtHisOwn) {
  const std::unique_ptr<TextData> map = TextData::CreateFromText(
      "[Stops]\n{\n"
      "\t[Bayou]\n\t{\n\t\tlocation = 100.5 200;\n\t\tsprite = stop_bayou;\n\t}\n"
      "\t[Courtyard]\n\t{\n\t\tlocation = 300 40;\n\t\tsprite = stop_courtyard;\n\t}\n"
      "\t[Nowhere]\n\t{\n\t}\n"
      "\t[MarketStreet]\n\t{\n\t\tlocation = 7;\n\t}\n"
      "}\n",
      "trolleymap");
  ASSERT_TRUE(registry().LoadMapStops(*map));
  // The entry without values is kept too, so positions in this list match the order in the file:
  // "Nowhere" is 2 and "MarketStreet" is 3.
  ASSERT_EQ(registry().GetMapStops().size(), 4u);
  EXPECT_FLOAT_EQ(registry().GetMapStops()[0].x, 100.5f);
  EXPECT_FLOAT_EQ(registry().GetMapStops()[0].y, 200.0f);
  EXPECT_EQ(registry().GetMapStops()[2].sprite, "");
  // A location with one number keeps y at 0.
  EXPECT_FLOAT_EQ(registry().GetMapStops()[3].x, 7.0f);
  EXPECT_FLOAT_EQ(registry().GetMapStops()[3].y, 0.0f);

  // Two of the four map stops are discovered, in the reverse of their order in the file, so the
  // shown list cannot pass by following the order of discovery.
  registry().AddStop("marketstreet", "game:\\levels\\frenchQuarter", "marketstreet", "trolley");
  registry().AddStop("courtyard", "game:\\levels\\FRENCHQUARTER", "CourtYard", "trolley");
  // Neither an index nor the -1 that stands for no stop, so a call that never wrote the value
  // would be caught.
  int32_t current = -2;
  // The index written to current counts within the shown list, not the map file: "Courtyard" is 1
  // in the file but 0 here, because the undiscovered "Bayou" is left out.
  const std::vector<TrolleyMapStop> shown = registry().GetShownStops(current);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].name, "Courtyard");
  EXPECT_EQ(shown[1].name, "MarketStreet");
  // Level and area match without regard to case.
  EXPECT_EQ(current, 0);
  EXPECT_EQ(registry().FindBoardingStop(), "courtyard");

  // The map has a "Bayou" entry, but no stop has been added for this level and area, so the hero
  // is at none of the shown ones.
  EnterLevel("game:\\levels\\bayou", "dock");
  registry().GetShownStops(current);
  EXPECT_EQ(current, -1);
  EXPECT_EQ(registry().FindBoardingStop(), "");
}

TEST_F(TrolleyRegistryTest, OpeningTheMapPausesTheClockAndShowsTheScreenInTheHudsPlace) {
  InputManager* input = engine->GetInputManager();
  ASSERT_NE(input, nullptr);
  registry().OpenMapScreen();
  EXPECT_TRUE(registry().IsMapOpen());
  EXPECT_TRUE(input->paused);
  // The whole list is compared, so the screen must be created before the HUD override is set, and
  // each call may come only once.
  EXPECT_EQ(trolleyUi.calls, (std::vector<std::string>{"CreateTrolleyScreen", "SetHudOverrideNode 0"}));

  // An unknown stop changes nothing; the map stays.
  registry().TravelToStop("nowhere");
  EXPECT_TRUE(registry().IsMapOpen());
  EXPECT_TRUE(input->paused);
}

TEST_F(TrolleyRegistryTest, TravelInTheSameAreaCallsItsTrolleyAndAnotherAreaChangesTheLevel) {
  // The name has to match the trolley of the courtyard stop added below, or the message sent on
  // travel would not reach the log.
  Logged("trolley_yard");
  InputManager* input = engine->GetInputManager();
  registry().AddStop("courtyard", "game:\\levels\\frenchQuarter", "courtyard", "trolley_yard");
  registry().AddStop("dock", "game:\\levels\\bayou", "Dock", "trolley_dock");

  // The level and area differ from the current ones only in case: no reload.
  EnterLevel("game:\\levels\\FrenchQuarter", "CourtYard");
  registry().OpenMapScreen();
  registry().TravelToStop("CourtYard");
  EXPECT_EQ(log, (std::vector<std::string>{"22"}));
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(levels->changeRequested);
  // A ride within the area leaves this flag alone. It is set when the level changes, together with
  // targetLocation, which carries the trolley's name across.
  EXPECT_FALSE(CoreServices::GetHero().GetFields().ridingTrolley);
  EXPECT_FALSE(registry().IsMapOpen());
  EXPECT_FALSE(input->paused);
  EXPECT_EQ(trolleyUi.calls.back(), "SetHudOverrideNode 0");

  // Cleared so that an empty log proves the second trip sends no message to a trolley here. The
  // trip within the area has to come first, as the level change leaves changeRequested set.
  log.clear();
  registry().OpenMapScreen();
  registry().TravelToStop("dock");
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(levels->changeRequested);
  // The stop stores only "bayou", so the full path is put together again for the level change. The
  // area goes through in the case it was added with.
  EXPECT_EQ(levels->nextLevel, "game:\\levels\\bayou");
  EXPECT_EQ(levels->nextArea, "Dock");
  const HeroFields& fields = CoreServices::GetHero().GetFields();
  EXPECT_EQ(fields.targetLocation, "trolley_dock");
  EXPECT_TRUE(fields.ridingTrolley);
  EXPECT_FALSE(registry().IsMapOpen());
  EXPECT_FALSE(input->paused);
}

TEST_F(TrolleyRegistryTest, WithoutAStopHereTheMapClosesAndGivesTheHeroBack) {
  registry().AddStop("dock", "game:\\levels\\bayou", "dock", "trolley_dock");
  // The hero is hidden and his control taken away by hand, so that the checks at the end can see
  // both being undone.
  hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  hero->controlEnabled = false;
  registry().OpenMapScreen();
  // The only stop added lies in another level, so there is nowhere to board. The trip is dropped
  // without falling back to that stop, which would have requested a level change.
  registry().TravelToBoardingStop();
  EXPECT_FALSE(registry().IsMapOpen());
  EXPECT_FALSE(levels->changeRequested);
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(hero->controlEnabled);
}

}  // namespace
