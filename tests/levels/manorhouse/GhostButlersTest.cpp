// The ghost butlers and the hidden paths alone: the ballroom walk by the level's flags, a
// stop and a restart mid-walk, the fade by "butlerfadeout", the tumbler-room butler's
// messages, the regions' hero filter, the override's size, and where a path holds the hero.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManorTestSupport.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/GhostButlers.h"
#include "levels/manorhouse/PathHidden.h"
#include "levels/manorhouse/tumblerroom/TumblerDoors.h"

namespace {

using manor_test::ManorFixture;
using switch_test::RecordingTarget;

// The butlers take their cue from the progress flags on level, which comes from ManorFixture, so
// tests set the flags first, then make a butler, and send him the zone load or a message. Regions
// and clip ends are called by hand, and time runs in one test only, for the four-second wait. The
// paths are judged by where their revealer stands and how far off the hero is.
class GhostButlersTest : public ManorFixture {
 protected:
  std::vector<std::string> Clips() const override {
    return {"busybutler_ballroom1", "busybutler_ballroom2", "busybutler_idle", "busybutler_loogie",
            "busyButler_downstairs", "busyButler_thirdFloorIdle", "busyButler_ghost_path"};
  }
  std::vector<std::string> Cameras() const override { return {"camera_butlerDownstairs"}; }

