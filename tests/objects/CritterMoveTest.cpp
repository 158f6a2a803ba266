/*
 * Drives critter movement against small synthetic collision worlds and checks where one or more
 * moves leave the critter. A test builds its ground and walls from quads, sets position, velocity,
 * slope limit or flags on the critter, then calls MoveWithCollision with a gravity of 10 and reads
 * back position, velocity and the ground, slide and platform state. The move takes its time step
 * from the clock that the fixture installs, so a speed of 30 covers one unit per call. Because a
 * move changes both position and velocity, tests that move again from a known start set both anew
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "CritterTestSupport.h"
#include "core/HeroInterface.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Critter.h"
#include "world/CollideTestSupport.h"

namespace {

// A critter 2 high with radius 0.5 at the origin of a synthetic world, stepped at 1/30 s.
class CritterMove : public collide_test::CollideFixture {
 protected:
  // The clock goes in before the critter is made and moved, and its fixed step makes the distances
  // exact: velocity 30 times 1/30 s is one unit per move.
  void SetUp() override {
    CollideFixture::SetUp();
    clock.step = 1.0f / 30.0f;
    GatorNode::SetClock(&clock);
    critter = Add(new Critter(), "crab", Vector3(0.0f, 0.0f, 0.0f));
    critter->SetHeight(2.0f);
    critter->SetRadius(0.5f);
  }
  // The node class keeps a pointer to a clock that is a member of this fixture, so it is cleared
  // here before the fixture is destroyed and the pointer would dangle.
  void TearDown() override {
    GatorNode::SetClock(nullptr);
    CollideFixture::TearDown();
  }

  critter_test::TestNodeClock clock;
  Critter* critter = nullptr;
};

// Gravity would add -10/30 to the vertical speed in each frame. Checking for exactly zero after
// every one of the five moves shows that the floor cancels it each time instead of letting it
// build up.
TEST_F(CritterMove, StandingOnFlatGroundKeepsTheVerticalSpeedAtZero) {
  SetWorld(collide_test::MakeFloor(0.0f, 10.0f, 1));
  for (int frame = 0; frame < 5; ++frame) {
    const MoveResult result = critter->MoveWithCollision(10.0f, 0);
    EXPECT_TRUE(result.floor->IsHit());
    EXPECT_TRUE(critter->onGround);
    EXPECT_EQ(critter->velocity.y, 0.0f);
  }
  EXPECT_NEAR(critter->GetWorldPosition().y, 0.0f, 1e-3f);
}

// No world is set, so there is nothing to land on. The speed is updated before the position:
// -10/30 is reached first, and a full frame at that speed gives -10/900. Averaging the old and new
// speed would give only half that drop.
TEST_F(CritterMove, WithoutGroundItFallsUnderGravity) {
  critter->MoveWithCollision(10.0f, 0);
  EXPECT_FALSE(critter->onGround);
  EXPECT_NEAR(critter->velocity.y, -10.0f / 30.0f, 1e-5f);
  EXPECT_NEAR(critter->GetWorldPosition().y, -10.0f / 900.0f, 1e-5f);
}

// A wall at x = 1 met at an angle.
TEST_F(CritterMove, AWallHitAtAnAngleKeepsTheSpeedAlongItUnlessSlidingIsOff) {
  // The same diagonal move is made twice, first with sliding and then without. Each asks for one
  // unit in x and one in z, while the wall at x = 1 lets a radius of 0.5 come no nearer than x =
  // 0.5.
  BspBuilder builder;
  collide_test::AddWall(builder, 1.0f, -10.0f, 10.0f, 1);
  collision_test::AddFloor(builder, 1);
  SetWorld(collision_test::LoadTree(builder));
  critter->SetPosition(Vector3(0.0f, 0.0f, -2.0f));
  critter->velocity = Vector3(30.0f, 0.0f, 30.0f);
  critter->MoveWithCollision(10.0f, 0);
  // Sliding removes only the part of the velocity that points into the wall. Of (30, 0, 30), whose
  // length is about 42.4, the 30 along z is left, and that is also the speed recorded after the
  // slide.
  EXPECT_NEAR(critter->velocity.x, 0.0f, 1e-4f);
  EXPECT_NEAR(critter->velocity.z, 30.0f, 1e-4f);
  EXPECT_NEAR(critter->speedAfterSlide, 30.0f, 1e-3f);
  const Vector3 slid = critter->GetWorldPosition();
  EXPECT_LT(slid.x, 0.5f);
  // The z distance is not shortened by the contact: -2 plus the full unit gives -1.
  EXPECT_NEAR(slid.z, -1.0f, 1e-2f) << "the whole move along the wall";

  // The first move changed both values, so both are set again to start the second from the same
  // state.
  critter->SetPosition(Vector3(0.0f, 0.0f, -2.0f));
  critter->velocity = Vector3(30.0f, 0.0f, 30.0f);
  critter->MoveWithCollision(10.0f, Critter::kMoveNoWallSlide);
  const Vector3 stopped = critter->GetWorldPosition();
  EXPECT_LT(stopped.x, 0.5f + 1e-3f);
  // The path has equal parts of x and z, so at any point along it the z travelled equals the x
  // reached. A slide would add z only and break that equality.
  EXPECT_NEAR(stopped.z + 2.0f, stopped.x, 1e-3f) << "stopped where it met the wall";
  EXPECT_EQ(critter->velocity.x, 30.0f) << "nothing slid";
}

// The jump asks for about two units, 60/30 less a little gravity, but the head starts at 0.5 + 2 =
// 2.5 and has only 0.5 of room below the ceiling. Hitting it must clear the upward speed at once,
// and the critter is left in the air.
TEST_F(CritterMove, JumpingIntoACeilingStopsUnderIt) {
  BspBuilder builder;
  collision_test::AddFloor(builder, 1);
  // Facing down at y = 3.
  collision_test::AddQuad(builder, {-5, 3, -5}, {5, 3, -5}, {5, 3, 5}, {-5, 3, 5}, 2);
  SetWorld(collision_test::LoadTree(builder));
  critter->SetPosition(Vector3(0.0f, 0.5f, 0.0f));
  critter->velocity = Vector3(0.0f, 60.0f, 0.0f);
  critter->MoveWithCollision(10.0f, 0);
  EXPECT_EQ(critter->velocity.y, 0.0f);
  EXPECT_FALSE(critter->onGround);
  // The position is that of the feet, so the height of 2 is added to get the top of the head.
  EXPECT_LE(critter->GetWorldPosition().y + 2.0f, 3.0f + 1e-3f);
}

// A limit at or past the vertical sends the step height out of range: the lifted capsule
// must still meet a wall lower than the critter.
TEST_F(CritterMove, ASlopeLimitAtTheVerticalStillMeetsALowWall) {
  // The wall's top at 1.5 is below the critter's height of 2, so a sweep lifted too far would pass
  // over it.
  BspBuilder builder;
  collide_test::AddWall(builder, 1.0f, -10.0f, 1.5f, 1);
  collision_test::AddFloor(builder, 1);
  SetWorld(collision_test::LoadTree(builder));
  // A thin critter is used here, so that it could come within 0.1 of the wall.
  critter->SetRadius(0.1f);
  // The first limit is a right angle; the second, 2 radians, is about 115 degrees and so lies past
  // it.
  for (float limit : {std::numbers::pi_v<float> / 2.0f, 2.0f}) {
    SCOPED_TRACE(limit);
    critter->SetPosition(Vector3(0.0f, 0.0f, 0.0f));
    // One move asks for two units. A critter that missed the wall would end at x = 2, well past
    // the bound checked below.
    critter->velocity = Vector3(60.0f, 0.0f, 0.0f);
    critter->slopeLimit = limit;
    critter->MoveWithCollision(10.0f, 0);
    const Vector3 p = critter->GetWorldPosition();
    // This is asserted before the bound because a position of minus infinity would satisfy the
    // check on x.
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_LT(p.x, 1.0f);
  }
}

// Without a radius a slide would end touching the wall and every later sweep start in it.
TEST_F(CritterMove, AZeroRadiusKeepsSlidingAlongAWall) {
  // The first move asks for 0.5 in x from x = 0.5, which ends exactly on the wall plane at x = 1.
  // The nine moves after it push against the wall again from wherever the slide left the critter.
  BspBuilder builder;
  collide_test::AddWall(builder, 1.0f, -10.0f, 10.0f, 1);
  collision_test::AddFloor(builder, 1);
  SetWorld(collision_test::LoadTree(builder));
  critter->SetRadius(0.0f);
  critter->SetPosition(Vector3(0.5f, 0.0f, -4.0f));
  float z = -4.0f;
  for (int frame = 0; frame < 10; ++frame) {
    // A slide takes away the speed towards the wall, so x and z are set again for each frame. The
    // vertical speed is kept as the last move left it.
    critter->velocity = Vector3(15.0f, critter->velocity.y, 6.0f);
    critter->MoveWithCollision(10.0f, 0);
    const Vector3 p = critter->GetWorldPosition();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_LT(p.x, 1.0f) << frame;
    // A free slide covers 6/30 = 0.2 along z in a frame. Asking for more than half of that catches
    // a critter that sticks to the wall.
    EXPECT_GT(p.z, z + 0.1f) << frame;
    z = p.z;
  }
}

// Slope limits and the slope angles below are in radians; this factor lets them be written in
// degrees.
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

// A block [1, 5] x [-5, 5] of the given height on the floor: its front faces -x.
CollisionBsp FloorWithLedge(float height) {
  // Three quads meet edge to edge: the floor up to x = 1, the front of the block, and its top. The
  // order of the corners decides which way a quad faces: the cross product of its first two edges
  // points to the front, so swapping corners would turn a surface round.
  BspBuilder builder;
  collision_test::AddQuad(builder, {-5, 0, -5}, {-5, 0, 5}, {1, 0, 5}, {1, 0, -5}, 1);
  collision_test::AddQuad(builder, {1, 0, -5}, {1, 0, 5}, {1, height, 5}, {1, height, -5}, 1);
  collision_test::AddQuad(builder, {1, height, -5}, {1, height, 5}, {5, height, 5}, {5, height, -5}, 1);
  return collision_test::LoadTree(builder);
}

// Ground rising at the angle on both sides of x = 0 (a V), or only on the +x side.
CollisionBsp Slopes(float angle, bool crease) {
  // The quads run five units out from x = 0, so the far edge lies at 5 tan(angle): about 8.66 for
  // 60 degrees.
  const float rise = 5.0f * std::tan(angle);
  BspBuilder builder;
  collision_test::AddQuad(builder, {0, 0, -5}, {0, 0, 5}, {5, rise, 5}, {5, rise, -5}, 1);
  // The mirrored half turns the slope into a V whose crease runs along z at x = 0.
  if (crease) collision_test::AddQuad(builder, {-5, rise, -5}, {-5, rise, 5}, {0, 0, 5}, {0, 0, -5}, 1);
  return collision_test::LoadTree(builder);
}

TEST_F(CritterMove, ALedgeBelowTheStepHeightIsSteppedOntoAndAHigherOneStops) {
  // Both ledges are approached with the same one unit move from x = 0.3, so only the height
  // decides the result. The move is swept at the lifted height and the critter is then set down on
  // what lies below.
  struct Case {
    float height;
    bool climbs;
  };
  // A 45 degree limit with radius 0.5 lifts the sweep by 0.5.
  const Case cases[] = {{0.3f, true}, {0.8f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    SetWorld(FloorWithLedge(c.height));
    critter->slopeLimit = 45.0f * kDegrees;
    critter->SetPosition(Vector3(0.3f, 0.0f, 0.0f));
    critter->velocity = Vector3(30.0f, 0.0f, 0.0f);
    critter->MoveWithCollision(10.0f, 0);
    const Vector3 p = critter->GetWorldPosition();
    // At 0.3 the ledge is under the lift of 0.5, so the whole unit is covered: 0.3 + 1 = 1.3. At
    // 0.8 the edge is 0.2 below the sphere's centre, which leaves a horizontal reach of sqrt(0.25
    // - 0.04), about 0.458, and stops the critter near x = 0.542.
    if (c.climbs) {
      EXPECT_NEAR(p.x, 1.3f, 1e-3f);
      EXPECT_NEAR(p.y, c.height, 2e-2f) << "landed on top";
      EXPECT_TRUE(critter->onGround);
    } else {
      // The lifted sphere (centre 1.0 up) meets the top edge at 0.8.
      EXPECT_NEAR(p.x, 1.0f - std::sqrt(0.25f - 0.04f), 1e-2f);
      // The lift is taken back after the blocked sweep, so the critter is on the floor again and
      // not left hanging at 0.5.
      EXPECT_NEAR(p.y, 0.0f, 1e-3f);
    }
  }
}

// A 60 degree slope is over the 45 degree limit, so it does not count as ground and the critter
// slides. In the crease two such slopes face each other, and the way down one is blocked by the
// other, so the critter has to come to rest.
TEST_F(CritterMove, GroundTooSteepSlidesDownhillAndACreaseHoldsTheCritter) {
  critter->slopeLimit = 45.0f * kDegrees;
  const float angle = 60.0f * kDegrees;
  SetWorld(Slopes(angle, false));
  // Just above the slope at x = 2.
  critter->SetPosition(Vector3(2.0f, 2.0f * std::tan(angle) + 0.01f, 0.0f));
  for (int frame = 0; frame < 3; ++frame) critter->MoveWithCollision(10.0f, 0);
  EXPECT_LT(critter->GetWorldPosition().x, 2.0f) << "downhill";
  EXPECT_FALSE(critter->onGround);
  // A slide shows in two fields: a time that has begun to run, and a direction that points down
  // the slope, here towards -x.
  EXPECT_GT(critter->slideTime, 0.0f);
  EXPECT_LT(critter->slideVector.x, 0.0f);

  SetWorld(Slopes(angle, true));
  critter->SetPosition(Vector3(0.0f, 0.01f, 0.0f));
  // The slide on the single slope left a speed and a running slide time behind, and both would
  // carry over into the crease.
  critter->velocity = Vector3();
  critter->slideTime = 0.0f;
  for (int frame = 0; frame < 3; ++frame) {
    const MoveResult result = critter->MoveWithCollision(10.0f, 0);
    EXPECT_TRUE(result.floor->IsHit());
  }
  EXPECT_TRUE(critter->onGround) << "standing in the crease";
  EXPECT_NEAR(critter->GetWorldPosition().x, 0.0f, 0.05f);
  // Two surfaces pushing at the same time must not press the critter out through the bottom of the
  // V.
  EXPECT_GT(critter->GetWorldPosition().y, -0.1f);
}

// The deck turns by 0.5 radians within the frame, and the rider goes round its axis with it. From
// (1, 0, 1) the rider ends at x = cos 0.5 + sin 0.5, about 1.357, and z = cos 0.5 - sin 0.5, about
// 0.398. No world is set, so the deck is the only floor.
TEST_F(CritterMove, ATurningPlatformCarriesAndTurnsItsRider) {
  const CollisionBsp deck = collide_test::MakeFloor(0.0f, 3.0f, 1);
  collide_test::BoneTreeNode* turntable = AddModel("turntable", Vector3(0.0f, 0.0f, 0.0f), &deck);
  turntable->movingPlatform = true;
  const Quaternion turn = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.5f);
  turntable->SetRotation(turn);  // it stood unturned last frame
  const Vector3 start(1.0f, 0.0f, 1.0f);
  critter->SetPosition(start);
  const MoveResult result = critter->MoveWithCollision(10.0f, 0);
  EXPECT_EQ(result.floor->node, turntable);
  EXPECT_TRUE(critter->onPlatform);
  const Vector3 expected = turn.Rotate(start);
  const Vector3 p = critter->GetWorldPosition();
  EXPECT_NEAR(p.x, expected.x, 1e-3f);
  EXPECT_NEAR(p.z, expected.z, 1e-3f);
  EXPECT_NEAR(p.y, 0.0f, 1e-3f);
  const Vector3 d = critter->platformDisplacement;
  // The displacement is the distance carried in this frame, about 1.357 - 1 = 0.357 in x, not the
  // rider's position.
  EXPECT_NEAR(d.x, expected.x - start.x, 1e-3f);
  const Vector3 facing = critter->GetForwardVector();
  EXPECT_NEAR(facing.x, std::sin(0.5f), 1e-3f) << "turned with it";
  EXPECT_NEAR(facing.z, std::cos(0.5f), 1e-3f);
}

// Riding a platform turns the rider onto the shortest arc to its turned facing, even when
// the platform did not turn: a facing kept keeps a rotation that already is that arc, and
// a roll about the facing goes.
TEST_F(CritterMove, ARiderOfAPlatformThatDoesNotTurnKeepsOnlyAShortestArcRotation) {
  // Each platform moves without turning, so any change in the rider's rotation comes from
  // rebuilding it out of the facing.
  const CollisionBsp deck = collide_test::MakeFloor(0.0f, 3.0f, 1);
  struct Case {
    const char* what;
    Quaternion rotation;
    Quaternion after;
  };
  const Quaternion yaw = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.7f);
  // A roll about z leaves the facing at +z. The shortest arc from +z to itself is no rotation at
  // all, which is why the rolled case is expected to come out unturned, while a plain yaw comes
  // back as it was.
  const Case cases[] = {
      {"unturned", Quaternion(), Quaternion()},
      {"turned about the vertical", yaw, yaw},
      {"rolled about its facing", Quaternion::FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.5f), Quaternion()},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new platform is made for each case, and the decks reach only 3 from their centres, so
    // steps of 20 keep the earlier ones out of the way.
    x += 20.0f;
    collide_test::BoneTreeNode* slider = AddModel("slider", Vector3(x, 0.0f, 0.0f), &deck);
    slider->movingPlatform = true;
    // The distance carried is the difference between the platform's position now and its previous
    // one, here 0.1 in x.
    slider->previousPosition = Vector3(x - 0.1f, 0.0f, 0.0f);
    critter->SetPosition(Vector3(x, 0.0f, 0.0f));
    critter->SetRotation(c.rotation);
    critter->velocity = Vector3();
    critter->MoveWithCollision(10.0f, 0);
    EXPECT_TRUE(critter->onPlatform);
    EXPECT_NEAR(critter->GetWorldPosition().x, x + 0.1f, 1e-4f) << "carried";
    // A quaternion and its negative stand for the same rotation, so a dot product of 1 or -1
    // counts as equal.
    EXPECT_NEAR(std::fabs(critter->GetRotation()->Dot(c.after)), 1.0f, 1e-5f);
  }
}

// The callback runs in the middle of the move, when the contact with the wall is reported.
// Whatever the script writes there must win over the values that the move had worked out, so
// nothing may be written back over them afterwards.
TEST_F(CritterMove, AScriptThatPlacesTheNodeOrSetsTheVelocityInOnCollisionKeepsIt) {
  BspBuilder builder;
  collide_test::AddWall(builder, 1.0f, -10.0f, 10.0f, 1);
  collision_test::AddFloor(builder, 1);
  SetWorld(collision_test::LoadTree(builder));
  collide_test::ContactScript* script = Listen(critter, "crab");
  struct Case {
    const char* what;
    bool places;
  };
  for (const Case& c : {Case{"placed", true}, Case{"new velocity", false}}) {
    SCOPED_TRACE(c.what);
    // The log is emptied so that its first entry is the contact of this case and not of the one
    // before.
    log.clear();
    // The hook refers to the current case, which lives only as long as the loop. Each pass
    // installs its own hook before it moves the critter.
    script->hook = [this, &c] {
      if (c.places) {
        critter->SetPosition(Vector3(-3.0f, 0.0f, 4.0f));
      } else {
        critter->velocity = Vector3(0.0f, 7.0f, 0.0f);
      }
    };
    critter->SetPosition(Vector3(0.0f, 0.0f, 0.0f));
    critter->velocity = Vector3(30.0f, 0.0f, 0.0f);
    critter->MoveWithCollision(10.0f, 0);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "crab:collision 0 -");
    if (c.places) {
      const Vector3 p = critter->GetWorldPosition();
      // These are exact comparisons: even a small leftover of the sweep or the slide added to the
      // placed position would fail them.
      EXPECT_EQ(p.x, -3.0f);
      EXPECT_EQ(p.z, 4.0f);
    } else {
      EXPECT_EQ(critter->velocity.x, 0.0f);
      // Gravity would lower 7 by a third if it were applied after the callback.
      EXPECT_EQ(critter->velocity.y, 7.0f);
    }
  }
}

// With this flag the critter falls without being swept sideways, and the slope test is skipped:
// the same 60 degree slope that made it slide above now counts as ground, and no slide time runs.
TEST_F(CritterMove, VerticalOnlyMovesFallStraightAndAnyFloorIsGround) {
  critter->slopeLimit = 45.0f * kDegrees;
  const float angle = 60.0f * kDegrees;
  SetWorld(Slopes(angle, false));
  const Vector3 start(2.0f, 2.0f * std::tan(angle) + 0.3f, 0.0f);
  critter->SetPosition(start);
  for (int frame = 0; frame < 10; ++frame) {
    // A sideways speed is given in every frame to show that it has no effect on the position.
    critter->velocity.x = 20.0f;
    critter->MoveWithCollision(10.0f, Critter::kMoveVerticalOnly);
  }
  const Vector3 p = critter->GetWorldPosition();
  EXPECT_EQ(p.x, start.x) << "no horizontal sweep";
  EXPECT_TRUE(critter->onGround) << "steep ground counts";
  EXPECT_EQ(critter->slideTime, 0.0f);
  EXPECT_LT(p.y, start.y);
  // Ten frames of free fall would add up to 55 x 10/900, about 0.611, which is just outside the
  // 0.61 allowed. Staying inside it means that the slope stopped the fall.
  EXPECT_GT(p.y, start.y - 0.31f - 0.3f) << "stopped on the slope";
}

// Takes every contact, falling ones too.
class Landing final : public Critter {
 public:
  bool AcceptsContact(TorvaSceneNode* /*mover*/, const Vector3& /*motion*/) override { return true; }
  // Goes with the filter above: the class declares that it takes falling contacts and then accepts
  // each one it is asked about.
  bool TakesVerticalContacts() const override { return true; }
};

