// Jimmy's fan-boat race from our data, with the real hero, camera and HUD and scripted
// pad input: the hero arrives seated, and after the countdown drives three laps (the first
// with a turn the wrong way, the second over the boost, the third through the shortcut)
// to a first win that is recorded and takes him to Jimmy's; a loss plays Jimmy's dance and
// offers another try; the race's pause page restarts and quits; the best times survive a
// save and a reload.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/AchievementsTestSupport.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "kit/GameKit.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/fanboat/FanBoat.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "levels/bayou/fanboatrace/FanboatRaceRecords.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "levels/bayou/fanboatrace/FanboatRaceTryAgainMenu.h"
#include "levels/bayou/fanboatrace/RacingOpponent.h"
#include "levels/bayou/fanboatrace/RacingOpponentMain.h"
#include "levels/bayou/fanboatrace/TorvaBirdMain.h"
#include "objects/BasicDoorMain.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "ui/HUDUI.h"

namespace {

using RaceAchievements = achievements_test::RecordingAchievements;

// Points on the water the boat steers through, in order (y unused).
using Route = std::vector<Vector3>;

// The rest of a lap from the south straight's east end, round the middle of the water.
const Route kLapRest = {{8, 0, 0.6f}, {10.5f, 0, 0.6f}, {13, 0, 0.7f}, {14.5f, 0, 3}, {14.5f, 0, 5}, {14.5f, 0, 7}, {13, 0, 9}, {3, 0, 9},
                        {1, 0, 7},     {1, 0, 3},     {3, 0, 0.8f}, {6, 0, 0.8f}};
// The same, but up the east straight's outer lane, over the boost.
const Route kBoostedLapRest = {{8, 0, 0.6f}, {10.5f, 0, 0.6f}, {13, 0, 0.7f}, {15.6f, 0, 3}, {15.6f, 0, 4.5f}, {15.6f, 0, 5.5f}, {15.6f, 0, 7.5f},
                               {13, 0, 9},    {3, 0, 9},     {1, 0, 7},        {1, 0, 3},        {3, 0, 0.8f},
                               {6, 0, 0.8f}};
// Along the south straight's inner lane over the shortcut's switch, then west through
// the island's channel.
const Route kShortcutLap = {{9, 0, 1.75f}, {12.5f, 0, 1.75f}, {14.6f, 0, 3.2f}, {14.8f, 0, 5}, {12.5f, 0, 5},
                            {3, 0, 5},    {1.2f, 0, 3.5f},  {3, 0, 0.8f},     {6, 0, 0.8f}};
// Past gate00_, round in the south straight and back over it the wrong way, round again
// short of the finish line and forward once more.
const Route kWrongWay = {{9.5f, 0, 0.6f}, {10.6f, 0, 1.4f}, {9.2f, 0, 1.7f}, {6.0f, 0, 1.5f},
                         {4.9f, 0, 0.9f}, {5.4f, 0, 0.4f},  {8.0f, 0, 0.7f}};

class KitBayouRace : public ::testing::Test {
 protected:
  void SetUp() override {
    achievements = std::make_shared<RaceAchievements>();
    AchievementsManager::Install(achievements);
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the race course alone; the way in is played in KitBayouMainLine.
    ASSERT_TRUE(kit.LoadLevel("bayou", "jimmysfanboat")) << kit.Error();
    Press(0);
    // He arrives seated in the boat, hidden: there is no arrival to wait for but the load.
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    Find();
  }

  void TearDown() override {
    kit.Shutdown();
    AchievementsManager::Install(nullptr);
  }

  void Find() {
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    boat = dynamic_cast<FanBoat*>(kit.FindCritter("fanboat"));
    ASSERT_NE(boat, nullptr);
    main = dynamic_cast<FanBoatMain*>(boat->GetScriptStack().front());
    ASSERT_NE(main, nullptr);
    opponentNode = dynamic_cast<RacingOpponent*>(kit.FindCritter("racingopponent"));
    ASSERT_NE(opponentNode, nullptr);
    opponent = dynamic_cast<RacingOpponentMain*>(opponentNode->GetScript());
    ASSERT_NE(opponent, nullptr);
  }

  void Press(std::uint16_t buttons, std::uint8_t trigger = 0, std::int16_t stickX = 0) {
    platform::GamePadState state;
    state.buttons = buttons;
    state.rightTrigger = trigger;
    state.thumbLX = stickX;
    kit.Pad(0, state);
  }

  // A button pressed for a frame and let go for a frame.
  void Tap(std::uint16_t button) {
    Press(button);
    ASSERT_TRUE(kit.Step());
    Press(0);
    ASSERT_TRUE(kit.Step());
  }

