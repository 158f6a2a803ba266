// Jimmy's race script: the countdown and its restart, who wins and the guards that
// keep a late third lap from deciding a race already decided, the chapter replay's
// another try, the start placing only what exists, the taunts (even with no lines)
// and the speed that slews by the real frame time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "JimmyTestSupport.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/ZoneNameMap.h"
#include "foundation/TextData.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "levels/bayou/fanboatrace/FanboatRaceTryAgainMenu.h"
#include "levels/bayou/fanboatrace/JimmyVictoryDanceCutscene.h"
#include "levels/bayou/fanboatrace/RacingHud.h"
#include "levels/bayou/fanboatrace/RacingOpponent.h"
#include "levels/bayou/fanboatrace/RacingOpponentMain.h"
#include "objects/LocatorManager.h"
#include "scene/RootNode.h"
#include "scene/StaticRegistration.h"

namespace {

using Log = std::vector<std::string>;

// The on-screen lines as the race shows them: "clear", "key <key>/<tag>", "text <text>/<tag>".
class RaceTextUi final : public GameUiInterface {
 public:
  void AddOnScreenText(const std::string& key, int32_t tag) override {
    log.push_back("key " + key + "/" + std::to_string(tag));
  }
  void AddOnScreenWideText(const std::u16string& text, int32_t tag) override {
    // Narrows each UTF-16 unit to one char, which keeps the text intact for ASCII such as the
    // countdown's digits.
    log.push_back("text " + std::string(text.begin(), text.end()) + "/" + std::to_string(tag));
  }
  void ClearOnScreenText(bool /*destroyEffects*/) override { log.push_back("clear"); }
  Log log;
};

// Sets up one opponent script with the things it looks up by name: the water, the gate, its idle
// animation, a locator manager and a text interface that logs. The boat and the start locator are
// left out, so that a test can add them or check their absence. Tests either run frames or call
// the script directly, then read its fields, the shared race state and the message logs.
class RacingOpponentTest : public jimmy_test::JimmyFixture {
 protected:
  void SetUp() override {
    JimmyFixture::SetUp();
    Globals& g = GetGlobals();
    // The tuning values are global to the process. TearDown puts them back by index, so this order
    // must match the one there.
    saved_ = {g.jimmysfanboatJimmyAcceleration, g.jimmysfanboatJimmyMaxSpeed, g.jimmysfanboatJimmyMaxAdjust};
    // With these numbers the rate changes by 0.25 per second, the plain racing speed is 1.0, and
    // the adjusted targets are 1.1 and 0.9. The expected values in the taunt and slew tests are
    // worked out from them.
    g.jimmysfanboatJimmyAcceleration = 0.25f;
    g.jimmysfanboatJimmyMaxSpeed = 1.0f;
    g.jimmysfanboatJimmyMaxAdjust = 0.1f;
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    AnimBuilder path;
    path.duration = 60.0f;
    path.tracks.resize(1);
    for (auto& scale : path.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
    bundle.AddStored("RacingOpponent_idle.anim", path.Build());
    anims->AddBundle(MakeBundle(bundle), false);
    CoreServices::SetGameUi(&ui);
    ClearFanboatRaceState();
    locators = std::make_unique<LocatorManager>();
    // The height of 1 is what the script must report as its water level and what a placed boat
    // must take as its own height.
    auto* water = Make<switch_test::RecordingTarget>("water", Vector3(0.0f, 1.0f, 0.0f));
    (void)water;
    AddCritterToNameMap("water", "water");
    gate = Make<switch_test::RecordingTarget>("gaterace");
    // The node is named, added to the scene and registered before the script is attached, so the
    // script can be found as racingopponent and signs its messages with that name.
    opponentNode = new RacingOpponent();
    opponentNode->SetName("racingopponent");
    Scene().AddNode(opponentNode, 0);
    manager.RegisterCritter("racingopponent", opponentNode);
    opponent = new RacingOpponentMain(opponentNode);
    opponentNode->AttachScript(opponent);
  }

  // The interface pointer is withdrawn here because it points at a member of this fixture, which
  // is about to go. The race state is cleared as well, since it is shared between tests.
  void TearDown() override {
    ClearNodeNameMap();
    locators.reset();
    ClearFanboatRaceState();
    CoreServices::SetGameUi(nullptr);
    Globals& g = GetGlobals();
    g.jimmysfanboatJimmyAcceleration = saved_[0];
    g.jimmysfanboatJimmyMaxSpeed = saved_[1];
    g.jimmysfanboatJimmyMaxAdjust = saved_[2];
    JimmyFixture::TearDown();
  }

  // The locator's height of 7 differs from the water's 1 on purpose, so a test can tell which of
  // the two was used. Its K axis points along x, a quarter turn from the default z.
  void AddStartLocator() {
    const std::unique_ptr<TextData> world = TextData::CreateFromText(
        "[Locators]{ [locator_taddo_race_begin]{ Location = 3 7 4; K = 1 0 0; } }", "world");
    locators->ReadLocators(*world, nullptr);
  }

  // The boat begins away from the locator, at (9, 0, 9), so an unmoved boat is easy to tell from a
  // placed one.
  switch_test::RecordingTarget* AddBoat() { return Make<switch_test::RecordingTarget>("fanboat", Vector3(9, 0, 9)); }

  // The try-again screens under the root.
  std::vector<FanboatRaceTryAgainMenu*> Menus() {
    std::vector<FanboatRaceTryAgainMenu*> found;
    for (TorvaSceneNode* child : Scene().GetRoot()->GetChildren()) {
      auto* menu = dynamic_cast<FanboatRaceTryAgainMenu*>(child);
      // The IsAlive check leaves out menus that were destroyed but still hang under the root.
      if (menu != nullptr && menu->IsAlive()) found.push_back(menu);
    }
    return found;
  }

  // Ending a dance brings up its try-again menu, so callers that want a clean scene must call this
  // before they destroy the menus.
  void EndDances() {
    for (TorvaSceneNode* child : Scene().GetRoot()->GetChildren()) {
      auto* dance = child->IsAlive() ? dynamic_cast<JimmyVictoryDanceCutscene*>(child->GetScript()) : nullptr;
      if (dance != nullptr) dance->End();
    }
  }

  bool DanceRunning() {
    for (TorvaSceneNode* child : Scene().GetRoot()->GetChildren()) {
      if (child->IsAlive() && dynamic_cast<JimmyVictoryDanceCutscene*>(child->GetScript()) != nullptr) return true;
    }
    return false;
  }

  RaceTextUi ui;
  std::unique_ptr<LocatorManager> locators;
  switch_test::RecordingTarget* gate = nullptr;
  RacingOpponent* opponentNode = nullptr;
  RacingOpponentMain* opponent = nullptr;

 private:
  std::vector<float> saved_;
};

// Runs the countdown frame by frame and notes when each line appears. A restart must begin the
// full four seconds again, whether it comes before the first number (0.5) or between two of them
// (2.5).
TEST_F(RacingOpponentTest, CountdownShowsThreeTwoOneAndGoesAtFourSecondsRestartingFromFour) {
  struct Case {
    float restartAt;  // negative: no restart
    float startAt;    // when the countdown that goes began
  };
  const Case cases[] = {{-1.0f, 0.0f}, {2.5f, 2.5f}, {0.5f, 0.5f}};
  auto* boat = AddBoat();
  AddStartLocator();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restartAt);
    clock.time = 0.0;
    opponent->Activate();
    EXPECT_EQ(opponent->state, RacingOpponentMain::kStateStart);
    // Cleared after Activate, so what the start itself showed or sent is not counted with the
    // countdown.
    ui.log.clear();
    boat->log.clear();
    std::vector<std::pair<std::string, float>> shown;
    float t = 0.0f;
    bool restarted = false;
    // Runs one second past the expected go, which would catch a line shown too many.
    while (t < c.startAt + 5.0f) {
      Frame({opponent});
      t += switch_test::kStep;
      // The small tolerance is there because t is a sum of float steps and may land just under the
      // restart time.
      if (!restarted && c.restartAt >= 0.0f && t >= c.restartAt - 1e-4f) {
        restarted = true;
        opponent->HandleMessage(nullptr, RacingOpponentMain::kMessageRestart, 0);
        // Numbers from the abandoned countdown are dropped. With a restart at 2.5, the 3 and the 2
        // have been shown by then and must come again.
        shown.clear();
      }
      for (const std::string& line : ui.log) {
        if (line != "clear") shown.emplace_back(line, t);
      }
      ui.log.clear();
    }
    // For a restart at 2.5 this gives 3 at 3.5, 2 at 4.5, 1 at 5.5 and the go at 6.5.
    const std::vector<std::pair<std::string, float>> expected = {
        {"text 3/1", c.startAt + 1.0f}, {"text 2/1", c.startAt + 2.0f},
        {"text 1/1", c.startAt + 3.0f}, {"key racego/0", c.startAt + 4.0f}};
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(shown[i].first, expected[i].first);
      // A line can appear only on a frame, so it may be off by one step, with a little room for
      // rounding.
      EXPECT_NEAR(shown[i].second, expected[i].second, switch_test::kStep * 1.01f);
    }
    EXPECT_EQ(opponent->state, RacingOpponentMain::kStateRacing);
    // Held at the start, then the engine given back and the hero seated.
    ASSERT_GE(boat->log.size(), 2u);
    // Compares the last two messages alone, as the number of earlier ones is not fixed here. The
    // size check above keeps end() - 2 inside the log.
    EXPECT_EQ(Log(boat->log.end() - 2, boat->log.end()), Log({"racingopponent 25", "racingopponent 18"}));
  }
}

