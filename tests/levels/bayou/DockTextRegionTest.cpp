/*
 * Tests the dock region's script by calling its OnEnter, Update and OnExit by hand. A vehicle
 * driving in puts a prompt on the HUD, and the attack input during a later Update sends that
 * vehicle a numbered message carrying the dock's name. The fixture swaps in a HUD that logs its
 * calls and critters that log their messages, so the tests read both ends of that path. The
 * region's update count shows whether it is still waiting for input: above zero after a vehicle
 * enters, zero once it has docked or left.
 */
#include "levels/bayou/DockTextRegionMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/TaddoGameOptions.h"
#include "foundation/TextData.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "shared/SwitchTestSupport.h"

namespace {

using Log = std::vector<std::string>;

// The HUD's on-screen lines and hold flag, each call logged.
class DockPromptUi final : public GameUiInterface {
 public:
  void AddOnScreenText(const std::string& key, int32_t /*tag*/) override {
    lines.push_back(key);
    log.push_back("add " + key);
  }
  // The notify flag survives only in the log text, which lets a test tell the two kinds of
  // clearing apart.
  void ClearOnScreenText(bool notify) override {
    lines.clear();
    log.push_back(notify ? "clear notify" : "clear");
  }
  bool HasOnScreenText(const std::string& key) const override {
    return std::find(lines.begin(), lines.end(), key) != lines.end();
  }
  void SetOnScreenTextHold(bool value) override {
    hold = value;
    log.push_back(value ? "hold" : "release");
  }
  // What is on screen now, while the log below keeps the history; tests empty the log alone to see
  // just the calls that follow.
  Log lines;
  bool hold = false;
  Log log;
};

// A vehicle's script: each message as "<number>|<dock name>".
class DockedVehicleMain : public CritterMain {
 public:
  explicit DockedVehicleMain(TorvaSceneNode* node) : CritterMain(node) {}
  void HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) override {
    // An argument that is not text logs as "?", so it can't be mistaken for an empty dock name,
    // which logs as "20|".
    const char* text = argument.PointsTo<char>() ? argument.AsString() : "?";
    log.push_back(std::to_string(number) + "|" + text);
  }
  Log log;
};

class DockTextRegionTest : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    CoreServices::SetGameUi(&ui);
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);
    // All three share one script class, so the node name alone decides who counts as a vehicle:
    // "onion01" is the critter the region must ignore.
    boat = Make<DockedVehicleMain>("fanboat");
    sub = Make<DockedVehicleMain>("shrimpsub");
    onion = Make<DockedVehicleMain>("onion01");
  }

  void TearDown() override {
    // The input manager comes from the engine, so it is reset before the base fixture is torn
    // down; the HUD pointer is dropped because it points at a member of this fixture.
    ReleaseInput();
    CoreServices::SetGameUi(nullptr);
    SwitchFixture::TearDown();
  }

  DockTextRegionMain* MakeDock(const std::string& variables) {
    auto* dock = Make<DockTextRegionMain>("dockRegion");
    // The parsed text is a temporary that lives until the end of this statement, long enough for
    // the variables to be read.
    dock->LoadVariables(*TextData::CreateFromText(variables, "dock"));
    return dock;
  }

  // The pad's attack button pressed this frame (or held since the last one).
  void PressPad(bool heldBefore) {
    InputDevice* pad = input->GetDevice(0);
    ASSERT_NE(pad, nullptr);
    // A press is a bit set in the current frame but not in the previous one; with heldBefore both
    // frames have it, so there is no new press.
    pad->previous.buttons = heldBefore ? (1u << DockTextRegionMain::kPadAttackButton) : 0u;
    pad->current.buttons = 1u << DockTextRegionMain::kPadAttackButton;
  }
  void ReleaseInput() {
    input->keyHeld = {};
    if (InputDevice* pad = input->GetDevice(0)) pad->current = pad->previous = {};
  }
  // The key is read from the game options, so the tests follow whatever binding is set there.
  void HoldKey() { input->keyHeld[static_cast<size_t>(GetGameOptions().keyAttack)] = true; }

  DockPromptUi ui;
  InputManager* input = nullptr;
  DockedVehicleMain* boat = nullptr;
  DockedVehicleMain* sub = nullptr;
  DockedVehicleMain* onion = nullptr;
};

TEST_F(DockTextRegionTest, OnlyTheFanBoatOrTheSubDrivingInShowsThePrompt) {
  DockTextRegionMain* dock = MakeDock("onscreentext = DOCK_LEAVE_SUB; target = dockA;");
  EXPECT_EQ(dock->target, "dockA");
  // On foot, another critter, a name that only begins like a vehicle's, no node.
  dock->OnEnter(hero);
  dock->OnEnter(onion->GetNode());
  dock->OnEnter(nullptr);
  auto* lookalike = Make<DockedVehicleMain>("shrimpsub2");
  dock->OnEnter(lookalike->GetNode());
  EXPECT_TRUE(ui.log.empty());
  EXPECT_EQ(dock->GetUpdateCount(), 0);
  EXPECT_EQ(dock->enteredName, "");

  for (DockedVehicleMain* vehicle : {sub, boat}) {
    SCOPED_TRACE(vehicle->GetNode()->GetName());
    ui.log.clear();
    ui.lines.clear();
    dock->OnEnter(vehicle->GetNode());
    EXPECT_EQ(ui.lines, Log{"DOCK_LEAVE_SUB"});
    EXPECT_TRUE(ui.hold);
    EXPECT_GT(dock->GetUpdateCount(), 0);
    EXPECT_EQ(dock->enteredName, vehicle->GetNode()->GetName());
    // The hero's leaving ends the wait, so the next round's update count can only come from the
    // second vehicle's own entry.
    dock->OnExit(hero);
    EXPECT_EQ(dock->GetUpdateCount(), 0);
  }
}

