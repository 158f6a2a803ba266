// The sausage works' critters: their delays, idling and scurrying, riding belts and
// leaving them, being carried, sent home and removed.

#include <cmath>

#include "SausageGrinderTestSupport.h"
#include "world/collision/CollisionHit.h"

namespace {

using grinder_test::GrinderFixture;
using CritterState = SausageCritterMain::State;

// Feeds the critters contacts by hand instead of running real collision, so a test decides in
// which frames a belt touches them. A contact counts for the frame that follows it, and riding
// lasts only while contacts are renewed.
class SausageCritterTest : public GrinderFixture {
 protected:
  // A contact with the node along a plane whose normal has the upward component.
  void Touch(SausageCritterMain* critter, TorvaSceneNode* other, float up) {
    RefHandle<CollisionHit> hit = CollisionHit::Acquire();
    // Completes the normal to unit length: an upward part of 0.5 leaves 0.866 for the side. The
    // max keeps rounding from putting a negative number under the root. The side part points to
    // -x, against a critter heading along +x.
    const float side = std::sqrt(std::max(0.0f, 1.0f - up * up));
    hit->plane = Vector4(-side, up, 0.0f, 0.0f);
    hit->node = other;
    critter->OnCollision(0, other, hit.Get());
  }

  // The contact tests need little more than the name, which is what tells a belt from a floor.
  Critter* MakeNode(const std::string& name) {
    auto* node = new Critter();
    node->SetName(name);
    Scene().AddNode(node, 0);
    return node;
  }
};

// The expected values follow from truncating both bounds and adding random modulo their difference
// to the minimum, so the maximum itself is never reached. From 1 to 4, random 5 gives 1 + 5 % 3 =
// 3 and random 6 gives 1. A negative minimum counts as 0: from -3 to 2, random 3 gives 3 % 2 = 1.
TEST(SausageCritterDelayTest, WholeSecondsBetweenTheTruncatedBounds) {
  struct Case {
    float minimum;
    float maximum;
    uint32_t random;
    uint32_t seconds;
  };
  const Case cases[] = {
      {1.8f, 2.2f, 0u, 1u},         {1.8f, 2.2f, 0xFFFFFFFFu, 1u}, {7.5f, 8.5f, 12345u, 7u},
      {1.0f, 4.0f, 5u, 3u},         {1.0f, 4.0f, 6u, 1u},
      // An empty or reversed range gives the truncated minimum.
      {2.5f, 2.5f, 7u, 2u},         {2.2f, 2.9f, 7u, 2u},          {5.0f, 3.0f, 7u, 5u},
      {0.0f, 0.0f, 7u, 0u},         {-3.0f, 2.0f, 3u, 1u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << " " << c.maximum << " " << c.random);
    EXPECT_EQ(SausageCritterMain::DelaySeconds(c.minimum, c.maximum, c.random), c.seconds);
  }
}

TEST_F(SausageCritterTest, IdlesOneSecondThenScurriesAndRedecidesAfterSeven) {
  BeaverMain* beaver = MakeBeaver("beaver01");
  ASSERT_EQ(beaver->state, CritterState::kStateIdle);
  EXPECT_EQ(beaver->GetCritter()->kind, kCritterDebris);
  EXPECT_TRUE(beaver->keepUpdating);
  // Stops two steps short of the second, and the next run ends one step past it, which leaves room
  // for rounding in the summed frame times.
  Run(1.0f - 2 * switch_test::kStep, {beaver});
  EXPECT_EQ(beaver->state, CritterState::kStateIdle);
  Run(3 * switch_test::kStep, {beaver});
  ASSERT_EQ(beaver->state, CritterState::kStateScurry);
  EXPECT_EQ(beaver->mode, CritterMain::kModeWander);
  // Still on its home spot when the patrol delay runs out: idle again.
  beaver->GetCritter()->SetWorldPosition(beaver->home);
  beaver->state = CritterState::kStateScurry;
  // The state was assigned directly, without SetState, so timers from the earlier states may still
  // be pending. They are cancelled to leave just the one posted here, and OnTimer is then called
  // by hand instead of waiting out the 7 s.
  beaver->CancelAllTimedMessages();
  beaver->PostTimedMessage(SausageCritterMain::kDelayTimer, 7.0f, false);
  beaver->OnTimer(SausageCritterMain::kDelayTimer);
  EXPECT_EQ(beaver->state, CritterState::kStateIdle);
  // Far from home: a new heading.
  beaver->state = CritterState::kStateScurry;
  beaver->GetCritter()->SetWorldPosition(beaver->home + Vector3(3.0f, 0.0f, 0.0f));
  beaver->OnTimer(SausageCritterMain::kDelayTimer);
  EXPECT_EQ(beaver->state, CritterState::kStateScurry);
}

// Measures the delay through the real timer. The loop ends half a second after the expected
// change, before the one-second idle could turn into scurrying again.
TEST_F(SausageCritterTest, ScurryRedecidesExactlySevenSecondsLater) {
  BeaverMain* beaver = MakeBeaver("beaver01");
  beaver->SetState(CritterState::kStateScurry);
  int changes = 0;
  const int32_t before = beaver->state;
  float at = 0.0f;
  // Hold it where it is, so it is inside its patrol area when it decides.
  for (float t = 0.0f; t < 7.5f; t += switch_test::kStep) {
    beaver->GetCritter()->SetWorldPosition(beaver->home);
    Frame({beaver});
    // Only the first frame with a changed state sets the time. A step is added because the frame
    // has already run when the state is read.
    if (beaver->state != before && changes++ == 0) at = t + switch_test::kStep;
  }
  EXPECT_EQ(beaver->state, CritterState::kStateIdle);
  EXPECT_NEAR(at, 7.0f, switch_test::kStep);
}

// The cases show that the belt's name is matched without regard to case and with a number after
// it, and that the contact must also come from above: 0.5 upward rides, 0.2 does not. The floor
// fails on its name alone, however level it is.
TEST_F(SausageCritterTest, BeltContactsFromAboveRideAndSideContactsBounce) {
  struct Case {
    const char* other;
    float up;
    bool rides;
  };
  const Case cases[] = {
      {"conveyorA", 1.0f, true},
      {"ConveyorF", 0.5f, true},
      {"bucketline01", 0.9f, true},
      {"conveyorB", 0.2f, false},
      {"conveyorC", 0.1f, false},
      {"floor", 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    BeaverMain* beaver = MakeBeaver(std::string("beaver_") + c.other);
    beaver->SetState(CritterState::kStateScurry);
    beaver->heading = Vector3(1.0f, 0.0f, 0.0f);
    beaver->GetCritter()->velocity = Vector3(1.0f, 0.0f, 0.0f);
    Touch(beaver, MakeNode(c.other), c.up);
    EXPECT_EQ(beaver->onBelt, c.rides);
    // The upward part picks out the side contacts. The floor case does not ride either, but it is
    // no wall, so no bounce is expected of it.
    if (!c.rides && c.up < 0.3f) {
      // Bounced off through the creatures' wall handling.
      EXPECT_LT(beaver->heading.x, 0.0f);
    }
    // The contact only sets onBelt; the state follows at the next update.
    beaver->Update();
    EXPECT_EQ(beaver->state, c.rides ? CritterState::kStateRiding : CritterState::kStateScurry);
  }
}

// The critter must work out the belt's speed from how far it was carried: 0.75 x step in one step
// gives 0.75 a second, which it keeps when the contact ends.
TEST_F(SausageCritterTest, RidingTalksAfterSevenSecondsAndLeavesWithTheBeltsSpeed) {
  BeaverMain* beaver = MakeBeaver("beaver01", Vector3(0.0f, 2.0f, 0.0f));
  Critter* belt = MakeNode("conveyorA");
  Critter* node = beaver->GetCritter();
  Touch(beaver, belt, 1.0f);
  Frame({beaver});
  ASSERT_EQ(beaver->state, CritterState::kStateRiding);
  // The belt carries it a step each frame and keeps touching it.
  const Vector3 beltStep(0.75f * switch_test::kStep, 0.0f, 0.0f);
  const auto ride = [&](float seconds) {
    // Half a step is taken off so that rounding in t cannot add a frame: two steps' worth of
    // seconds runs at t = 0 and t = step, then stops.
    for (float t = 0.0f; t < seconds - switch_test::kStep * 0.5f; t += switch_test::kStep) {
      node->SetWorldPosition(node->GetWorldPosition() + beltStep);
      // The contact is renewed before each frame, since a frame without one makes the critter
      // leave the belt.
      Touch(beaver, belt, 1.0f);
      Frame({beaver});
    }
  };
  ride(7.0f - 2 * switch_test::kStep);
  EXPECT_EQ(beaver->state, CritterState::kStateRiding);
  ride(2 * switch_test::kStep);
  EXPECT_EQ(beaver->state, CritterState::kStateTalking);
  ride(switch_test::kClipSeconds + 0.1f);
  EXPECT_EQ(beaver->state, CritterState::kStateRiding);
  // Carried a step more, then no longer touching: it leaves with the belt's speed.
  node->SetWorldPosition(node->GetWorldPosition() + beltStep);
  Frame({beaver});
  EXPECT_EQ(beaver->state, CritterState::kStateIdle);
  EXPECT_NEAR(node->velocity.x, 0.75f, 1e-3f);
}

// Here the last contact comes without any movement, so the latest measured speed would be 0. The
// critter must still leave with the -0.75 of the last frame in which it was carried.
TEST_F(SausageCritterTest, CritterSlidesOffABeltEndWithItsLastVelocity) {
  BeaverMain* beaver = MakeBeaver("beaver01", Vector3(0.0f, 2.0f, 0.0f));
  Critter* belt = MakeNode("conveyorD");
  Critter* node = beaver->GetCritter();
  beaver->SetState(CritterState::kStateRiding);
  Touch(beaver, belt, 1.0f);
  Frame({beaver});
  const Vector3 beltStep(-0.75f * switch_test::kStep, 0.0f, 0.0f);
  node->SetWorldPosition(node->GetWorldPosition() + beltStep);
  Touch(beaver, belt, 1.0f);
  Frame({beaver});
  // Over the belt's edge: still touching it, no longer carried.
  Touch(beaver, belt, 1.0f);
  Frame({beaver});
  ASSERT_EQ(beaver->state, CritterState::kStateRiding);
  Frame({beaver});
  ASSERT_EQ(beaver->state, CritterState::kStateIdle);
  EXPECT_NEAR(node->velocity.x, -0.75f, 1e-3f);
  // In the air it flies on at the belt's speed (it would have fallen straight down).
  const float x = node->GetWorldPosition().x;
  // With no contact and nothing beneath it at height 2, the critter is moved by its own velocity
  // alone, so one frame must cover -0.75 x step.
  Frame({beaver});
  EXPECT_NEAR(node->GetWorldPosition().x - x, -0.75f * switch_test::kStep, 1e-4f);
}

// onBelt is set by hand to leave a ride in progress at the moment of the pick-up. Being held must
// clear it, or the following updates could put the critter back to riding.
TEST_F(SausageCritterTest, PickedUpWhileRidingIsHeldAndStaysHeld) {
  BeaverMain* beaver = MakeBeaver("beaver01");
  beaver->SetState(CritterState::kStateRiding);
  beaver->onBelt = true;
  hero->PickUpObject(dynamic_cast<CarriedObject*>(beaver->GetNode()));
  EXPECT_EQ(beaver->state, CritterState::kStateHeld);
  EXPECT_EQ(beaver->GetCritter()->kind, kCritterHeavy);
  EXPECT_FALSE(beaver->onBelt);
  Frame({beaver});
  Frame({beaver});
  EXPECT_EQ(beaver->state, CritterState::kStateHeld);
  hero->DropCarriedObject(false);
  EXPECT_EQ(beaver->state, CritterState::kStateIdle);
  EXPECT_EQ(beaver->GetCritter()->kind, kCritterDebris);
}

// The critter is moved away on all three axes first, so that staying where it was cannot pass for
// a reset.
TEST_F(SausageCritterTest, GoHomeResetsToTheHomePlace) {
  BeaverMain* beaver = MakeBeaver("beaver01", Vector3(1.0f, 0.0f, 1.0f));
  beaver->SetState(CritterState::kStateScurry);
  beaver->GetCritter()->SetWorldPosition(Vector3(4.0f, 3.0f, 2.0f));
  beaver->HandleMessage(nullptr, SausageCritterMain::kMessageGoHome, 0);
  EXPECT_EQ(beaver->state, CritterState::kStateIdle);
  const Vector3 at = beaver->GetCritter()->GetWorldPosition();
  EXPECT_NEAR(at.x, 1.0f, 1e-5f);
  EXPECT_NEAR(at.z, 1.0f, 1e-5f);
}

// Each state gets its own name, because the manager is asked by name at the end and a leftover
// from an earlier pass would confuse the answer.
TEST_F(SausageCritterTest, RemoveKillsTheCritterInEveryState) {
  for (int32_t state : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(state);
    const std::string name = "mouse" + std::to_string(state);
    BeaverMain* critter = MakeBeaver(name);
    critter->SetState(state);
    critter->HandleMessage(nullptr, SausageCritterMain::kMessageRemove, 0);
    // Must be read before the flush: removal only marks the critter, and the flush deletes it,
    // after which the pointer is no longer valid.
    EXPECT_FALSE(critter->IsAlive());
    scene_delete_test::FlushSceneDeletes();
    EXPECT_EQ(manager.FindCritter(name), nullptr);
  }
}

// The nodes never enter a scene, so nothing else owns them and the loop deletes them itself. The
// casts give the list one common element type.
TEST_F(SausageCritterTest, CrittersHangFromTheBackBone) {
  for (TorvaSceneNode* node : {static_cast<TorvaSceneNode*>(new Beaver()), static_cast<TorvaSceneNode*>(new Mouse()),
                               static_cast<TorvaSceneNode*>(new Raccoon())}) {
    EXPECT_EQ(dynamic_cast<CarriedObject*>(node)->GetAttachBone(), "back");
    delete node;
  }
}

}  // namespace
