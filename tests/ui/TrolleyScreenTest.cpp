// The trolley map screen: what it shows when the registry opens it, how the player moves
// the selection (buttons, keys, the stick's edges), and the travel choices it ends with.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "core/LevelManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "platform/VirtualKeys.h"
#include "scene/InputDevice.h"
#include "shared/TrolleyRegistry.h"
#include "ui/TrolleyScreen.h"

namespace {

constexpr uint16_t kTrolleyPadA = 1u << PadButtonNumber::A;
constexpr uint16_t kTrolleyPadB = 1u << PadButtonNumber::B;

class TrolleyScreenTest : public ui_test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    levels->currentLevel->levelPath = "game:\\levels\\frenchQuarter";
    levels->currentLevel->areaName = "Courtyard";
    MakeHud();
    registry().ClearStops();
    input->SetActiveDevice(input->devices[0].get());
  }
  void TearDown() override {
    registry().ClearStops();
    registry().LoadMapStops(*TextData::CreateEmpty());
    hud.reset();
    levels->currentLevel.reset();
    LevelManager::Destroy();
    UiFixture::TearDown();
  }

  static TrolleyRegistry& registry() { return TrolleyRegistry::Get(); }

  // The map file's stops, at these map points, each discovered in the frenchQuarter level
  // under an area of its own name (the first is the courtyard, where the hero is).
  struct Stop {
    const char* name;
    float x;
    float y;
  };
  void Discover(const std::vector<Stop>& stops, bool listed = true) {
    std::string text = "[Stops]\n{\n";
    for (const Stop& stop : stops) {
      if (listed) text += FormatString("\t[%s]\n\t{\n\t\tlocation = %g %g;\n\t\tsprite = trolleystop;\n\t}\n", stop.name, stop.x, stop.y);
      registry().AddStop(stop.name, "game:\\levels\\frenchQuarter", stop.name, "trolley");
    }
    text += "}\n";
    ASSERT_TRUE(registry().LoadMapStops(*TextData::CreateFromText(text, "trolleymap")));
  }

  TrolleyScreen* Open() {
    registry().OpenMapScreen();
    auto* screen = dynamic_cast<TrolleyScreen*>(registry().GetOpenScreen());
    EXPECT_NE(screen, nullptr);
    EXPECT_EQ(hud->overrideNode, screen);
    return screen;
  }

  // Frames with nothing pressed until the cursor has reached the selected stop.
  void Settle(const TrolleyScreen& screen) {
    for (int i = 0; i < 2000 && (i < 2 || screen.IsCursorMoving()); ++i) Press({});
    ASSERT_FALSE(screen.IsCursorMoving());
  }

  LevelManager* levels = nullptr;
};

TEST_F(TrolleyScreenTest, OpeningShowsTheDiscoveredStopsWithTheHerosOwnSelected) {
  Discover({{"bayou", 100.0f, 100.0f}, {"courtyard", 420.0f, 200.0f}, {"marketstreet", 1560.0f, 130.0f}});
  // Known to the map but never discovered: not shown.
  registry().ClearStops();
  registry().AddStop("marketstreet", "game:\\levels\\frenchQuarter", "marketstreet", "trolley");
  registry().AddStop("courtyard", "game:\\levels\\FrenchQuarter", "COURTYARD", "trolley");
  hud->fadeActive = true;
  TrolleyScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(hud->fadeActive);
  EXPECT_TRUE(input->paused);
  ASSERT_EQ(screen->GetItems().size(), 2u);
  EXPECT_EQ(screen->GetItems()[0].name, "courtyard");
  EXPECT_EQ(screen->GetCurrentIndex(), 0);
  EXPECT_EQ(screen->GetSelectedIndex(), 0);

  // The first frame places the map and cursor at once; the selected marker fades in and
  // the others out, on the interface's clock.
  Press({});
  EXPECT_FLOAT_EQ(screen->GetCursorX(), screen->GetMapX() + 420.0f - 80.0f);
  EXPECT_FLOAT_EQ(screen->GetCursorY(), screen->GetMapTop() + 200.0f + 40.0f);
  EXPECT_NEAR(screen->GetItems()[0].alpha, 1.0f / 60.0f, 1e-6f);
  EXPECT_EQ(screen->GetItems()[1].alpha, 0.0f);
}