// Only the hero and the vehicle he rides touch a critter falling; a critter class that takes
// falling contacts from anyone is touched, also among critters that turn them down.
TEST_F(CritterMove, AFallTouchesACritterOnlyWhenItsFilterTakesTheContact) {
  // The role decides the mover's name and kind, and whether the manager names it as the hero.
  enum class Role { kPlain, kHero, kVehicle };
  struct Case {
    const char* what;
    Role role;
    bool heroRides;
    int32_t obstacleKind;
    bool landingClass;  // a class that takes falling contacts from any mover
    // Puts a class that takes falling contacts 50 units away, to show that its presence does not
    // make a nearby critter accept one it turns down.
    bool takerElsewhere;
    // Touching and landing are separate results: a pickup is touched by the falling vehicle but
    // does not hold it up.
    bool touches;
    bool lands;
  };
  const Case cases[] = {
      {"a creature falls through a creature", Role::kPlain, false, kCritterCreature, false, false, false, false},
      {"the hero lands on a creature", Role::kHero, false, kCritterCreature, false, false, true, true},
      {"his vehicle collects a pickup falling", Role::kVehicle, true, kCritterPickup, false, false, true, false},
      {"a vehicle he left falls through a pickup", Role::kVehicle, false, kCritterPickup, false, false, false, false},
      {"his vehicle falls through a creature", Role::kVehicle, true, kCritterCreature, false, false, false, false},
      {"a creature lands on a class that takes it", Role::kPlain, false, kCritterCreature, true, false, true, true},
      {"a creature falls through a creature, a taker far off", Role::kPlain, false, kCritterCreature, false, true,
       false, false},
  };
  critter_test::RecordingManager manager;
  critter_test::RecordingHero hero;
  SetCritterManagerInterface(&manager);
  CoreServices::SetHero(&hero);
  // Plays the hero in the cases where the mover does not, far from where anything falls.
  Critter* other = Add(new Critter(), "taddo", Vector3(-100.0f, 0.0f, 0.0f));
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    x += 10.0f;
    Critter* mover = Add(new Critter(), c.role == Role::kVehicle ? "fanboat" : "crab", Vector3(x, 0.0f, 0.0f));
    mover->SetHeight(2.0f);
    mover->SetRadius(0.5f);
    mover->kind = c.role == Role::kVehicle ? kCritterVehicle : kCritterCreature;
    manager.hero = c.role == Role::kHero ? mover : other;
    // The vehicle the hero rides is found by name, so it matches only a mover called "fanboat".
    hero.vehicle = c.heroRides ? "fanboat" : "";
    // With its base at -2 and a height of 1 the obstacle's top is at -1, one unit below the
    // mover's feet.
    Critter* obstacle = Add(c.landingClass ? new Landing() : new Critter(), "under", Vector3(x, -2.0f, 0.0f));
    obstacle->SetHeight(1.0f);
    obstacle->SetRadius(0.5f);
    obstacle->kind = c.obstacleKind;
    if (c.takerElsewhere) Add(new Landing(), "far", Vector3(x, -2.0f, 50.0f))->SetRadius(0.5f);
    Listen(obstacle, "under");
    log.clear();
    // The fall asks for a little over two units in this frame, enough to pass right through the
    // obstacle if nothing stops it.
    mover->velocity = Vector3(0.0f, -60.0f, 0.0f);
    const MoveResult result = mover->MoveWithCollision(10.0f, 0);
    // Searching backwards from position 0 can match only at the start, so this tests whether the
    // entry begins with the given text.
    const bool touched = !log.empty() && log.front().rfind("under:collided-by 1 ", 0) == 0;
    const bool landed = result.floor && result.floor->IsHit() && result.floor->node == obstacle;
    EXPECT_EQ(touched, c.touches);
    // Asks the filter directly with a downward motion, so that the result of the sweep and the
    // answer of the filter cannot drift apart.
    EXPECT_EQ(touched, obstacle->AcceptsContact(mover, Vector3(0.0f, -1.0f, 0.0f))) << "as its filter says";
    EXPECT_EQ(landed, c.lands);
    // A mover that lands stops at about -1; one that falls through ends near -2.01.
    EXPECT_EQ(mover->GetWorldPosition().y > -1.01f, c.lands);
    // Both are removed so that neither takes part in the sweeps of the cases that follow.
    mover->Destroy();
    obstacle->Destroy();
  }
  CoreServices::SetHero(nullptr);
  SetCritterManagerInterface(nullptr);
}

}  // namespace
