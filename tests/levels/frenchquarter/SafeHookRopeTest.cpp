// The safe, its rope and the switch alone: the pig's contacts with the switch and the
// hero's place under the safe are set by hand; the way they come in play is played in
// KitFrenchQuarterDocks.

#include "levels/frenchquarter/docks/SafeHookRopeMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocksTestSupport.h"
#include "player/TaddoFlat.h"

namespace {

using docks_test::DocksFixture;
using switch_test::RecordingTarget;

// Ropes made here hang 5 above the ground with a radius of 1 and a height of 2, the measures that
// the catch cases are built on.
class SafeHookRopeTest : public DocksFixture {
 protected:
  SafeHookRopeMain* MakeRope(const Vector3& at = Vector3(0.0f, 5.0f, 0.0f)) {
    SafeHookRopeMain* rope = MakeOn<SafeHookRopeMain>("SafeHookRope", ModelHandle(), at);
    rope->GetCritter()->SetRadius(1.0f);
    rope->GetCritter()->SetHeight(2.0f);
    // Sent last, once position, radius and height are set, so that the handler finds them in
    // place.
    TorvaScript::Deliver(*rope, nullptr, SafeHookRopeMain::kMessageZoneLoaded, 0);  // by hand: the zone's load alone
    return rope;
  }
};

TEST_F(SafeHookRopeTest, TheLandingPointLiesOnTheGroundBelowTheSafe) {
  SafeHookRopeMain* rope = MakeRope();
  EXPECT_NEAR(rope->landingPoint.y, 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(rope->landingPoint.x, 0.0f);
}

TEST_F(SafeHookRopeTest, TheSafeCatchesOnlyTheHeroInsideItsCircleAndBandOnHisMainScript) {
  struct Case {
    const char* name;
    Vector3 hero;
    bool mainScript;
    bool caught;
  };
  // With radius 1, 0.9 is caught and 1.1 is not. The height band runs from -0.1, which still
  // counts, up to 2.0, which no longer does. The last case stands in the same spot as the first
  // and differs only in the hero's script.
  const Case cases[] = {
      {"in the middle", Vector3(0.0f, 0.0f, 0.0f), true, true},
      {"inside the radius", Vector3(0.9f, 0.0f, 0.0f), true, true},
      {"outside the radius", Vector3(1.1f, 0.0f, 0.0f), true, false},
      {"just below the band", Vector3(0.0f, -0.11f, 0.0f), true, false},
      {"at the bottom of the band", Vector3(0.0f, -0.1f, 0.0f), true, true},
      {"at the top of the band", Vector3(0.0f, 2.0f, 0.0f), true, false},
      {"hanging or carrying something heavy", Vector3(0.0f, 0.0f, 0.0f), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BigPigMain* pig = MakePig();
    pig->SetState(BigPigMain::kStateCharge);
    SafeHookRopeMain* rope = MakeRope();
    // The hero's script is told apart by its class name, so renaming the base script is enough to
    // play a hero who is hanging.
    heroBase->SetClassName(c.mainScript ? "taddomain" : "taddohang");
    hero->SetCollisionEnabled(true);
    hero->SetWorldPosition(c.hero);  // by hand: where the safe lands alone
    // Emptied so that hits from an earlier case cannot satisfy the checks of this one.
    heroHits.clear();
    TorvaScript::Deliver(*rope, nullptr, SafeHookRopeMain::kMessageDrop, 0);
    // Collision goes off for the whole drop, even for a hero who will not be caught; where he
    // stands matters only at the landing.
    EXPECT_FALSE(hero->IsCollisionEnabled());
    EXPECT_EQ(CurrentCamera(), "camera_safedrop");
    // The end of the drop clip is the landing: the catch is decided here and the rope goes on to
    // lifting.
    EndClip(rope);
    EXPECT_EQ(rope->state, SafeHookRopeMain::kStateLifting);
    // Given back, unless flattening takes it again.
    EXPECT_EQ(hero->IsCollisionEnabled(), !c.caught);
    const bool flat = dynamic_cast<TaddoFlat*>(hero->GetScript()) != nullptr;
    EXPECT_EQ(flat, c.caught);
    Run(0.8f, {pig});
    EXPECT_EQ(pig->state == BigPigMain::kStateFlattened, c.caught);
    if (c.caught) {
      EXPECT_TRUE(Got("taddoflat", TaddoFlat::kMessageRecoverAfter, 5));
      EXPECT_TRUE(Got("taddoflat", TaddoFlat::kMessageCelebrateAfter, 0));
      // Takes the flattened script off again, so that the next case starts with the base script on
      // top.
      hero->PopScript();
    }
    // Each case makes its own pig and rope under the same names, so the old ones have to go first.
    Remove({rope, pig, safeSwitch});
  }
}

TEST_F(SafeHookRopeTest, TheRopeGivesTheHeroBackHisCollisionWhenItGoesInMidDrop) {
  SafeHookRopeMain* rope = MakeRope();
  hero->SetCollisionEnabled(true);
  TorvaScript::Deliver(*rope, nullptr, SafeHookRopeMain::kMessageDrop, 0);
  ASSERT_FALSE(hero->IsCollisionEnabled());
  // No clip end will arrive once the node is gone, so the rope's own removal has to hand the
  // collision back, or the hero would stay without it.
  rope->GetNode()->Destroy();
  EXPECT_TRUE(hero->IsCollisionEnabled());
}

TEST_F(SafeHookRopeTest, TheRopeCyclesWithoutASwitchAndTellsItWhenThereIsOne) {
  for (const bool withSwitch : {false, true}) {
    SCOPED_TRACE(withSwitch);
    RecordingTarget* sw = withSwitch ? Make<RecordingTarget>("SwitchSafe") : nullptr;
    SafeHookRopeMain* rope = MakeRope();
    // by hand: the hero set clear of the safe; the rope's cycle alone
    hero->SetWorldPosition(Vector3(5.0f, 0.0f, 5.0f));
    TorvaScript::Deliver(*rope, nullptr, SafeHookRopeMain::kMessageDrop, 0);
    // Two clip ends make a full cycle: the first lands the safe and starts the lift, the second
    // brings the rope back to hanging.
    EndClip(rope);
    EndClip(rope);
    EXPECT_EQ(rope->state, SafeHookRopeMain::kStateHanging);
    EXPECT_EQ(ClipOf(rope->GetNode()), "safehookrope_idle");
    if (sw != nullptr) {
      EXPECT_EQ(sw->log, std::vector<std::string>{"SafeHookRope 20"});
    }
    Remove({rope, sw});
  }
}

TEST_F(SafeHookRopeTest, TheSwitchStaysDownWhileThePigLeansOnItAndTheHeroRemarksAfterTheDefeat) {
  // A recorder under the rope's name, so the log shows what the switch sends without a real safe
  // dropping.
  RecordingTarget* rope = Make<RecordingTarget>("SafeHookRope");
  auto* sw = MakeOn<SwitchSafeMain>("switchSafe", ModelHandle(), Vector3(0.0f, 0.0f, 4.0f));
  BigPigMain* pig = MakeOn<BigPigMain>("bigpig", ModelHandle());
  // Only the pig presses it.
  sw->OnCollidedBy(1, hero, nullptr);
  EXPECT_EQ(sw->state, SwitchSafeMain::kStateReady);
  sw->OnCollidedBy(1, pig->GetNode(), nullptr);
  EXPECT_EQ(sw->state, SwitchSafeMain::kStatePressed);
  EXPECT_EQ(ClipOf(sw->GetNode()), "switchsafe_on");
  EXPECT_EQ(rope->log, std::vector<std::string>{"switchSafe 20"});
  TorvaScript::Deliver(*sw, nullptr, SwitchSafeMain::kMessageSafeUp, 0);
  EXPECT_EQ(sw->state, SwitchSafeMain::kStateReturning);
  // Each contact holds it down another second.
  for (int i = 0; i < 3; ++i) {
    // Each gap of 0.8 s is shorter than the one second hold, but the three add up to 2.4 s, so the
    // switch stays down only if every contact starts the second afresh.
    Run(0.8f, {sw});
    sw->OnCollidedBy(1, pig->GetNode(), nullptr);
  }
  EXPECT_EQ(sw->state, SwitchSafeMain::kStateReturning);
  Run(1.1f, {sw});
  EXPECT_EQ(sw->state, SwitchSafeMain::kStateReady);
  EXPECT_EQ(ClipOf(sw->GetNode()), "switchsafe_off");
  // The switch has come back up once, but with the pig still there no remark may follow.
  EXPECT_TRUE(voice.lines.empty());

  // With the pig gone, the line comes 4 s after the next return.
  sw->SetState(SwitchSafeMain::kStatePressed);
  Remove({pig});
  TorvaScript::Deliver(*sw, nullptr, SwitchSafeMain::kMessageSafeUp, 0);
  Run(1.1f, {sw});
  ASSERT_EQ(sw->state, SwitchSafeMain::kStateReady);
  // The switch came up about 0.1 s before the last run ended, so this stops near 3.9 s and the
  // next run passes the 4 s mark.
  Run(3.8f, {sw});
  EXPECT_TRUE(voice.lines.empty());
  Run(0.3f, {sw});
  EXPECT_EQ(voice.lines, std::vector<std::string>{"taddo_q_d_07"});
}

}  // namespace
