/*
 * Exercises the bead pickup: its node types, collection by the hero, suction towards him, ageing
 * and blinking, bouncing, and removal by the world. A test places a motionless bead, sets up the
 * hero or the floor, then either calls OnCollidedBy directly or steps frames and reads the bead's
 * script and node. Sounds and HUD messages are recorded by the fixture and counted per case.
 */
#include "shared/BeadMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PickupTestSupport.h"
#include "shared/Bead.h"
#include "world/CollideTestSupport.h"

namespace {

using pickup_test::PickupFixture;

class BeadTest : public PickupFixture {
 protected:
  // A bead of the kind's node type with its script, lying still at the point.
  BeadMain* MakeBead(const std::string& type, const Vector3& at) {
    BeadMain* bead = Spawn<BeadMain>("", type, at);
    // Cancels any speed the bead has after spawning, so that a test sets its own. A failed spawn
    // is passed on as null for the caller to assert on.
    if (bead != nullptr) bead->GetCritter()->velocity = Vector3(0.0f, 0.0f, 0.0f);
    return bead;
  }
};

TEST_F(BeadTest, EachSizeIsItsOwnNodeTypeAndAnswersItsKind) {
  struct Case {
    const char* type;
    int32_t kind;
  };
  // The mixed spellings show that a type name is matched without regard to case.
  for (const Case& c : {Case{"Bead", 0}, Case{"bead2", 1}, Case{"BEAD3", 2}}) {
    SCOPED_TRACE(c.type);
    BeadMain* bead = MakeBead(c.type, Vector3(0.0f, 1.0f, 0.0f));
    ASSERT_NE(bead, nullptr);
    TorvaSceneNode* node = bead->GetNode();
    EXPECT_NE(dynamic_cast<Clone*>(node), nullptr);
    // A plain bead must be neither of the two larger types, and each larger type must not pass for
    // the other.
    EXPECT_EQ(dynamic_cast<Bead2*>(node) != nullptr, c.kind == 1);
    EXPECT_EQ(dynamic_cast<Bead3*>(node) != nullptr, c.kind == 2);
    // Starts at a value that is no kind, so a message left unanswered fails the check.
    int32_t kind = -1;
    bead->HandleMessage(nullptr, BeadMain::kMessageKind, &kind);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(bead->GetCritter()->kind, kCritterPickup);
  }
}

TEST_F(BeadTest, CollectingAddsTheValueUpToTheMaximumAndReadiesTheWhammyOnCrossingABar) {
  // The new count is capped at the maximum: 48 + 5 gives 53 under 100 but 50 under 50, and both
  // cross the bar at 50. Starting from 50 of 50 crosses nothing, so the whammy is not readied, and
  // 10 + 5 = 15 stays below the bar.
  struct Case {
    int32_t beads;
    int32_t maxBeads;
    int32_t expected;
    bool ready;
    size_t readySound;
    size_t hudIcons;
  };
  // A medium bead is worth 5; a bar is 50 beads.
  const Case cases[] = {
      {48, 100, 53, true, 1, 1},
      {48, 50, 50, true, 1, 1},
      {50, 50, 50, false, 0, 0},  // full: nothing added, no icon
      {10, 100, 15, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.beads << " of " << c.maxBeads);
    // The records build up from case to case, and the counts below are meant for one bead.
    sounds.clear();
    hud->messages.clear();
    hero->SetMaxBeads(c.maxBeads);
    hero->fields.beads = c.beads;
    // An earlier case sets this; left true, it would fail the full case, which expects false.
    hero->whammyReady = false;
    BeadMain* bead = MakeBead("Bead2", Vector3(0.0f, 1.0f, 0.0f));
    ASSERT_NE(bead, nullptr);
    bead->OnCollidedBy(0, hero, nullptr);
    EXPECT_EQ(hero->fields.beads, c.expected);
    EXPECT_EQ(hero->whammyReady, c.ready);
    EXPECT_EQ(Heard("intpowread"), c.readySound);
    EXPECT_EQ(HudLinesOf("beads"), c.hudIcons);
    // The pickup cue plays and the bead goes even when it adds nothing.
    EXPECT_EQ(Heard("intbeadpup") + Heard("intbeadpup2") + Heard("intbeadpup3"), 1u);
    EXPECT_FALSE(bead->IsAlive());
    EXPECT_TRUE(hero->fields.playedBeadHint);
  }
}

TEST_F(BeadTest, AnotherNodeOrADeadHeroCollectsNothing) {
  hero->fields.beads = 0;
  BeadMain* bead = MakeBead("Bead", Vector3(0.0f, 1.0f, 0.0f));
  Critter* other = manager.SpawnCritter("stranger", "plain", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
  bead->OnCollidedBy(0, other, nullptr);
  // The same bead now meets the right node with no health left, so the checks at the end cover
  // both refusals.
  hero->health = 0;
  bead->OnCollidedBy(0, hero, nullptr);
  EXPECT_TRUE(bead->IsAlive());
  EXPECT_EQ(hero->fields.beads, 0);
}

TEST_F(BeadTest, SuctionStartsOnlyOnceTheBeadIsSlowEnough) {
  // The hero stays half a unit away at the bead's height, which leaves the bead's speed to decide.
  hero->SetWorldPosition(Vector3(0.5f, 1.0f, 0.0f));
  BeadMain* bead = MakeBead("Bead", Vector3(0.0f, 1.0f, 0.0f));
  Critter* node = bead->GetCritter();
  node->velocity = Vector3(0.41f, 0.0f, 0.0f);
  Frame(kStep, bead);
  EXPECT_FALSE(bead->sucked) << "faster than 0.4";
  // Undoes the movement of the first frame, so the two tries differ only in speed, 0.41 against
  // 0.39.
  node->SetWorldPosition(Vector3(0.0f, 1.0f, 0.0f));
  node->velocity = Vector3(0.39f, 0.0f, 0.0f);
  Frame(kStep, bead);
  EXPECT_TRUE(bead->sucked);
}

TEST_F(BeadTest, SuctionMeasuresWorldPositionsUnderAMovedZone) {
  // The zone node sits away from the origin; the bead's local position alone would
  // put it 10 units from the hero.
  auto* zone = new TorvaSceneNode(0);
  zone->SetPosition(Vector3(10.0f, 0.0f, 0.0f));
  root->AddChild(zone);
  BeadMain* bead = MakeBead("Bead", Vector3(0.0f, 1.0f, 0.0f));
  Critter* node = bead->GetCritter();
  zone->AddChild(node);
  // Set again after the change of parent, so the bead is at (10, 1, 0) in the world and 0.6 from
  // the hero.
  node->SetPosition(Vector3(0.0f, 1.0f, 0.0f));
  hero->SetWorldPosition(Vector3(10.6f, 1.0f, 0.0f));
  hero->fields.beads = 0;
  // Stops as soon as the bead is gone; 60 frames is the limit for reaching the hero.
  for (int frame = 0; frame < 60 && bead->IsAlive(); ++frame) Frame(kStep, bead);
  EXPECT_FALSE(bead->IsAlive());
  EXPECT_EQ(hero->fields.beads, 1) << "sucked to the hero and collected";
}

TEST_F(BeadTest, ABeadAgesOnlyWhileTheHeroHasControlAndIsNotFrozen) {
  // The floor holds the bead up for the 150 frames below, so that it does not fall out of the
  // world.
  SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 0x10000));
  BeadMain* bead = MakeBead("Bead", Vector3(0.0f, 0.1f, 0.0f));
  const float start = bead->lifetimeLeft;
  hero->controlEnabled = false;
  for (int frame = 0; frame < 60; ++frame) Frame(kStep, bead);
  EXPECT_FLOAT_EQ(bead->lifetimeLeft, start) << "a cutscene holds its time";
  // Control comes back as the freeze begins, so each condition is shown to hold the time by
  // itself.
  hero->controlEnabled = true;
  hero->frozen = true;
  for (int frame = 0; frame < 60; ++frame) Frame(kStep, bead);
  EXPECT_FLOAT_EQ(bead->lifetimeLeft, start) << "so does a freeze";
  hero->frozen = false;
  for (int frame = 0; frame < 30; ++frame) Frame(kStep, bead);
  // The tolerance is wider than for the held times because 30 subtractions add up their rounding.
  EXPECT_NEAR(bead->lifetimeLeft, start - 30 * kStep, 1e-3f);
  EXPECT_TRUE(bead->IsAlive());
}