// Each row puts the race at a given lap for both boats, sends three lap messages for one of them
// and checks every result of the outcome: state, messages, next area, achievement, vehicle, dance
// and menu. The cases share one opponent and one level, so whatever an earlier row changed is set
// again first.
TEST_F(RacingOpponentTest, TheThirdLapDecidesTheRaceOnlyWhileTheOtherBoatIsShortOfIt) {
  struct Case {
    const char* name;
    int heroLaps;        // lap messages from the finish line for the hero
    int jimmyLaps;       // ... and for Jimmy
    int32_t raceHeroLap;  // the race state's laps when the messages come
    int32_t raceOpponentLap;
    bool wonBefore;
    bool replay;
    bool dance;
    int32_t state;
  };
  const Case cases[] = {
      {"first win", 3, 0, 2, 2, false, false, true, RacingOpponentMain::kStateFirstWin},
      {"won before", 3, 0, 2, 2, true, false, true, RacingOpponentMain::kStateWonAgain},
      {"chapter replay", 3, 0, 2, 2, false, true, true, RacingOpponentMain::kStateWonAgain},
      {"hero after Jimmy", 3, 0, 2, 3, false, false, true, RacingOpponentMain::kStateRacing},
      {"Jimmy wins", 0, 3, 2, 2, false, false, true, RacingOpponentMain::kStateJimmyWon},
      {"Jimmy wins, no dance", 0, 3, 2, 2, false, false, false, RacingOpponentMain::kStateJimmyWon},
      {"Jimmy after the hero", 0, 3, 3, 2, false, false, true, RacingOpponentMain::kStateRacing},
  };
  auto* boat = AddBoat();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A dance left from the case before ends in its menu, which goes too.
    EndDances();
    for (FanboatRaceTryAgainMenu* menu : Menus()) menu->Destroy();
    level->raceWon = c.wonBefore;
    levels->loadKind = c.replay ? kLoadChapter : kLoadShop;
    levels->chapterReplay = c.replay;
    levels->nextArea.clear();
    achievements->events.clear();
    // A first win takes the hero out of the vehicle, so the name is given back for the next row.
    hero->SetVehicleName("fanboat");
    // Registering the class with no factory means the dance cannot be made, which forces the path
    // where Jimmy's win goes straight to the menu.
    if (!c.dance) ScriptManager::Instance().RegisterClass("JimmyVictoryDanceCutscene", nullptr);
    opponent->Activate();
    opponent->SetState(RacingOpponentMain::kStateRacing);
    FanboatRaceState& race = GetFanboatRaceState();
    // Written after the racing state is entered, so nothing done on activation or entry can
    // overwrite the row's laps.
    race.heroLap = c.raceHeroLap;
    race.opponentLap = c.raceOpponentLap;
    boat->log.clear();
    ui.log.clear();
    for (int i = 0; i < c.jimmyLaps; ++i) opponent->HandleMessage(nullptr, RacingOpponentMain::kMessageOpponentLap, 0);
    for (int i = 0; i < c.heroLaps; ++i) opponent->HandleMessage(nullptr, RacingOpponentMain::kMessageHeroLap, 0);
    if (!c.dance) {
      // The registry is a singleton, so the factory has to return before the next row or test
      // needs a dance.
      ScriptManager::Instance().RegisterClass("JimmyVictoryDanceCutscene", &MakeScript<JimmyVictoryDanceCutscene>);
    }
    EXPECT_EQ(opponent->state, c.state);
    const bool over = c.state != RacingOpponentMain::kStateRacing;
    // A decided race sends exactly these two messages in this order; an undecided one sends the
    // boat nothing.
    EXPECT_EQ(boat->log, over ? Log({"racingopponent 23", "racingopponent 26"}) : Log());
    EXPECT_EQ(levels->nextArea, c.state == RacingOpponentMain::kStateFirstWin ? "crawdadjimmys" : "");
    EXPECT_EQ(achievements->events, c.state == RacingOpponentMain::kStateFirstWin
                                        ? (std::vector<std::pair<int32_t, int32_t>>{{18, 1}})
                                        : (std::vector<std::pair<int32_t, int32_t>>{}));
    // Only a first win outside a replay is told to the level.
    EXPECT_EQ(level->raceWon, c.wonBefore || c.state == RacingOpponentMain::kStateFirstWin);
    EXPECT_EQ(hero->fields.vehicle.empty(), c.state == RacingOpponentMain::kStateFirstWin);
    const bool danced = c.state == RacingOpponentMain::kStateJimmyWon && c.dance;
    EXPECT_EQ(DanceRunning(), danced);
    // The menu comes at once after a repeated win or when no dance could be made. With a dance
    // running it has to wait for the dance to end, so none is expected yet.
    const bool menu = c.state == RacingOpponentMain::kStateWonAgain ||
                      (c.state == RacingOpponentMain::kStateJimmyWon && !c.dance);
    EXPECT_EQ(Menus().size(), menu ? 1u : 0u);
    // A first win leaves this flag false, because it leads to the next area instead of a dance or
    // a menu.
    EXPECT_EQ(race.raceOver, menu || danced);
    // Picks out the row where Jimmy had three laps already: the hero's third lap changes no state
    // but still shows its text.
    if (c.state == RacingOpponentMain::kStateRacing && c.heroLaps == 3) {
      // The late lap still counts down, to nothing.
      EXPECT_EQ(ui.log.back(), "key jfb0lapsleft/0");
    }
  }
}