  // Steers through the points with the stick, at the throttle unless the boat must turn
  // hard; `watch` runs every frame. False when a point is not reached in time.
  bool Drive(const Route& route, const std::function<void()>& watch = [] {}, int throttle = 255) {
    for (const Vector3& point : route) {
      bool reached = false;
      for (int frame = 0; frame < 600 && !reached; ++frame) {
        const Vector3 at = boat->GetWorldPosition();
        Vector3 d = point - at;
        d.y = 0.0f;
        if (d.LengthSquared() < 0.36f) {
          reached = true;
          break;
        }
        const Vector3 f = boat->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
        const float angle = std::atan2(f.z * d.x - f.x * d.z, f.x * d.x + f.z * d.z);
        const float steer = std::fmax(-1.0f, std::fmin(1.0f, angle * 2.0f));
        Press(0, static_cast<std::uint8_t>(std::fabs(angle) > 0.6f ? 60 : throttle),
              static_cast<std::int16_t>(steer * 32000.0f));
        if (!kit.Step()) return false;
        watch();
      }
      if (!reached) {
        ADD_FAILURE() << "not at (" << point.x << ", " << point.z << "): at (" << boat->GetWorldPosition().x << ", "
                      << boat->GetWorldPosition().z << ")";
        return false;
      }
    }
    Press(0);
    return true;
  }

  BayouLevelMain* Level() {
    LevelManager* levels = kit.Levels();
    return levels != nullptr && levels->currentLevel != nullptr
               ? dynamic_cast<BayouLevelMain*>(levels->currentLevel->levelScript)
               : nullptr;
  }

  bool MenuShown() const {
    SceneManager* scene = SceneServices::GetSceneManager();
    if (scene == nullptr || scene->GetRoot() == nullptr) return false;
    for (TorvaSceneNode* child : scene->GetRoot()->GetChildren()) {
      if (child->IsAlive() && dynamic_cast<FanboatRaceTryAgainMenu*>(child) != nullptr) return true;
    }
    return false;
  }

  GameKit kit;
  std::shared_ptr<RaceAchievements> achievements;
  Taddo* hero = nullptr;
  FanBoat* boat = nullptr;
  FanBoatMain* main = nullptr;
  RacingOpponent* opponentNode = nullptr;
  RacingOpponentMain* opponent = nullptr;
};

TEST_F(KitBayouRace, HeWinsThreeLapsTheWrongWayBoostedAndByTheShortcutAndTheBestTimesAreKept) {
  const FanboatRaceState& race = GetFanboatRaceState();
  EXPECT_EQ(hero->fields.vehicle, "fanboat");
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(race.gateCount, 6);
  // The island's two birds, each with a startle radius of its own drawing.
  for (const char* name : {"torvaBird01", "torvaBird02"}) {
    Critter* bird = kit.FindCritter(name);
    ASSERT_NE(bird, nullptr) << name;
    auto* script = dynamic_cast<TorvaBirdMain*>(bird->GetScript());
    ASSERT_NE(script, nullptr) << name;
    EXPECT_GE(script->scareRadius, 5.0f);
    EXPECT_LE(script->scareRadius, 20.0f);
    EXPECT_EQ(script->returnDistance, 30.0f);
  }
  ASSERT_EQ(opponent->state, RacingOpponentMain::kStateStart);
  // Held at the start, full throttle goes nowhere until the signal.
  const Vector3 start = boat->GetWorldPosition();
  Press(0, 255);
  ASSERT_TRUE(kit.StepUntil([&] { return opponent->state == RacingOpponentMain::kStateRacing; }, 300));
  EXPECT_NEAR(boat->GetWorldPosition().x, start.x, 1e-3f);
  EXPECT_EQ(main->state == FanBoatMain::kStateIdle || main->state == FanBoatMain::kStateThrottle, true);
  // Jimmy's first move runs from his start, crossing nothing.
  ASSERT_TRUE(kit.Step());
  EXPECT_EQ(race.opponentLap, 0);

  // Lap 1, with a turn the wrong way.
  bool wrongWay = false;
  ASSERT_TRUE(Drive(kWrongWay, [&] { wrongWay = wrongWay || race.wrongWayShown; }, 110));
  EXPECT_TRUE(wrongWay);
  EXPECT_FALSE(race.wrongWayShown) << "forward over a gate again takes the warning down";
  EXPECT_EQ(race.heroGate, 0);
  ASSERT_TRUE(Drive(kLapRest));
  EXPECT_EQ(race.heroLap, 1);
  EXPECT_EQ(opponent->heroLapsDone, 1);
  EXPECT_GT(race.bestLap, 0.0f);

  // Lap 2, over the boost.
  bool boosted = false;
  ASSERT_TRUE(Drive(kBoostedLapRest, [&] { boosted = boosted || main->boostTime > 0.0f; }));
  EXPECT_TRUE(boosted);
  EXPECT_EQ(race.heroLap, 2);

  // Lap 3, through the shortcut its switch opens.
  auto* gate = dynamic_cast<BasicDoorMain*>(kit.FindCritter("gaterace")->GetScript());
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->state, BasicDoorMain::kStateClosed);
  ASSERT_TRUE(Drive({kShortcutLap.begin(), kShortcutLap.begin() + 2}));
  EXPECT_NE(gate->state, BasicDoorMain::kStateClosed);
  ASSERT_TRUE(Drive({kShortcutLap.begin() + 2, kShortcutLap.end() - 1}));
  const float bestLapBefore = race.bestLap;
  EXPECT_LT(race.opponentLap, kRaceLaps) << "the hero laps faster than Jimmy";
  // Over the line: a first win, and the hub loads.
  Press(0, 255);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "crawdadjimmys"; }, 600)) << kit.Error();
  Press(0);
  EXPECT_EQ(std::count(achievements->events.begin(), achievements->events.end(), std::make_pair(18, 1)), 1);
  ASSERT_NE(Level(), nullptr);
  EXPECT_TRUE(Level()->raceWon);
  const float bestRace = race.bestRace;
  const float bestLap = race.bestLap;
  EXPECT_GT(bestRace, 0.0f);
  EXPECT_LE(bestLap, bestLapBefore);

  // A save and a reload bring both best times back.
  kit.Save();
  FanboatRaceRecordBook::Reset();
  ASSERT_EQ(race.bestRace, 0.0f);
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  EXPECT_NEAR(race.bestRace, bestRace, 1e-3f);
  EXPECT_NEAR(race.bestLap, bestLap, 1e-3f);
}