  // The first locator is the spot where the ballroom test expects the waiting butler, 1 0 2.
  void SetUp() override {
    ManorFixture::SetUp();
    ReadLocators(
        "[Locators]{ [locator_butlerStart]{ Location = 1 0 2; K = 0 0 -1; }"
        " [locator_butlerWaitFirstFloor]{ Location = 0 1 0; K = 1 0 0; } }");
  }
  BusyButlerMain* MakeBusy() { return MakeOn<BusyButlerMain>("busybutler", BoneModel("move", Vector3())); }
  ButlerTumblerRoomMain* MakeTumbler() {
    return MakeOn<ButlerTumblerRoomMain>("ButlerTumblerRoom", BoneModel("move", Vector3()));
  }
  void ZoneLoaded(TorvaScript* script) { TorvaScript::Deliver(*script, nullptr, 6, 0); }  // by hand: the zone load's broadcast
};

// Without the summons he stays hidden with no clip, even with both puzzles solved. Once summoned
// he waits at the start until told to go, and one solved puzzle is worth no more than none: both
// are needed for busybutler_ballroom2.
TEST_F(GhostButlersTest, TheBusyButlerWalksTheSolvedPathOnlyWithBothPuzzlesSolved) {
  struct Case {
    bool summoned, ug, tr;
    int32_t state;
    const char* clip;
  };
  const Case cases[] = {{false, true, true, BusyButlerMain::kStateAbsent, ""},
                        {true, false, false, BusyButlerMain::kStateWalking, "busybutler_ballroom1"},
                        {true, true, false, BusyButlerMain::kStateWalking, "busybutler_ballroom1"},
                        {true, false, true, BusyButlerMain::kStateWalking, "busybutler_ballroom1"},
                        {true, true, true, BusyButlerMain::kStateWalking, "busybutler_ballroom2"}};
  for (const Case& c : cases) {
    // All three flags are written for each case, since the level outlives the butler and would
    // carry the last case's flags over.
    level->wasbutlersummoned = c.summoned;
    level->solvedUG = c.ug;
    level->solvedTR = c.tr;
    BusyButlerMain* butler = MakeBusy();
    ZoneLoaded(butler);
    EXPECT_EQ(Hidden(butler->GetNode()), !c.summoned);
    if (c.summoned) {
      EXPECT_EQ(butler->state, BusyButlerMain::kStateWaiting);
      EXPECT_EQ(butler->GetNode()->GetWorldPosition(), Vector3(1.0f, 0.0f, 2.0f));
      // Sent only when he was summoned; the zone load alone leaves him waiting.
      TorvaScript::Deliver(*butler, nullptr, BusyButlerMain::kMessageStart, 0);
    }
    EXPECT_EQ(butler->state, c.state);
    EXPECT_EQ(ClipOf(butler->GetNode()), c.clip);
    butler->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

// A stop does not break off the walk; it only sets returnToStart, which is looked at when the clip
// ends. A start before then takes the request back, so the clip's end leads into more walking.
TEST_F(GhostButlersTest, AStopThenAStartMidWalkKeepsHimWalking) {
  level->wasbutlersummoned = true;
  BusyButlerMain* butler = MakeBusy();
  ZoneLoaded(butler);
  TorvaScript::Deliver(*butler, nullptr, BusyButlerMain::kMessageStart, 0);
  TorvaScript::Deliver(*butler, nullptr, BusyButlerMain::kMessageStop, 0);
  EXPECT_TRUE(butler->returnToStart);
  TorvaScript::Deliver(*butler, nullptr, BusyButlerMain::kMessageStart, 0);
  butler->OnAnimationFinished();  // by hand: the walk's end
  EXPECT_EQ(butler->state, BusyButlerMain::kStateWalking);
  // Stopped for good, he goes back to the start at the walk's end.
  TorvaScript::Deliver(*butler, nullptr, BusyButlerMain::kMessageStop, 0);
  butler->OnAnimationFinished();  // by hand: the walk's end
  EXPECT_EQ(butler->state, BusyButlerMain::kStateWaiting);
  // Waiting, he spits every four seconds.
  Run(4.05f, {butler});
  EXPECT_EQ(butler->state, BusyButlerMain::kStateSpitting);
}

// The event's value gives the target as 0.4 * (1 - value): 1 fades him out, 0 brings him back to
// 0.4, and 0.5 gives 0.2. Full strength is thus 0.4, and the opacity moves toward the target by
// 0.4 a second.
TEST_F(GhostButlersTest, ButlerFadeOutFadesHimAtTwoFifthsASecondAndBack) {
  BusyButlerMain* butler = MakeBusy();
  const std::pair<float, float> cases[] = {{1.0f, 0.0f}, {0.0f, 0.4f}, {0.5f, 0.2f}};
  for (const auto& [value, target] : cases) {
    butler->OnAnimationEvent("butlerfadeout", value, 0.0f, 0);  // by hand: the walk clip's event
    EXPECT_FLOAT_EQ(butler->targetOpacity, target) << value;
  }
  butler->OnAnimationEvent("butlerfadeout", 1.0f, 0.0f, 0);  // by hand: the walk clip's event
  butler->opacity = 0.4f;
  // Half a second is a step of 0.2, from 0.4 down to 0.2. The node gets it as a whole number: 0.2
  // * 255.5 = 51.1, cut to 51.
  butler->AdvanceOpacity(0.5f);
  EXPECT_FLOAT_EQ(butler->opacity, 0.2f);
  EXPECT_EQ(butler->GetNode()->GetParamInt(0), static_cast<uint32_t>(0.2f * 255.5f));
  // The step would be 0.3 with only 0.2 left, so it has to stop at the target and not go below
  // zero.
  butler->AdvanceOpacity(0.75f);
  EXPECT_FLOAT_EQ(butler->opacity, 0.0f);
  butler->OnAnimationEvent("butlerfadeout", 0.0f, 0.0f, 0);  // by hand: the walk clip's event
  // The same on the way up: a step of 0.8 stops at 0.4.
  butler->AdvanceOpacity(2.0f);
  EXPECT_FLOAT_EQ(butler->opacity, 0.4f);
  EXPECT_NE(dynamic_cast<GatorNode*>(butler->GetNode())->GetSpookyEffect(), nullptr);
}

// The bell is heeded in one case of three: he is absent and the third floor is still locked. Then
// he takes the camera, freezes the hero for the stairs, and gives both back when the clip ends.
TEST_F(GhostButlersTest, TheTumblerButlerAnswersTheBellOnlyWhileAbsentAndTheThirdFloorLocked) {
  struct Case {
    bool thirdFloor;
    int32_t before;
    int32_t after;
    std::string camera;
  };
  const Case cases[] = {{false, ButlerTumblerRoomMain::kStateAbsent, ButlerTumblerRoomMain::kStateDownstairs, "camera_butlerdownstairs"},
                        {true, ButlerTumblerRoomMain::kStateAbsent, ButlerTumblerRoomMain::kStateAbsent, "taddocam"},
                        {false, ButlerTumblerRoomMain::kStateFirstFloor, ButlerTumblerRoomMain::kStateFirstFloor, "taddocam"}};
  for (const Case& c : cases) {
    level->thirdFloorUnlocked = c.thirdFloor;
    ButlerTumblerRoomMain* butler = MakeTumbler();
    butler->SetState(c.before);
    // The message arrives with the butler's camera already on. A butler who does not answer must
    // hand the view back, which is why those rows expect taddocam. For the one who answers, the
    // hero's camera is restored first, so that seeing the butler's camera afterwards proves he
    // switched to it himself.
    SwitchToCamera("camera_butlerDownstairs", 0.0f, false, 0.0f);
    if (c.after == ButlerTumblerRoomMain::kStateDownstairs) RestorePlayerCamera(0.0f);
    TorvaScript::Deliver(*butler, nullptr, ButlerTumblerRoomMain::kMessageSummoned, 0);
    EXPECT_EQ(butler->state, c.after);
    EXPECT_EQ(CurrentCamera(), c.camera);
    if (c.after == ButlerTumblerRoomMain::kStateDownstairs) {
      EXPECT_TRUE(hero->frozen);
      butler->OnAnimationFinished();  // by hand: the stair clip's end
      EXPECT_FALSE(hero->frozen);
      EXPECT_EQ(butler->state, ButlerTumblerRoomMain::kStateFirstFloor);
      EXPECT_EQ(CurrentCamera(), "taddocam");
      EXPECT_EQ(voice.lines, std::vector<std::string>{"taddo_bm_ff_03"});
    }
    // He saves nothing in any of these states; his place after a load comes from the level's
    // flags.
    EXPECT_EQ(butler->SaveVariables(), "");
    butler->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

// Three ways a walk can go on: its end starts it again, the reset region sends him back to the
// third floor at once, and the stop message waits for the clip's end and then removes him. Both
// tumbler regions react to the hero alone.
TEST_F(GhostButlersTest, OnTheThirdFloorHeWalksTheGhostPathUntilToldToStop) {
  level->thirdFloorUnlocked = true;
  ButlerTumblerRoomMain* butler = MakeTumbler();
  ZoneLoaded(butler);
  EXPECT_EQ(butler->state, ButlerTumblerRoomMain::kStateThirdFloor);
  // Made without a node, so the region has to find the butler itself.
  ButlerStartTumblerRegionMain start(nullptr);
  auto* monster = new Critter();
  Scene().AddNode(monster, 0);
  start.OnEnter(monster);  // by hand: the region's report
  EXPECT_EQ(butler->state, ButlerTumblerRoomMain::kStateThirdFloor);
  start.OnEnter(hero);  // by hand: the region's report
  EXPECT_EQ(butler->state, ButlerTumblerRoomMain::kStateGhostWalk);
  butler->OnAnimationFinished();  // by hand: the walk's end
  EXPECT_EQ(butler->state, ButlerTumblerRoomMain::kStateGhostWalk);
  ButlerResetTumblerRegionMain reset(nullptr);
  reset.OnEnter(monster);  // by hand: the region's report
  EXPECT_EQ(butler->state, ButlerTumblerRoomMain::kStateGhostWalk);
  reset.OnEnter(hero);  // by hand: the region's report
  EXPECT_EQ(butler->state, ButlerTumblerRoomMain::kStateThirdFloor);
  // The reset ended the walk, so it is started afresh to give the stop message something to wait
  // for.
  start.OnEnter(hero);  // by hand: the region's report
  TorvaScript::Deliver(*butler, nullptr, ButlerTumblerRoomMain::kMessageStopAfterWalk, 0);
  butler->OnAnimationFinished();  // by hand: the walk's end
  EXPECT_EQ(butler->state, ButlerTumblerRoomMain::kStateAbsent);
  EXPECT_TRUE(Hidden(butler->GetNode()));
}

// Unlike the tumbler-room pair, these regions have no hero filter. A monster entering starts the
// walk, and its leaving marks him to return once the walk is over.
TEST_F(GhostButlersTest, TheBusyButlersRegionsHeedAnyNode) {
  level->wasbutlersummoned = true;
  BusyButlerMain* butler = MakeBusy();
  ZoneLoaded(butler);
  auto* monster = new Critter();
  Scene().AddNode(monster, 0);
  ButlerStartRegionMain start(nullptr);
  start.OnEnter(monster);  // by hand: the region's report
  EXPECT_EQ(butler->state, BusyButlerMain::kStateWalking);
  start.OnExit(monster);  // by hand: the region's report
  EXPECT_TRUE(butler->returnToStart);
}

// Each side is multiplied by the factor and cut down to a multiple of four: 1366 becomes 1364, and
// 1366 * 0.3 = 409.8 becomes 408. A factor of zero gives an empty size, and a negative side gives
// 0, not a negative number.
TEST_F(GhostButlersTest, TheOverrideSizeIsTheBlurTargetByTheFactorInFours) {
  struct Case {
    int32_t w, h;
    float factor;
    int32_t ow, oh;
  };
  const Case cases[] = {{1920, 1080, 1.0f, 1920, 1080}, {1366, 768, 1.0f, 1364, 768}, {1920, 1080, 0.5f, 960, 540},
                        {1366, 768, 0.3f, 408, 228},    {1280, 720, 0.0f, 0, 0},      {-4, 720, 1.0f, 0, 720}};
  for (const Case& c : cases) {
    // Zero is a valid answer here, so the outputs start at -1 to show up a value that was never
    // written.
    int32_t w = -1;
    int32_t h = -1;
    ButlerTumblerRoomMain::OverrideSize(c.w, c.h, c.factor, w, h);
    EXPECT_EQ(w, c.ow) << c.w << "x" << c.h << " " << c.factor;
    EXPECT_EQ(h, c.oh) << c.w << "x" << c.h << " " << c.factor;
  }
}

// Being revealed and being solid are separate. A shown revealer is enough to reveal the path, but
// it holds the hero only within 1.5 of that revealer: 1.4 is solid, 1.6 is not. Height counts as
// much as ground distance, and a hidden revealer is treated like none at all.
TEST_F(GhostButlersTest, APathHoldsTheHeroOnlyNearItsShownRevealer) {
  enum Revealer { kAbsent, kHidden, kShown };
  struct Case {
    Revealer revealer;
    Vector3 hero;
    bool revealed;
    bool solid;
  };
  const Case cases[] = {
      {kAbsent, Vector3(1.4f, 0.0f, 0.0f), false, false}, {kHidden, Vector3(1.4f, 0.0f, 0.0f), false, false},
      {kShown, Vector3(1.4f, 0.0f, 0.0f), true, true},    {kShown, Vector3(1.6f, 0.0f, 0.0f), true, false},
      {kShown, Vector3(0.0f, 1.6f, 0.0f), true, false},   {kShown, Vector3(0.0f, 1.4f, 0.0f), true, true},
  };
  for (const Case& c : cases) {
    auto* path = MakeOn<PathHiddenMain, PathHidden>("pathHidden", ModelHandle());
    auto* node = dynamic_cast<PathHidden*>(path->GetNode());
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->TestFlags(PathHidden::kNodeFlags));
    EXPECT_EQ(node->GetDrawFlags(), PathHidden::kDrawKey);
    RecordingTarget* revealer = nullptr;
    if (c.revealer != kAbsent) {
      revealer = Make<RecordingTarget>("busybutler", Vector3(2.0f, 0.0f, 3.0f));
      if (c.revealer == kHidden) level_common::SetHidden(revealer->GetNode(), true);
    }
    hero->SetPosition(Vector3(2.0f, 0.0f, 3.0f) + c.hero);  // by hand: where the case puts him
    // Starts as the opposite of what is expected, so Update has to write the value and can't pass
    // by leaving it alone.
    node->SetCollisionEnabled(!c.solid);
    path->Update();
    EXPECT_EQ(node->revealed, c.revealed) << c.revealer << " " << c.hero.x << " " << c.hero.y;
    EXPECT_EQ(node->IsCollisionEnabled(), c.solid) << c.revealer << " " << c.hero.x << " " << c.hero.y;
    if (c.revealed) {
      float mask[4];
      node->MaskConstant(mask);
      // The mask comes from the revealer at x = 2, z = 3 and the radius 1.5: 2 + 1.5 = 3.5, 3 +
      // 1.5 = 4.5, and one over the width of 3. The hero's position plays no part in it.
      EXPECT_FLOAT_EQ(mask[0], 3.5f);
      EXPECT_FLOAT_EQ(mask[1], 4.5f);
      EXPECT_FLOAT_EQ(mask[2], 1.0f / 3.0f);
    }
    path->GetNode()->Destroy();
    // A revealer left over from this case would be found by name in the next one.
    if (revealer != nullptr) revealer->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

// The bridge uses the same reveal rule with another butler. The busy butler is placed at the
// origin as a decoy: a centre of 0 would mean the wrong one was followed.
TEST_F(GhostButlersTest, TheGhostBridgeFollowsTheTumblerButler) {
  auto* bridge = MakeOn<GhostBridgeMain, GhostBridge>("ghostBridge", ModelHandle());
  Make<RecordingTarget>("busybutler", Vector3(0.0f, 0.0f, 0.0f));
  RecordingTarget* butler = Make<RecordingTarget>("ButlerTumblerRoom", Vector3(5.0f, 2.0f, 1.0f));
  hero->SetPosition(Vector3(5.5f, 2.0f, 1.0f));  // by hand: beside the butler
  bridge->Update();
  auto* node = dynamic_cast<PathHidden*>(bridge->GetNode());
  EXPECT_TRUE(node->revealed);
  EXPECT_FLOAT_EQ(node->revealCentreX, 5.0f);
  EXPECT_TRUE(node->IsCollisionEnabled());
  butler->GetNode()->SetPosition(Vector3(8.0f, 2.0f, 1.0f));  // by hand: the walk moving him on
  // The hero, left at 5.5, is now 2.5 from the butler and past the 1.5 that holds him, so the
  // bridge lets go. The centre is taken anew at each Update.
  bridge->Update();
  EXPECT_FLOAT_EQ(node->revealCentreX, 8.0f);
  EXPECT_FALSE(node->IsCollisionEnabled());
}

}  // namespace