// The lap clock is set by hand instead of being run up by frames, so the lap times compare
// exactly. The message must hand the time to the HUD, keep it if it is the best, and zero the
// clock for the next lap.
TEST_F(RacingOpponentTest, LapsLeftAndTheBestLapFollowEachHeroLap) {
  opponent->Activate();
  opponent->SetState(RacingOpponentMain::kStateRacing);
  FanboatRaceState& race = GetFanboatRaceState();
  const float laps[] = {30.0f, 25.0f};
  const char* keys[] = {"key jfb2lapsleft/0", "key jfb1lapsleft/0"};
  const float best[] = {30.0f, 25.0f};
  for (int i = 0; i < 2; ++i) {
    opponent->lapClock = laps[i];
    opponent->HandleMessage(nullptr, RacingOpponentMain::kMessageHeroLap, 0);
    EXPECT_EQ(ui.log.back(), keys[i]);
    EXPECT_EQ(race.bestLap, best[i]);
    EXPECT_EQ(opponent->lapClock, 0.0f);
    ASSERT_NE(opponent->GetHud(), nullptr);
    EXPECT_EQ(opponent->GetHud()->hudLastLap, laps[i]);
  }
  // A slower lap leaves the best alone.
  opponent->lapClock = 40.0f;
  // With Jimmy's third lap already counted, the hero's third cannot win the race, so this step
  // tests nothing but the best-lap comparison.
  race.opponentLap = 3;
  opponent->HandleMessage(nullptr, RacingOpponentMain::kMessageHeroLap, 0);
  EXPECT_EQ(race.bestLap, 25.0f);
}