TEST_F(KitBayouRace, ALossPlaysTheDanceThenOffersAnotherTry) {
  // Jimmy at his fastest; the hero never moves.
  GetGlobals().jimmysfanboatJimmyMaxSpeed = 2.0f;
  ASSERT_TRUE(kit.StepUntil([&] { return opponent->state == RacingOpponentMain::kStateJimmyWon; }, 60 * 60))
      << "Jimmy's laps " << GetFanboatRaceState().opponentLap;
  EXPECT_TRUE(GetFanboatRaceState().raceOver);
  ASSERT_NE(kit.FindNode("JimmyVictoryDanceCutscene"), nullptr);
  EXPECT_FALSE(MenuShown());
  const double danceStart = kit.Seconds();
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("JimmyVictoryDanceCutscene") == nullptr; }, 600));
  // The camera's path, 4 s, ends it.
  EXPECT_NEAR(kit.Seconds() - danceStart, 4.0, 0.2);
  ASSERT_TRUE(kit.StepUntil([&] { return MenuShown(); }, 5));
  EXPECT_EQ(std::count(achievements->events.begin(), achievements->events.end(), std::make_pair(18, 1)), 0);
  // START opens the pause over the menu, which waits under it: no new race behind the pause.
  HUDUI* hud = kit.Hud();
  ASSERT_NE(hud, nullptr);
  Tap(platform::PadButton::Start);
  ASSERT_TRUE(hud->pauseOpen);
  ASSERT_TRUE(kit.Step(30));
  EXPECT_TRUE(MenuShown());
  EXPECT_TRUE(GetFanboatRaceState().raceOver);
  Tap(platform::PadButton::Start);
  ASSERT_FALSE(hud->pauseOpen);
  EXPECT_TRUE(MenuShown());
  // Another try: a new race from the start.
  Tap(platform::PadButton::A);
  EXPECT_FALSE(MenuShown());
  EXPECT_EQ(opponent->state, RacingOpponentMain::kStateStart);
  EXPECT_FALSE(GetFanboatRaceState().raceOver);
  EXPECT_EQ(kit.CurrentZone(), "jimmysfanboat");
}

TEST_F(KitBayouRace, ThePausePageRestartsTheRaceAndQuitsIt) {
  ASSERT_TRUE(kit.StepUntil([&] { return opponent->state == RacingOpponentMain::kStateRacing; }, 300));
  ASSERT_TRUE(Drive({{9.0f, 0.0f, 0.8f}}));
  ASSERT_GT(GetFanboatRaceState().raceTime, 0.0f);
  HUDUI* hud = kit.Hud();
  ASSERT_NE(hud, nullptr);
  // Restart: the first option.
  Tap(platform::PadButton::Start);
  ASSERT_TRUE(hud->pauseOpen);
  Tap(platform::PadButton::A);
  Tap(platform::PadButton::A);
  EXPECT_FALSE(hud->pauseOpen);
  EXPECT_EQ(opponent->state, RacingOpponentMain::kStateStart);
  EXPECT_NEAR(boat->GetWorldPosition().x, 5.0f, 1e-3f);
  EXPECT_NEAR(boat->GetWorldPosition().z, 0.6f, 1e-3f);
  EXPECT_EQ(GetFanboatRaceState().raceTime, 0.0f);
  // Quit: the second option, back to Jimmy's.
  Tap(platform::PadButton::Start);
  ASSERT_TRUE(hud->pauseOpen);
  Tap(platform::PadButton::DPadDown);
  EXPECT_EQ(GetFanboatRaceState().pauseSelection, 1);
  Tap(platform::PadButton::A);
  Tap(platform::PadButton::A);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "crawdadjimmys"; }, 600)) << kit.Error();
  EXPECT_EQ(std::count(achievements->events.begin(), achievements->events.end(), std::make_pair(18, 1)), 0);
}

}  // namespace
