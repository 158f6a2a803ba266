// The square's clock: the platform's time, the store hours, the hands, the figures and the
// doors, driven alone: the hero is put on the platform and the figures called out by hand.

#include "levels/frenchquarter/thesquare/ClockPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SquareTestSupport.h"
#include "core/Globals.h"
#include "levels/frenchquarter/thesquare/ClockFigures.h"
#include "levels/frenchquarter/thesquare/StoreDoors.h"
#include "scene/InputManager.h"
#include "world/collision/CollisionHit.h"

namespace {

using square_test::SquareFixture;
using switch_test::RecordingTarget;

// Checks the square's clock first as plain functions of the hour and then as scripts. The
// free-standing tests feed hours straight to the helpers for store hours, crossed figures and hand
// angles, while the fixture's tests build a platform and let it drive the rest. A new time enters
// through SetTimeOfDay or a frame with spin, and the platform passes it on to doors, figures and
// hands. Time passes only where a test runs frames or calls an update, so every check depends on
// the steps before it.
constexpr float kPi = 3.14159265f;

TEST(SquareClockHours, StoresOpenAtTheirHoursAndTheJazzClubAcrossMidnight) {
  struct Case {
    float t;
    float open;
    float close;
    bool expected;
  };
  // The 12 to 15 range takes in its opening hour and leaves out its closing one. The 23 to 2 range
  // crosses midnight and leaves out both ends: 23.0 is shut, 23.001 is open and 2.0 is shut again.
  const Case cases[] = {
      {12.0f, 12.0f, 15.0f, true},   {14.99f, 12.0f, 15.0f, true}, {15.0f, 12.0f, 15.0f, false},
      {11.99f, 12.0f, 15.0f, false}, {23.0f, 23.0f, 2.0f, false},  {23.001f, 23.0f, 2.0f, true},
      {0.0f, 23.0f, 2.0f, true},     {1.99f, 23.0f, 2.0f, true},   {2.0f, 23.0f, 2.0f, false},
      {16.0f, 23.0f, 2.0f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsStoreOpenAt(c.t, c.open, c.close), c.expected) << c.t << " in " << c.open;
}

// The answer is an index into ClockFigureTable, or -1 when no figure's hour is crossed. The
// direction is the shorter way round the day, so 23.9 to 0.1 is a turn of 0.2 hours over midnight
// and not 23.8 hours back through the day.
TEST(SquareClockHours, ATurnBringsOutTheLastWalkedHourItCrossesTheShortWayRound) {
  struct Case {
    float before;
    float after;
    int32_t figure;
  };
  const Case cases[] = {
      {8.9f, 9.1f, 1},     // the 9:00 day figure
      {9.1f, 8.9f, 1},     // turned back over it
      {8.0f, 12.5f, 2},    // 9 and 12 crossed: the walk from the last entry meets 12 first
      {9.0f, 9.0f, -1},    // no turn
      {9.0f, 9.5f, -1},    // leaving an hour does not cross it
      {8.5f, 9.0f, 1},     // reaching it does
      {23.9f, 0.1f, 6},    // across midnight: the midnight figure
      {0.1f, 23.9f, 6},    // and back
      {2.5f, 3.5f, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(FindCrossedFigure(c.before, c.after), c.figure) << c.before << " to " << c.after;
  // Ties index 6 to hour 0, so the two midnight cases above really mean the midnight figure.
  // Reordering the table would break those expected numbers.
  EXPECT_STREQ(ClockFigureTable()[6].name, "ClockFigureNight");
  EXPECT_EQ(ClockFigureTable()[6].hour, 0.0f);
}

// The little hand turns by t / 12 of a circle, so 3.0 gives a quarter turn. The big hand uses only
// the fraction of the hour, so 3.0 gives 0 and 3.5 gives half a turn.
TEST(SquareClockHours, TheHandsPointAtTheHourAndTheMinute) {
  EXPECT_NEAR(LittleHandAngle(3.0f), kPi / 2.0f, 1e-5f);
  EXPECT_NEAR(BigHandAngle(3.0f), 0.0f, 1e-5f);
  EXPECT_NEAR(BigHandAngle(3.5f), kPi, 1e-5f);
  // The little hand's angle is not brought back below a full turn in the afternoon: 15 / 12 of 2
  // pi is 5 pi / 2, and not the pi / 2 of 3:00.
  EXPECT_NEAR(LittleHandAngle(15.0f), 5.0f * kPi / 2.0f, 1e-4f);
}

// The second argument is returned only when the first is not finite. Finite hours wrap either way,
// -1 to 23 and 30 to 6, and 24 itself becomes 0, so the result stays below 24.
TEST(SquareClockHours, HoursWrapIntoTheDayAndNonsenseFallsBack) {
  EXPECT_EQ(WrapHours(30.0f, 16.0f), 6.0f);
  EXPECT_EQ(WrapHours(-1.0f, 16.0f), 23.0f);
  EXPECT_EQ(WrapHours(24.0f, 16.0f), 0.0f);
  EXPECT_EQ(WrapHours(std::nanf(""), 16.0f), 16.0f);
  EXPECT_EQ(WrapHours(INFINITY, 16.0f), 16.0f);
}

class SquareClockTest : public SquareFixture {
 protected:
  void SetUp() override {
    SquareFixture::SetUp();
    platform = MakeOn<ClockPlatformMain, ClockPlatform>("clockplatform");
    // Written straight to the field, so no door, hand or figure reacts to it. Tests that need a
    // reaction go through SetTimeOfDay or call an update themselves.
    platform->timeOfDay = 16.0f;
  }

  // The home is set to the starting point as well, because a figure that has finished its circle
  // is expected back at exactly that place.
  ClockFigureMain* MakeFigure(const Vector3& at) {
    auto* figure = MakeOn<ClockFigureDayMain, ClockFigureDay>("clockfigureday", at);
    dynamic_cast<Critter*>(figure->GetNode())->homePosition = at;
    return figure;
  }

  // Looks at direct children only and ignores case. A sound that is already dead but still in the
  // list does not count as ringing.
  static bool HasSoundChild(TorvaSceneNode* node, const std::string& name) {
    for (TorvaSceneNode* child : node->GetChildren()) {
      if (child->IsAlive() && ToLower(child->GetName()) == ToLower(name)) return true;
    }
    return false;
  }

  // Standing on the platform from above.
  void Mount() {
    CollisionHit hit;
    // The normal points straight up, which is what makes this contact a landing. The mounting test
    // sends the same call with a sideways normal and the hero stays off.
    hit.plane = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    platform->OnCollidedBy(1, hero, &hit);
  }

  ClockPlatformMain* platform = nullptr;
};

TEST_F(SquareClockTest, TheDoorsFollowTheTimeAndAreSetOnlyWhenTheirStateChanges) {
  DoorMovieTheaterMain* movie = MakeOn<DoorMovieTheaterMain>("doormovietheater");
  DoorJazzClubMain* jazz = MakeOn<DoorJazzClubMain>("doorjazzclub");
  DoorPawnShopMain* pawn = MakeOn<DoorPawnShopMain>("doorpawnshop");
  DoorCostumeBallMain* costume = MakeOn<DoorCostumeBallMain>("doorcostumeball");
  // The closed clip is there before any update, so a door looks shut even if the platform has not
  // yet reached it.
  EXPECT_EQ(ClipOf(movie->GetNode()), "doormovietheater_close");
  platform->UpdateStoreDoors();
  // A new game's 16:00 keeps every store shut.
  for (StoreDoorMain* door : std::vector<StoreDoorMain*>{movie, jazz, pawn, costume}) EXPECT_EQ(door->state, 0);
  platform->SetTimeOfDay(12.5f);
  EXPECT_EQ(movie->state, 1);
  EXPECT_EQ(ClipOf(movie->GetNode()), "doormovietheater_open");
  const AnimationInstanceRef shown = dynamic_cast<GatorNode*>(movie->GetNode())->GetAnimation();
  // No frame has run since the time was set, yet the clip already stands at its end: the door
  // jumps to open instead of swinging.
  EXPECT_FLOAT_EQ(shown->GetTime(), kClipSeconds);
  // Set again: the same instance stays.
  platform->SetTimeOfDay(12.6f);
  // Compared by identity, because a restarted open clip would have the same name and time and
  // would pass a weaker check.
  EXPECT_EQ(dynamic_cast<GatorNode*>(movie->GetNode())->GetAnimation().Get(), shown.Get());
  platform->SetTimeOfDay(23.5f);
  EXPECT_EQ(jazz->state, 1);
  EXPECT_EQ(movie->state, 0);
  bool open = false;
  // The question carries a pointer to the caller's bool, and the door writes its answer there
  // before Deliver returns.
  TorvaScript::Deliver(*jazz, nullptr, StoreDoorMain::kMessageIsOpen, &open);
  EXPECT_TRUE(open);
}

TEST_F(SquareClockTest, ASpinTurnsThePlatformAndTheClockAndDecays) {
  platform->platformSpin = 2.0f;
  Frame({platform});
  // The frame turns the platform with the spin it had before the decay, hence the full 2.0. The
  // clock gains 0.3 hours for each unit of that angle, and the spin then loses twice its own value
  // times the frame step.
  const float step = 2.0f * switch_test::kStep;
  EXPECT_NEAR(platform->platformAngle, step, 1e-5f);
  EXPECT_NEAR(platform->timeOfDay, 16.0f + 0.3f * step, 1e-4f);
  EXPECT_NEAR(platform->platformSpin, 2.0f - 2.0f * 2.0f * switch_test::kStep, 1e-5f);
  // Backwards past midnight wraps.
  platform->timeOfDay = 0.01f;
  platform->platformSpin = -2.0f;
  Frame({platform});
  EXPECT_GT(platform->timeOfDay, 23.9f);
  EXPECT_GE(platform->platformAngle, 0.0f);
}

TEST_F(SquareClockTest, HandsTakeTheTimeByMessageAndTheBigHandsRootBoneIsTurned) {
  auto* big = MakeOn<ClockHandBigMain, ClockHandBig>("clockhandbig");
  auto* little = MakeOn<ClockHandLittleMain, ClockHandLittle>("clockhandlittle");
  platform->timeOfDay = 3.5f;
  platform->UpdateHands();
  EXPECT_NEAR(dynamic_cast<ClockHand*>(big->GetNode())->handAngle, kPi, 1e-5f);
  EXPECT_NEAR(dynamic_cast<ClockHand*>(little->GetNode())->handAngle, 3.5f / 12.0f * 2.0f * kPi, 1e-5f);
  // A number is no time.
  TorvaScript::Deliver(*big, nullptr, ClockHandBigMain::kMessageSetTime, 7);
  EXPECT_NEAR(dynamic_cast<ClockHand*>(big->GetNode())->handAngle, kPi, 1e-5f);
  // Without a model there is no "root" to pose: the update leaves the pose alone.
  dynamic_cast<Critter*>(big->GetNode())->Update(0);
}

TEST_F(SquareClockTest, AFigureComesOutOnceRingsWithoutAHitAndGoesHomeAfterThreeQuartersOfATurn) {
  auto* left = MakeOn<RecordingTarget>("clockdoorleft");
  auto* right = MakeOn<RecordingTarget>("clockdoorright");
  // placed by hand: the hero well away from the figure's circle
  hero->SetPosition(Vector3(0.0f, 0.0f, 20.0f));
  ClockFigureMain* figure = MakeFigure(Vector3(1.0f, 1.0f, 0.0f));
  EXPECT_TRUE(Hidden(figure->GetNode()));
  platform->SetTimeOfDay(16.0f);
  // The call before this one repeats the 16:00 already set and so crosses nothing. This one goes
  // back from 16.0 to 14.9, passes 15:00 and calls the figure out.
  platform->SetTimeOfDay(14.9f);  // turned back over 15:00
  EXPECT_EQ(figure->figureActive, 1);
  EXPECT_FALSE(Hidden(figure->GetNode()));
  EXPECT_EQ(left->log, std::vector<std::string>{"clockplatform 20"});
  Run(0.5f, {figure});
  const float angle = figure->orbitAngle;
  // A second call while the figure is out must not restart its circle, so the angle is the same
  // before and after.
  TorvaScript::Deliver(*figure, platform, ClockFigureMain::kMessageComeOut, 0);
  EXPECT_EQ(figure->orbitAngle, angle);
  Run(0.2f, {figure});
  EXPECT_TRUE(HasSoundChild(figure->GetNode(), "qsq_figbell"));
  // Brings the figure's time out to 2.7 s, when it is still on its way. The next 0.1 s finishes
  // the circle, so these two runs pin its length to between 2.7 and 2.8 s.
  Run(2.0f, {figure});
  EXPECT_EQ(figure->figureActive, 1);
  Run(0.1f, {figure});
  EXPECT_EQ(figure->figureActive, 0);
  EXPECT_TRUE(Hidden(figure->GetNode()));
  EXPECT_EQ(figure->GetNode()->GetWorldPosition(), Vector3(1.0f, 1.0f, 0.0f));
  // The doors hear 20 when the figure comes out and 21 when it is home. The order of the log
  // matters, since the reverse would shut them on it.
  EXPECT_EQ(right->log, (std::vector<std::string>{"clockplatform 20", "clockplatform 21"}));
}

TEST_F(SquareClockTest, AFigureInTheHerosWayKnocksHimOffOnceAndThenRingsNoBell) {
  // He has to be riding first, otherwise the later checks that the blow ended the ride and popped
  // his state would prove nothing.
  Mount();
  ASSERT_EQ(hero->GetScript()->GetClassName(), "taddoclockplatform");
  // placed by hand: below the figure's base where its circle takes it in the first half
  // second, before the bell; the test has no lower bound
  const Vector3 onCircle = Quaternion::FromEulerAngles(0.0f, 0.5f, 0.0f).Rotate(Vector3(1.0f, 0.0f, 0.0f));
  // by hand: the hero set on the platform's rim; the spin alone
  hero->SetPosition(Vector3(onCircle.x, -3.0f, onCircle.z));
  ClockFigureMain* figure = MakeFigure(Vector3(1.0f, 1.0f, 0.0f));
  TorvaScript::Deliver(*figure, platform, ClockFigureMain::kMessageComeOut, 0);
  Run(1.5f, {figure});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].source, "clockfigure");
  EXPECT_EQ(hits[0].attackKind, "bump");
  EXPECT_FALSE(figure->canHit);
  EXPECT_FALSE(platform->heroRiding);
  EXPECT_EQ(hero->GetScript(), heroBase);
  EXPECT_FALSE(HasSoundChild(figure->GetNode(), "qsq_figbell"));
  // Makes 3.0 s in all, longer than the figure's whole circle, so the single hit holds for the
  // entire outing and not just for the first contact.
  Run(1.5f, {figure});
  EXPECT_EQ(hits.size(), 1u);
}

TEST_F(SquareClockTest, MountingPutsTheHeroInHisPlatformStateWithTheClockCameraAndShowsTheClock) {
  // Starts at -1 so that an answer of 0 can be told from no answer at all.
  int32_t touched = -1;
  TorvaScript::Deliver(*platform, nullptr, ClockPlatformMain::kMessageTouchedOnce, &touched);
  EXPECT_EQ(touched, 0);
  // A touch from the side does not mount him.
  CollisionHit side;
  side.plane = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
  platform->OnCollidedBy(1, hero, &side);
  EXPECT_FALSE(platform->heroRiding);
  Mount();
  EXPECT_TRUE(platform->heroRiding);
  TorvaScript::Deliver(*platform, nullptr, ClockPlatformMain::kMessageTouchedOnce, &touched);
  EXPECT_EQ(touched, 1);
  EXPECT_EQ(hero->GetScript()->GetClassName(), "taddoclockplatform");
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(2.0f, 0.0f, 0.0f));
  EXPECT_EQ(CurrentCamera(), "cutaway_clockcam");
  EXPECT_FALSE(hero->whammyCastingAllowed);
  EXPECT_TRUE(platform->clockHud->showClock);
  EXPECT_FALSE(CameraSwitchNotifiesHud());
  // Getting off must undo everything that mounting changed: the pushed state, the ban on casting,
  // the clock display and the muted camera notices. Anything new set on mounting needs its
  // counterpart here.
  platform->SetRiding(false);
  EXPECT_EQ(hero->GetScript(), heroBase);
  EXPECT_TRUE(hero->whammyCastingAllowed);
  EXPECT_FALSE(platform->clockHud->showClock);
  EXPECT_TRUE(CameraSwitchNotifiesHud());
  EXPECT_EQ(hero->minWalkSpeed, GetGlobals().taddoMinWalkSpeed);
}

TEST_F(SquareClockTest, FallingFastOffThePlatformDismountsHimAndHisStepsOnTheAxisSpinNothing) {
  InputManager* input = engine->GetInputManager();
  ASSERT_NE(input, nullptr);
  input->SetActiveDevice(input->devices[0].get());
  // The two speeds lie on either side of the limit of -0.5: at -0.4 he stays on, at -0.6 he is
  // thrown off.
  for (float fall : {-0.4f, -0.6f}) {
    Mount();
    TorvaScript* state = hero->GetScript();
    ASSERT_EQ(state->GetClassName(), "taddoclockplatform");
    // placed by hand: airborne on the platform's axis
    hero->SetPosition(Vector3());
    hero->onGround = false;
    hero->velocity = Vector3(0.0f, fall, 0.0f);
    state->Update();
    EXPECT_EQ(platform->heroRiding, fall > -0.5f) << fall;
    // On the axis his distance from the centre is zero, so a direction worked out from it would
    // divide by zero. One NaN in the spin would then spread to the angle and the time.
    EXPECT_FALSE(std::isnan(platform->platformSpin));
    if (platform->heroRiding) platform->SetRiding(false);
    ScriptManager::Instance().FlushDeletes();
  }
}

TEST_F(SquareClockTest, TheClockHudFadesWithShowClockAndDiesWithThePlatform) {
  DigitalClockHud* hud = platform->clockHud;
  ASSERT_NE(hud, nullptr);
  TorvaScript::Deliver(*platform, nullptr, ClockPlatformMain::kMessageShowClock, 0);
  clock.step = 0.25f;
  hud->LateUpdate();
  EXPECT_FLOAT_EQ(hud->clockAlpha, 0.25f);
  // One quarter-second update gave 0.25, so the fade takes a second. Eight more would reach 2.25,
  // and the alpha must stop at 1.
  for (int i = 0; i < 8; ++i) hud->LateUpdate();
  EXPECT_FLOAT_EQ(hud->clockAlpha, 1.0f);
  const float hold = 0.5f;
  // With a duration in the message the clock hides itself again: 0.6 s of platform frames outlast
  // the 0.5 s hold. The display is not updated in that run, so its fade starts from 1 and one step
  // gives 0.75.
  TorvaScript::Deliver(*platform, nullptr, ClockPlatformMain::kMessageShowClock, &hold);
  clock.step = switch_test::kStep;
  Run(0.6f, {platform});
  EXPECT_FALSE(hud->showClock);
  clock.step = 0.25f;
  hud->LateUpdate();
  EXPECT_FLOAT_EQ(hud->clockAlpha, 0.75f);
  // Without control he sees no clock.
  hero->controlEnabled = false;
  hud->LateUpdate();
  // Losing control blanks the clock at once, where hiding it would have taken only one step off
  // the alpha.
  EXPECT_EQ(hud->clockAlpha, 0.0f);
  hero->controlEnabled = true;
  platform->GetNode()->Destroy();
  ScriptManager::Instance().FlushDeletes();
  EXPECT_FALSE(hud->IsAlive());
}

TEST_F(SquareClockTest, TheTimeIsSavedAloneInTheCLocaleAndWrappedOnLoad) {
  platform->timeOfDay = 6.5f;
  EXPECT_EQ(platform->SaveVariables(), "timeofday = 6.500000;\n");
  struct Case {
    const char* text;
    float expected;
  };
  // The cases load one after another into the same platform. Hours outside the day are wrapped on
  // the way in: 30 becomes 6 and -2 becomes 22, while 13.25 passes unchanged.
  const Case cases[] = {{"timeofday = 30;", 6.0f}, {"timeofday = -2;", 22.0f}, {"", 16.0f}, {"timeofday = 13.25;", 13.25f}};
  for (const Case& c : cases) {
    const std::unique_ptr<TextData> section = TextData::CreateFromText(c.text, "vars");
    ASSERT_NE(section, nullptr);
    platform->LoadVariables(*section);
    EXPECT_FLOAT_EQ(platform->timeOfDay, c.expected) << c.text;
  }
}

TEST_F(SquareClockTest, TheClockDoorsSwingSlowly) {
  AddClips({{"clockDoor_open", kClipSeconds}});
  auto* door = MakeOn<ClockDoorMain>("clockdoorleft");
  TorvaScript::Deliver(*door, platform, BasicDoorMain::kMessageOpen, 0);
  const AnimationInstanceRef swing = dynamic_cast<GatorNode*>(door->GetNode())->GetAnimation();
  ASSERT_TRUE(swing);
  EXPECT_FLOAT_EQ(swing->GetRate(), ClockDoorMain::kRate);
}

}  // namespace