// Goes through the four combinations of boat and locator. The start must complete in all of them,
// and the boat is moved only when both are there.
TEST_F(RacingOpponentTest, TheStartPlacesOnlyWhatExists) {
  struct Case {
    bool boat;
    bool locator;
  };
  const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.boat << c.locator);
    switch_test::RecordingTarget* boat = nullptr;
    if (c.boat) {
      boat = AddBoat();
      // A velocity other than zero shows whether placing the boat also stops it; without a locator
      // it must be kept.
      dynamic_cast<Critter*>(boat->GetNode())->velocity = Vector3(1.0f, 0.0f, 0.0f);
    }
    if (c.locator) AddStartLocator();
    opponent->Activate();
    EXPECT_EQ(opponent->state, RacingOpponentMain::kStateStart);
    EXPECT_EQ(opponent->waterLevel, 1.0f);
    EXPECT_EQ(gate->log.back(), "racingopponent 23");
    if (boat != nullptr) {
      auto* node = dynamic_cast<Critter*>(boat->GetNode());
      EXPECT_EQ(boat->log.front(), "racingopponent 24");
      EXPECT_EQ(boat->log.back(), "racingopponent 22");
      // The locator gives x 3 and z 4, while the height 7 is replaced by the water level 1.
      // Without a locator the boat stays where it was made.
      EXPECT_EQ(node->GetWorldPosition(), c.locator ? Vector3(3.0f, 1.0f, 4.0f) : Vector3(9.0f, 0.0f, 9.0f));
      EXPECT_EQ(node->velocity, c.locator ? Vector3() : Vector3(1.0f, 0.0f, 0.0f));
      if (c.locator) {
        // Turning the z axis by the boat's rotation must give the locator's K axis, which is x.
        EXPECT_NEAR(node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).x, 1.0f, 1e-5f);
      }
      boat->GetNode()->Destroy();
      // The name has to be released too, or the next case, which may have no boat, could still
      // find this one.
      manager.UnregisterCritter("fanboat", node);
    }
    // One manager at a time: the old one goes before the next takes over.
    locators.reset();
    // The new manager starts empty, so the last case does not add its locator beside the one from
    // the case before.
    locators = std::make_unique<LocatorManager>();
  }
}