TEST_F(TrolleyScreenTest, UpAndDownPickTheNearestStopWithinAboutThirtySevenDegreesOfVertical) {
  auto at = [](float degreesOffUp, float distance) {
    const float a = degreesOffUp * std::numbers::pi_v<float> / 180.0f;
    return std::pair{500.0f + distance * std::sin(a), 500.0f - distance * std::cos(a)};
  };
  const auto [x30, y30] = at(30.0f, 200.0f);
  const auto [x40, y40] = at(40.0f, 100.0f);
  const auto [x150, y150] = at(150.0f, 300.0f);
  std::vector<TrolleyScreen::Item> items(5);
  const float points[5][2] = {{500.0f, 500.0f}, {x30, y30}, {x40, y40}, {500.0f, 500.0f}, {x150, y150}};
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].x = points[i][0];
    items[i].y = points[i][1];
  }
  struct Case {
    int32_t from;
    bool up;
    int32_t to;
  };
  // From the middle: 30 degrees counts (the nearer one at 40 does not), the stop on the
  // same point is skipped, and 150 degrees off up is 30 off down.
  const Case cases[] = {{0, true, 1}, {0, false, 4}, {1, true, -1}, {4, false, -1}, {1, false, 2}, {-1, true, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 10 + (c.up ? 1 : 0));
    EXPECT_EQ(TrolleyScreen::FindVerticalNeighbour(items, c.from, c.up), c.to);
  }

  // Through the screen: the key of KEY_FORWARD moves up; with nothing that way it stays.
  Discover({{"courtyard", 500.0f, 500.0f}, {"far", x30, y30}, {"near", x40, y40}});
  TrolleyScreen* screen = Open();
  Settle(*screen);
  const int forward = GetGameOptions().keyForward;
  Press({forward});
  EXPECT_EQ(screen->GetSelectedIndex(), 1);
  Settle(*screen);
  Press({forward});
  EXPECT_EQ(screen->GetSelectedIndex(), 1);
}

TEST_F(TrolleyScreenTest, LeftAndRightCycleAndTheStickCountsOnlyWhenItCrossesTheEdge) {
  Discover({{"courtyard", 400.0f, 200.0f}, {"b", 800.0f, 200.0f}, {"c", 1200.0f, 200.0f}});
  TrolleyScreen* screen = Open();
  Settle(*screen);
  Press({platform::VK_LEFT});
  EXPECT_EQ(screen->GetSelectedIndex(), 2);
  Settle(*screen);
  Press({platform::VK_RIGHT});
  EXPECT_EQ(screen->GetSelectedIndex(), 0);
  Settle(*screen);

  // Held to the right through the cursor's glide and after: one step, not one per frame.
  for (int i = 0; i < 300; ++i) Press({}, 0, 0.9f, 0.0f);
  EXPECT_FALSE(screen->IsCursorMoving());
  EXPECT_EQ(screen->GetSelectedIndex(), 1);
  // Let go and pushed again: a step; pushed again while the cursor glides: not read.
  Press({}, 0, 0.0f, 0.0f);
  Press({}, 0, 0.9f, 0.0f);
  EXPECT_EQ(screen->GetSelectedIndex(), 2);
  Press({}, 0, 0.0f, 0.0f);
  Press({}, 0, 0.9f, 0.0f);
  EXPECT_EQ(screen->GetSelectedIndex(), 2);
  Settle(*screen);
  Press({}, 0, -0.9f, 0.0f);
  EXPECT_EQ(screen->GetSelectedIndex(), 1);
}

TEST_F(TrolleyScreenTest, AcceptTravelsToTheSelectedStopAndBackToTheBoardingOne) {
  registry().AddStop("dock", "game:\\levels\\bayou", "dock", "trolley_dock");
  Discover({{"courtyard", 400.0f, 200.0f}});
  registry().LoadMapStops(*TextData::CreateFromText(
      "[Stops]\n{\n\t[courtyard]\n\t{\n\t\tlocation = 400 200;\n\t}\n\t[dock]\n\t{\n\t\tlocation = 900 200;\n\t}\n}\n",
      "trolleymap"));

  // B: back where he boarded, within the area.
  TrolleyScreen* screen = Open();
  Settle(*screen);
  Press({}, kTrolleyPadB);
  EXPECT_FALSE(registry().IsMapOpen());
  EXPECT_EQ(hud->overrideNode, nullptr);
  EXPECT_FALSE(input->paused);
  EXPECT_FALSE(levels->changeRequested);
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));

  // A on the other stop: to the bayou.
  screen = Open();
  Settle(*screen);
  Press({platform::VK_RIGHT});
  Settle(*screen);
  Press({}, kTrolleyPadA);
  EXPECT_FALSE(registry().IsMapOpen());
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextLevel, "game:\\levels\\bayou");
  EXPECT_EQ(levels->nextArea, "dock");
}

TEST_F(TrolleyScreenTest, WithTheBoardingStopOffTheMapEitherChoiceStillTakesTheHeroOut) {
  // The courtyard is discovered but the map does not list it: nothing is selected.
  Discover({{"courtyard", 0.0f, 0.0f}}, false);
  registry().AddStop("dock", "game:\\levels\\bayou", "dock", "trolley_dock");
  registry().LoadMapStops(
      *TextData::CreateFromText("[Stops]\n{\n\t[dock]\n\t{\n\t\tlocation = 900 200;\n\t}\n}\n", "trolleymap"));
  for (const uint16_t button : {kTrolleyPadA, kTrolleyPadB}) {
    SCOPED_TRACE(button);
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    TrolleyScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetSelectedIndex(), -1);
    Press({});
    EXPECT_TRUE(registry().IsMapOpen());
    Press({}, button);
    EXPECT_FALSE(registry().IsMapOpen());
    EXPECT_FALSE(levels->changeRequested);
    // By name: his own stop's trolley brings him out.
    EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  }
}

}  // namespace