TEST_F(BeadTest, TheLastThreeSecondsBlinkEveryQuarterThenEighthThenSixtiethOfASecond) {
  SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 0x10000));
  BeadMain* bead = MakeBead("Bead", Vector3(0.0f, 0.1f, 0.0f));
  // Starts 0.2 seconds before the blinking is due, so the first recorded blink shows where it
  // begins.
  bead->lifetimeLeft = 3.2f;
  // Twelve such steps fit in the shortest gap, 0.06, so a gap can be measured to within one frame.
  constexpr float dt = 0.005f;
  std::vector<float> blinks;
  std::vector<int> fadedFrames;
  bool wasFaded = false;
  while (bead->IsAlive()) {
    Frame(dt, bead);
    // The frame may have ended the bead, so leave before reading its node.
    if (!bead->IsAlive()) break;
    const bool faded = bead->faded;
    EXPECT_EQ(bead->GetNode()->TestFlags(TorvaSceneNode::kFlagTranslucent), faded);
    // Only the change from solid to faded starts a blink. It records the lifetime left and opens a
    // frame counter, which the line further down raises for this frame and each faded one after
    // it.
    if (faded && !wasFaded) {
      blinks.push_back(bead->lifetimeLeft);
      fadedFrames.push_back(0);
    }
    if (faded) ++fadedFrames.back();
    wasFaded = faded;
  }
  ASSERT_GT(blinks.size(), 20u);
  EXPECT_NEAR(blinks.front(), 3.0f, dt);
  // Gaps starting between 2.0 and 1.74 or between 1.0 and 0.87 are not checked, since the rate
  // changes there. Elsewhere a blink at 2.5 should be followed by one near 2.25, one at 1.5 by one
  // near 1.375, and one at 0.6 by one near 0.54, each within a frame.
  for (size_t i = 1; i < blinks.size(); ++i) {
    const float from = blinks[i - 1];
    const float gap = from - blinks[i];
    SCOPED_TRACE(testing::Message() << "blink at " << from);
    if (from > 2.0f) {
      EXPECT_NEAR(gap, 0.25f, dt + 1e-4f);
    } else if (from < 1.74f && from > 1.0f) {
      EXPECT_NEAR(gap, 0.125f, dt + 1e-4f);
    } else if (from < 0.87f && blinks[i] > 0.0f) {
      EXPECT_NEAR(gap, 0.06f, dt + 1e-4f);
    }
  }
  // A blink draws the bead faded (opacity 63) for two frames.
  EXPECT_EQ(fadedFrames.front(), 2);
  // The first bead is gone by now. A fresh one shows that the faded opacity is already set on the
  // node before it ever blinks.
  EXPECT_EQ(static_cast<int32_t>(MakeBead("Bead", Vector3(0.0f, 0.1f, 0.0f))->GetNode()->GetParamInt(0)),
            BeadMain::kFadedOpacity);
}

