/*
 * Drives the ship's door switch and its window through one full pull on an engine fixture. The
 * lever gets the zone-loaded message, is linked to a pad, then activated, and frames run until the
 * window opens. Both scripts' saved variables are then parsed and loaded into fresh objects, which
 * must show the same resting state.
 */
#include "levels/bayou/earthwoodwater/PellardsShip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EarthWoodWaterTestSupport.h"
#include "foundation/TextData.h"

namespace {

using eww_test::EwwFixture;
using switch_test::RecordingTarget;

using PellardsShip = EwwFixture;

// Wraps the saved lines in a section named s so the text parser accepts them. LoadVariables wants
// that section itself, hence the callers' GetChildren().front().
std::unique_ptr<TextData> ShipSavedSection(const std::string& lines) {
  return TextData::CreateFromText("[s] {" + lines + "}", "zone.tdf");
}

// One pull opens the window with its camera and takes the pad away; the saved lines
// bring back a switch that is down and a window that is open.
TEST_F(PellardsShip, TheSwitchOpensTheWindowOnceAndBothStaySo) {
  auto* window = Make<WindowShipMain>("windowShip");
  auto* pad = Make<RecordingTarget>("activator_switch_shipDoor");
  auto* lever = Make<Switch_ShipDoorMain>("switch_shipDoor");
  EXPECT_EQ(lever->target, "windowShip");
  lever->HandleMessage(nullptr, SwitchMain::kMessageZoneLoaded, 0);
  lever->HandleMessage(pad, SwitchMain::kMessageLink, 0);
  lever->Activate();
  ASSERT_TRUE(RunUntil([&] { return window->state == BasicDoorMain::kStateOpening; }, 2.0f, {lever, window}));
  EXPECT_EQ(CurrentCamera(), "camera_shipdoor");
  // Comparing the whole log proves that the pad got this one message and no second one.
  EXPECT_EQ(pad->log, std::vector<std::string>{"switch_shipDoor 20"});
  ASSERT_TRUE(RunUntil([&] { return window->state == BasicDoorMain::kStateOpen; }, 2.0f, {lever, window}));
  EXPECT_EQ(CurrentCamera(), "taddocam");
  Run(5.0f, {lever, window});
  EXPECT_EQ(lever->state, SwitchMain::kStateDown);
  EXPECT_TRUE(lever->pulled);

  const auto leverLines = ShipSavedSection(lever->SaveVariables());
  const auto windowLines = ShipSavedSection(window->SaveVariables());
  ASSERT_NE(leverLines, nullptr);
  ASSERT_NE(windowLines, nullptr);
  auto* window2 = Make<WindowShipMain>("windowShip2");
  window2->LoadVariables(*windowLines->GetChildren().front());
  EXPECT_EQ(window2->state, BasicDoorMain::kStateOpen);
  auto* lever2 = Make<Switch_ShipDoorMain>("switch_shipDoor2");
  lever2->LoadVariables(*leverLines->GetChildren().front());
  // Sent after the load, so the test also shows that zone start-up does not raise a restored
  // lever.
  lever2->HandleMessage(nullptr, SwitchMain::kMessageZoneLoaded, 0);
  EXPECT_EQ(lever2->state, SwitchMain::kStateDown);
  EXPECT_FALSE(lever2->IsActivatable());
}

}  // namespace