TEST_F(DockTextRegionTest, AttackTellsTheVehicleInsideItsDockAndClearsThePrompt) {
  struct Case {
    const char* vehicle;
    const char* variables;
    bool useKey;
    Log expected;
  };
  // The vehicle picks the message number, 20 for the sub and 21 for the fan boat, and the target
  // passes through unchanged: the fan boat at fanBoatDockB logs "21|fanBoatDockB".
  const Case cases[] = {
      {"shrimpsub", "onscreentext = DOCK_LEAVE; target = subDockA;", false, {"20|subDockA"}},
      // No target: the vehicle still hears, with an empty dock name.
      {"shrimpsub", "onscreentext = DOCK_LEAVE;", true, {"20|"}},
      {"fanboat", "onscreentext = DOCK_LEAVE; target = fanBoatDockB;", false, {"21|fanBoatDockB"}},
      {"fanboat", "onscreentext = DOCK_LEAVE; target = fanBoatDockC;", true, {"21|fanBoatDockC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vehicle) + (c.useKey ? " key" : " pad"));
    DockedVehicleMain* vehicle = std::string(c.vehicle) == "fanboat" ? boat : sub;
    vehicle->log.clear();
    DockTextRegionMain* dock = MakeDock(c.variables);
    dock->OnEnter(vehicle->GetNode());
    // Nothing pressed: nothing sent.
    dock->Update();
    EXPECT_TRUE(vehicle->log.empty());
    ui.log.clear();
    if (c.useKey) {
      HoldKey();
    } else {
      PressPad(false);
    }
    dock->Update();
    EXPECT_EQ(vehicle->log, c.expected);
    // The lines emptied without their owners told, the hold released.
    ASSERT_FALSE(ui.log.empty());
    // Entry turned the hold on, and clearing must be the last HUD call, so the release has to come
    // before it.
    EXPECT_EQ(ui.log.back(), "clear");
    EXPECT_TRUE(ui.lines.empty());
    EXPECT_FALSE(ui.hold);
    EXPECT_EQ(dock->GetUpdateCount(), 0);
    ReleaseInput();
    dock->Kill();
  }
}

TEST_F(DockTextRegionTest, TheHeldKeyDocksAtOnceButAHeldPadButtonMustBePressedAnew) {
  DockTextRegionMain* dock = MakeDock("onscreentext = DOCK_LEAVE; target = subDockB;");
  // The button is down in both frames, as when the driver was already attacking on the way in; the
  // region sends nothing and goes on waiting.
  PressPad(true);
  dock->OnEnter(sub->GetNode());
  dock->Update();
  EXPECT_TRUE(sub->log.empty());
  EXPECT_GT(dock->GetUpdateCount(), 0);

  ReleaseInput();
  // The key has no previous frame to compare with, so being down is enough to dock on the next
  // Update.
  HoldKey();
  dock->Update();
  EXPECT_EQ(sub->log, Log{"20|subDockB"});
}

TEST_F(DockTextRegionTest, AfterTheSubAnyLeaverClearsThePromptAfterTheBoatOnlyTheBoatOrTheHero) {
  struct Case {
    const char* vehicle;
    const char* leaver;
    bool clears;
  };
  const Case cases[] = {
      {"shrimpsub", "onion01", true},  {"shrimpsub", "taddo", true}, {"shrimpsub", "shrimpsub", true},
      {"fanboat", "onion01", false},   {"fanboat", "shrimpsub", false}, {"fanboat", "taddo", true},
      {"fanboat", "fanboat", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vehicle) + " then " + c.leaver + " leaves");
    DockTextRegionMain* dock = MakeDock("onscreentext = DOCK_LEAVE;");
    dock->OnEnter(manager.FindCritter(c.vehicle));
    ui.log.clear();
    dock->OnExit(manager.FindCritter(c.leaver));
    EXPECT_EQ(!ui.log.empty(), c.clears);
    EXPECT_EQ(dock->GetUpdateCount() == 0, c.clears);
    if (c.clears) {
      EXPECT_TRUE(ui.lines.empty());
    }
    dock->Kill();
    // Where the leaver didn't clear the prompt its line is still listed, so it is emptied here to
    // give the next case a blank screen.
    ui.lines.clear();
  }
}

TEST_F(DockTextRegionTest, AWalkerDoesNotReplaceTheVehicleAndAVehicleGoneSinceDoesNothing) {
  DockTextRegionMain* dock = MakeDock("onscreentext = DOCK_LEAVE; target = subDockA;");
  dock->OnEnter(sub->GetNode());
  dock->OnEnter(hero);
  dock->OnEnter(onion->GetNode());
  EXPECT_EQ(dock->enteredName, "shrimpsub");

  // Takes the sub out of the manager's names while its script stays readable; the region still has
  // "shrimpsub" as the entered name, but the key press then finds nobody to tell and leaves the
  // HUD untouched.
  manager.UnregisterCritter("shrimpsub", static_cast<Critter*>(sub->GetNode()));
  ui.log.clear();
  HoldKey();
  dock->Update();
  EXPECT_TRUE(sub->log.empty());
  EXPECT_TRUE(onion->log.empty());
  EXPECT_TRUE(ui.log.empty());
}

}  // namespace