TEST_F(BeadTest, ABounceKeepsSeventyPercentAndASlowBeadStops) {
  SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 0x10000));
  BeadMain* bead = MakeBead("Bead", Vector3(0.0f, 0.1f, 0.0f));
  Critter* node = bead->GetCritter();
  node->velocity = Vector3(0.0f, -3.0f, 0.0f);
  Frame(kStep, bead);
  // Gravity is added before the bounce, so the bead hits faster than 3.0 and 70 percent of that
  // larger speed comes back upwards. The 3.0 alone would return as 2.1.
  const float falling = 3.0f + GetGlobals().systemGravity * kStep;
  EXPECT_NEAR(node->velocity.y, 0.7f * falling, 1e-3f);
  // Just above the floor, slow enough that the bounce leaves under 0.1.
  node->velocity = Vector3(0.0f, -0.03f, 0.0f);
  // Close enough for a 0.01 second frame to reach the floor. So short a frame also keeps gravity's
  // share small: 0.7 * (0.03 + 0.01 * gravity) stays under 0.1 for a gravity up to about 11.
  node->SetWorldPosition(Vector3(0.0f, 0.0555f, 0.0f));
  Frame(0.01f, bead);
  EXPECT_EQ(node->velocity, Vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(BeadTest, AKillSurfaceOrAFallOutOfTheWorldRemovesTheBeadWithoutEffect) {
  SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 0x400));
  BeadMain* onKill = MakeBead("Bead", Vector3(0.0f, 0.1f, 0.0f));
  onKill->GetCritter()->velocity = Vector3(0.0f, -3.0f, 0.0f);
  Frame(kStep, onKill);
  EXPECT_FALSE(onKill->IsAlive());
  // Placed beyond the floor and already falling fast, so a single frame is enough to count it as
  // out of the world.
  BeadMain* falling = MakeBead("Bead", Vector3(30.0f, 0.1f, 0.0f));
  falling->GetCritter()->velocity = Vector3(0.0f, -6.0f * GetGlobals().systemGravity, 0.0f);
  Frame(kStep, falling);
  EXPECT_FALSE(falling->IsAlive());
  // Neither removal may credit the hero.
  EXPECT_EQ(hero->fields.beads, 0);
}

TEST_F(BeadTest, WithoutAHeroABeadStillFallsAndAges) {
  // The missing hero must not be taken for one without control: the bead's time runs on.
  manager.SetHero(nullptr);
  SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 0x10000));
  BeadMain* bead = MakeBead("Bead", Vector3(0.0f, 0.1f, 0.0f));
  const float start = bead->lifetimeLeft;
  Frame(kStep, bead);
  EXPECT_LT(bead->lifetimeLeft, start);
  EXPECT_FALSE(bead->sucked);
}

}  // namespace