// Empty line lists must not stop the logic around a taunt. The rows with leader 1 expect Jimmy to
// speed up to 1.0 + 0.1, those with leader 2 to ease off to 1.0 - 0.1, and a level race or a
// running cooldown to hold 1.0.
TEST_F(RacingOpponentTest, TauntsWithNoLinesStillTurnTheCooldownTheQuipAndTheRate) {
  struct Case {
    int32_t leader;
    float gap;
    int32_t lastQuip;
    float cooldown;
    int32_t quipAfter;
    bool cooldownRestarts;
    float target;
  };
  const Case cases[] = {
      {1, 3.0f, 0, 0.0f, RacingOpponentMain::kQuipHeroLeads, true, 1.1f},
      {2, -1.0f, 0, 0.0f, RacingOpponentMain::kQuipJimmyLeads, true, 0.9f},
      {2, -5.0f, 1, 0.0f, RacingOpponentMain::kQuipJimmyLeads, true, 0.9f},
      // Far ahead with no taunt due: no line, yet Jimmy eases off.
      {2, -5.0f, 2, 0.0f, RacingOpponentMain::kQuipJimmyLeads, false, 0.9f},
      {0, 0.0f, 0, 0.0f, RacingOpponentMain::kQuipNone, false, 1.0f},
      // The cooldown running: the plain racing speed whoever leads.
      {1, 3.0f, 0, 4.0f, RacingOpponentMain::kQuipNone, false, 1.0f},
      {2, -1.0f, 0, 4.0f, RacingOpponentMain::kQuipNone, false, 1.0f},
  };
  opponent->taddoWinningLines.clear();
  opponent->jimmyWinningLines.clear();
  opponent->jimmyLosingLines.clear();
  opponent->Activate();
  opponent->SetState(RacingOpponentMain::kStateRacing);
  // One short step is enough to trigger a decision, and it takes a running cooldown from 4 to just
  // 3.99.
  const float step = 0.01f;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.leader << " " << c.gap << " " << c.cooldown);
    FanboatRaceState& race = GetFanboatRaceState();
    race.leader = c.leader;
    race.gap = c.gap;
    opponent->lastQuip = c.lastQuip;
    opponent->quipCooldown = c.cooldown;
    opponent->Advance(step, step);
    EXPECT_EQ(opponent->lastQuip, c.quipAfter);
    if (c.cooldownRestarts) {
      // The new cooldown is checked as a range, from 5 up to but not including 15, since its exact
      // length is not fixed by the row.
      EXPECT_GE(opponent->quipCooldown, 5.0f);
      EXPECT_LT(opponent->quipCooldown, 15.0f);
    } else {
      // The cooldown stops at 0 and does not go negative: a row that begins at 0 with no taunt
      // ends at 0.
      EXPECT_NEAR(opponent->quipCooldown, std::max(0.0f, c.cooldown - step), 1e-6f);
    }
    EXPECT_FLOAT_EQ(opponent->targetSpeed, c.target);
  }
}

