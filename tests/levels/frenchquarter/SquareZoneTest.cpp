// The square's zone script and its store dialogue regions, driven alone: the zone script is
// built by hand over critters made by hand, and the hero walks into the regions by hand.

#include "levels/frenchquarter/thesquare/TheSquareRegionMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SquareTestSupport.h"
#include "levels/frenchquarter/thesquare/ClockPlatform.h"
#include "levels/frenchquarter/thesquare/StoreDoors.h"
#include "scene/ScriptManager.h"

namespace {

using square_test::SquareFixture;
using switch_test::RecordingTarget;

// The musician's answer to "is the gate open?".
class GateAnswer : public RecordingTarget {
 public:
  using RecordingTarget::RecordingTarget;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    if (number == StoreDialogueRegionMain::kMessagePuzzleComplete) argument.WriteBool(complete);
    RecordingTarget::HandleMessage(sender, number, argument);
  }
  bool complete = false;
};

class SquareZoneTest : public SquareFixture {
 protected:
  void SetUp() override {
    SquareFixture::SetUp();
    platform = MakeOn<ClockPlatformMain, ClockPlatform>("clockplatform");
    platform->timeOfDay = 16.0f;
  }

  // In the scene, which frees it with its script.
  TheSquareRegionMain* MakeZone() {
    auto* zoneNode = new TorvaSceneNode(0);
    Scene().AddNode(zoneNode, 0);
    auto* zone = new TheSquareRegionMain(zoneNode);
    zoneNode->AttachScript(zone);
    return zone;
  }

  ClockPlatformMain* platform = nullptr;
};

// Popcorn out means a first visit: the items wait in the stores.
class SquareFirstVisitTest : public SquareZoneTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SquareFirstVisitTest, PutsThePopcornMoneyAndBeretAwayOnlyWhenThePopcornIsOut) {
  const bool popcornOut = GetParam();
  auto* popcorn = MakeOn<RecordingTarget>("popcorn");
  auto* money = MakeOn<RecordingTarget>("money");
  auto* beret = MakeOn<RecordingTarget>("beret");
  auto* movie = MakeOn<DoorMovieTheaterMain>("doormovietheater");
  platform->timeOfDay = 13.0f;
  SetHiddenFlag(popcorn, !popcornOut);
  MakeZone();
  EXPECT_TRUE(Hidden(popcorn->GetNode()));
  EXPECT_EQ(Hidden(money->GetNode()), popcornOut);
  EXPECT_EQ(Hidden(beret->GetNode()), popcornOut);
  EXPECT_EQ(beret->log, popcornOut ? std::vector<std::string>{"beret 20"} : std::vector<std::string>{});
  // The doors follow the clock's time as the zone is built.
  EXPECT_EQ(movie->state, 1);
}

INSTANTIATE_TEST_SUITE_P(PopcornOut, SquareFirstVisitTest, ::testing::Bool());

TEST_F(SquareZoneTest, ClockHintsAreSpokenUntilThePlatformIsStruckAndLaterOnesNever) {
  TheSquareRegionMain* zone = MakeZone();
  struct Case {
    int32_t index;
    bool struck;
    bool spoken;
    bool advances;
  };
  const Case cases[] = {
      {0, false, true, true},  {1, false, true, true},  {2, false, true, false}, {3, false, false, true},
      {0, true, false, true},  {1, true, false, true},  {2, true, false, true},  {3, true, false, true},
  };
  for (const Case& c : cases) {
    platform->touchedonce = c.struck ? 1 : 0;
    voice.lines.clear();
    EXPECT_EQ(zone->ShowProgressHint(c.index, ProgressHint{"hint_line", 1}), c.advances) << c.index << c.struck;
    EXPECT_EQ(voice.lines.size(), c.spoken ? 1u : 0u) << c.index << c.struck;
  }
}

class SquareDialogueTest : public SquareFixture {
 protected:
  void SetUp() override {
    SquareFixture::SetUp();
    platform = MakeOn<ClockPlatformMain, ClockPlatform>("clockplatform");
    door = MakeOn<DoorJazzClubMain>("doorjazzclub");
    musician = MakeOn<GateAnswer>("skeletonjazzguy");
    // In the scene, which frees it with its script.
    regionNode = new TorvaSceneNode(0);
    Scene().AddNode(regionNode, 0);
    region = dynamic_cast<StoreDialogueRegionMain*>(
        ScriptManager::Instance().CreateScript("DialogueJazzRegionMain", regionNode));
    regionNode->AttachScript(region);
  }

  ClockPlatformMain* platform = nullptr;
  DoorJazzClubMain* door = nullptr;
  GateAnswer* musician = nullptr;
  TorvaSceneNode* regionNode = nullptr;
  StoreDialogueRegionMain* region = nullptr;
};

TEST_F(SquareDialogueTest, AShutStoreSpeaksAtEveryEntryCutsOnlyTheFirstTimeAndShowsTheClock) {
  struct Case {
    bool open;
    bool complete;
    bool showsClock;
  };
  const Case cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    door->SetState(c.open ? 1 : 0);
    musician->complete = c.complete;
    region->dialogue = "qsq_closed";
    region->camera.clear();
    platform->clockHud->showClock = false;
    region->OnEnter(hero);
    EXPECT_EQ(platform->clockHud->showClock, c.showsClock) << c.open << c.complete;
    EXPECT_FALSE(region->hintdone);
    region->OnExit(hero);
    EXPECT_FALSE(platform->clockHud->showClock);
  }
  // A shut store: the camera is spent by the first entry.
  door->SetState(0);
  musician->complete = false;
  region->camera = "taddocam";
  region->OnEnter(hero);
  EXPECT_TRUE(region->camera.empty());
  EXPECT_FALSE(region->hintdone);
  // Someone else walking in changes nothing.
  platform->clockHud->showClock = false;
  auto* other = MakeOn<RecordingTarget>("someoneelse");
  region->OnEnter(other->GetNode());
  EXPECT_FALSE(platform->clockHud->showClock);
}

}  // namespace