TEST_F(RacingOpponentTest, TheRateSlewsByTheRealFrameTime) {
  opponent->Activate();
  opponent->SetState(RacingOpponentMain::kStateRacing);
  // Long enough to outlast the five real seconds of the first loop, so no taunt shifts the target
  // away from 1.0.
  opponent->quipCooldown = 100.0f;
  // The expected rates below add up from this zero.
  ASSERT_EQ(opponentNode->GetAnimationSpeed(), 0.0f);
  struct Case {
    float step;
    float realStep;
    float rate;
  };
  // A slowed game clock does not slow the slew; it stops exactly at the target.
  const Case cases[] = {{0.1f, 1.0f, 0.25f}, {1.0f, 1.0f, 0.5f}, {0.0f, 2.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    opponent->Advance(c.step, c.realStep);
    EXPECT_FLOAT_EQ(opponentNode->GetAnimationSpeed(), c.rate);
  }
  // The hero leading with a taunt due: up by the adjustment, at the same pace.
  GetFanboatRaceState().leader = 1;
  // A real step of 0.2 adds 0.05, so the rate climbs from 1.0 to 1.05 and 1.1, then holds at the
  // target of 1.1.
  for (float rate : {1.05f, 1.1f, 1.1f}) {
    // Zeroed before every step because a taunt restarts the cooldown, and a running cooldown would
    // pull the target back to 1.0.
    opponent->quipCooldown = 0.0f;
    opponent->Advance(0.0f, 0.2f);
    EXPECT_FLOAT_EQ(opponentNode->GetAnimationSpeed(), rate);
  }
}

// The jimmywinning key appears twice in its section, and both values must be collected, not just
// the first or the last.
TEST_F(RacingOpponentTest, QuipsComeFromTheDamageFileShuffledAndMissingListsStayEmpty) {
  const std::unique_ptr<TextData> damage = TextData::CreateFromText(
      "[bayou]{ [jimmysfanboat]{ [quips]{ jimmywinning = jw1; jimmywinning = jw2; taddowinning = tw1; } } }",
      "damage");
  opponent->LoadQuips(damage.get());
  std::vector<std::string> winning(opponent->jimmyWinningLines.begin(), opponent->jimmyWinningLines.end());
  // Sorted before comparing because the load shuffles the lines, so their order is not fixed.
  std::sort(winning.begin(), winning.end());
  EXPECT_EQ(winning, Log({"jw1", "jw2"}));
  EXPECT_EQ(std::vector<std::string>(opponent->taddoWinningLines.begin(), opponent->taddoWinningLines.end()),
            Log({"tw1"}));
  EXPECT_TRUE(opponent->jimmyLosingLines.empty());
  // Loading from no data replaces the earlier lists with empty ones and does not keep the old
  // lines.
  opponent->LoadQuips(nullptr);
  EXPECT_TRUE(opponent->jimmyWinningLines.empty());
}

}  // namespace
