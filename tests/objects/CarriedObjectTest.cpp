/*
 * Exercises a prop that can fall, be thrown, carried, put down and broken, checking both its scene
 * node and the script that drives it. The tests add the object and, where needed, a collision
 * world and a carrier through the shared fixture. They then act on the script with messages or
 * step it with Frame, whose result tells whether the script still ran. Messages move the script
 * between its free, carried and breaking states, and the playing clip and the update count have to
 * follow. An update count of zero means the object sleeps, so several tests read it to prove that
 * a step put the object to sleep or woke it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "CarriedObjectTestSupport.h"
#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "foundation/TextData.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "objects/HeavyObject.h"
#include "world/CollideTestSupport.h"

namespace {

using carried_test::CarriedWorld;

// A surface bit, combined with the 1 that plain ground carries, so the two quads of the drop test
// differ in this bit alone.
constexpr uint32_t kKillSurface = 0x400;

class CarriedObjectTest : public CarriedWorld {};

// Looks at direct children only, not at the whole subtree. The landing test uses the count to tell
// one played sound from a sound started again on later frames.
int CountSoundChildren(const TorvaSceneNode* node) {
  int count = 0;
  for (const TorvaSceneNode* child : node->GetChildren()) {
    if (child->GetKind() == TorvaSceneNode::kKindSound) ++count;
  }
  return count;
}

// The tolerance holds for each axis on its own, not for the distance between the points, and a
// failure names the axis that is off.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Covers the state right after the object is added, before any frame has run. The prop is awake,
// so it can fall, while its collision is off and the script has copied that setting for later.
TEST_F(CarriedObjectTest, AFreePropGlowsAndCollidesWithNothing) {
  CarriedObjectMain* script = AddObject("apple", Vector3());
  auto* node = script->GetCarriedObject();
  EXPECT_EQ(node->kind, kCritterCarried);
  EXPECT_FLOAT_EQ(node->slopeLimit, std::numbers::pi_v<float> / 4.0f);
  EXPECT_FALSE(node->IsCollisionEnabled());
  EXPECT_FALSE(script->collidableAtRest) << "taken from the node";
  EXPECT_TRUE(node->IsDrawModeEnabled());
  EXPECT_EQ(node->GetDrawMode(), 3);
  EXPECT_EQ(node->GetGlowColour(), Vector3(1.0f, 1.0f, 0.0f));
  EXPECT_TRUE(node->eyeVisible);
  EXPECT_EQ(script->state, CarriedObjectMain::kStateFree);
  EXPECT_GT(script->GetUpdateCount(), 0);
  EXPECT_EQ(node->GetAttachBone(), "wristR");
  EXPECT_EQ(HeavyObject().GetAttachBone(), "back");
}

// Resting needs both canRest and onGround. The last case is the weapon: it lies on the ground, but
// canRest is false, so it does not count as resting.
TEST_F(CarriedObjectTest, AWeaponIsNeverResting) {
  struct Case {
    bool canRest;
    bool onGround;
    bool resting;
  };
  CarriedObject* node = AddObject("club", Vector3())->GetCarriedObject();
  for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.canRest << c.onGround);
    node->canRest = c.canRest;
    node->onGround = c.onGround;
    EXPECT_EQ(node->IsResting(), c.resting);
  }
}

// Both objects fall from 0.3 above the ground. The one at x = 0 meets the kill surface and must
// appear at its home position; the one at x = 20 must land normally and go to sleep.
TEST_F(CarriedObjectTest, ADropOntoAKillSurfaceSendsTheObjectHome) {
  BspBuilder builder;
  // Kill ground round the origin, plain ground round x = 20.
  collision_test::AddQuad(builder, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, 1 | kKillSurface);
  collision_test::AddQuad(builder, {15, 0, -5}, {15, 0, 5}, {25, 0, 5}, {25, 0, -5}, 1);
  SetWorld(collision_test::LoadTree(builder));
  struct Case {
    float x;
    bool sentHome;
  };
  for (const Case& c : {Case{0.0f, true}, Case{20.0f, false}}) {
    SCOPED_TRACE(c.x);
    CarriedObjectMain* script = AddObject("apple" + std::to_string(int(c.x)), Vector3(c.x, 0.3f, 0.0f));
    CarriedObject* node = script->GetCarriedObject();
    // Home differs from the start on each axis, for example (1, 4, 2) against (0, 0.3, 0), so an
    // object that merely stays or falls straight down can't be taken for one sent home.
    const Vector3 home(c.x + 1.0f, 4.0f, 2.0f);
    node->homePosition = home;
    bool wentHome = false;
    // The loop stops on the very frame the object reaches home. The comparison is exact, so one
    // more frame of falling from there would hide the result.
    for (int frame = 0; frame < 30 && !wentHome && Frame(script); ++frame) {
      wentHome = node->GetWorldPosition() == home;
    }
    EXPECT_EQ(wentHome, c.sentHome);
    // The checks below describe a landing, which an object sent home has not made.
    if (c.sentHome) continue;
    EXPECT_NEAR(node->GetWorldPosition().y, 0.0f, 1e-2f);
    EXPECT_TRUE(node->onGround);
    EXPECT_EQ(script->GetUpdateCount(), 0) << "asleep once it landed";
  }
}

// The landing sound plays once per landing; off a platform the object then sleeps, on a
// moving platform (or with keepUpdating) it keeps updating.
TEST_F(CarriedObjectTest, AnObjectKeepsUpdatingOnAMovingPlatformAndStopsOffOne) {
  SetWorld(collide_test::MakeFloor(0.0f, 5.0f, 1));
  const CollisionBsp deck = collide_test::MakeFloor(0.0f, 3.0f, 1);
  // The raft gets the deck by address, and both the deck and the floor stay in place through all
  // three cases. Only the case at x = 20 comes down on the raft.
  collide_test::BoneTreeNode* raft = AddModel("raft", Vector3(20.0f, 0.0f, 0.0f), &deck);
  raft->movingPlatform = true;
  struct Case {
    const char* what;
    float x;
    bool keepUpdating;
    bool awake;
  };
  const Case cases[] = {{"ground", 0.0f, false, false},
                        {"moving platform", 20.0f, false, true},
                        {"ground, keepUpdating", 2.0f, true, true}};
  const AssetHandle<AnimationClip> idle = Clip("prop_idle");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CarriedObjectMain* script = AddObject(c.what, Vector3(c.x, 0.3f, 0.0f));
    CarriedObject* node = script->GetCarriedObject();
    node->SetIdleClip(idle);
    script->keepUpdating = c.keepUpdating;
    // Adding the object has already filled this field from the node, whose collision is off, so it
    // is overwritten afterwards. Landing must then hand the new value back to the node.
    script->collidableAtRest = true;
    script->landingSound = "thud";
    // Allows up to 60 frames for the fall. onGround is tested before Frame, so no frame runs after
    // the landing one and the checks see the state that the landing itself left.
    int frames = 0;
    while (frames < 60 && !node->onGround && Frame(script)) ++frames;
    ASSERT_TRUE(node->onGround);
    EXPECT_EQ(node->onPlatform, c.x == 20.0f);
    EXPECT_EQ(node->velocity, Vector3());
    EXPECT_EQ(PlayingClip(node), "prop_idle looped");
    EXPECT_TRUE(node->IsCollisionEnabled()) << "collidableAtRest given back";
    bool ranEveryFrame = true;
    // Frame stands on the left of && so that all ten frames run even after one has returned false;
    // the other way round, the first false would stop the stepping.
    for (int frame = 0; frame < 10; ++frame) ranEveryFrame = Frame(script) && ranEveryFrame;
    EXPECT_EQ(ranEveryFrame, c.awake);
    // Still one sound after ten more frames, which shows that an object kept awake does not land
    // anew on each update.
    EXPECT_EQ(CountSoundChildren(node), 1);
  }
}

// A thrown object flies through critters, its thrower among them, and none of them hears
// of it; a model with collision of its own stops it and is told who ran into it.
TEST_F(CarriedObjectTest, AThrownObjectPassesThroughCrittersButHitsACollisionModel) {
  // Gravity is a global that outlives the test, so the old value is kept and put back at the end.
  const float savedGravity = GetGlobals().systemGravity;
  GetGlobals().systemGravity = 10.0f;
  SetWorld(collide_test::MakeFloor(0.0f, 200.0f, 1));
  // The model that uses this wall stands at the throw point, so the wall is 2 ahead, well short of
  // where a free throw lands.
  const CollisionBsp wall = collide_test::MakeWall(2.0f, 1);
  enum class Target { kCritter, kThrower, kModel };
  struct Case {
    const char* what;
    Target target;
    int32_t kind;
    Vector3 at;  // from the lane's throw point; the object lands about 3.4 ahead
    bool stopped;
  };
  const Case cases[] = {
      {"a solid prop in its way", Target::kCritter, kCritterProp, Vector3(2.0f, 0.0f, 0.0f), false},
      {"a monster in its way", Target::kCritter, kCritterCreature, Vector3(2.0f, 0.0f, 0.0f), false},
      {"a prop to one side", Target::kCritter, kCritterProp, Vector3(2.0f, 0.0f, 3.0f), false},
      {"a prop past where it lands", Target::kCritter, kCritterProp, Vector3(6.0f, 0.0f, 0.0f), false},
      {"the thrower it leaves", Target::kThrower, kCritterCreature, Vector3(0.0f, 0.0f, 0.0f), false},
      {"a model whose bones collide", Target::kModel, 0, Vector3(0.0f, 0.0f, 0.0f), true},
  };
  float lane = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Targets stay in the scene after their case, so each case moves 30 further along z, from 30
    // up to 180, where nothing from an earlier lane is in the ball's path.
    lane += 30.0f;
    // All targets listen under the same name, so messages from an earlier case would otherwise be
    // counted against this one.
    log.clear();
    const Vector3 at = c.at + Vector3(0.0f, 0.0f, lane);
    if (c.target == Target::kModel) {
      Listen(AddModel("target", at, &wall), "target");
    } else {
      auto* critter = Add(new Critter(), "target", at);
      critter->kind = c.kind;
      critter->SetHeight(2.0f);
      critter->SetRadius(0.5f);
      Listen(critter, "target");
      // The thrower is the hero standing at the ball's own x and z, so the ball begins its flight
      // within his radius and has to leave him unhindered.
      if (c.target == Target::kThrower) manager.SetHero(critter);
    }
    CarriedObjectMain* script = AddObject("ball", Vector3(0.0f, 0.5f, lane));
    CarriedObject* ball = script->GetCarriedObject();
    // With gravity 10 the height is 0.5 + 2t - 5t², which reaches zero at about t = 0.57, and 6
    // units a second then give x = 3.4. At x = 2 the ball is about 0.6 high, so it meets a critter
    // 2 tall or the wall instead of passing over.
    ball->velocity = Vector3(6.0f, 2.0f, 0.0f);
    // The body is empty because Frame in the condition does the work. The loop ends when the
    // script falls asleep, or after 90 frames if it never does.
    for (int frame = 0; frame < 90 && Frame(script); ++frame) {
    }
    EXPECT_TRUE(ball->onGround);
    EXPECT_EQ(script->GetUpdateCount(), 0) << "landed and asleep";
    if (c.stopped) {
      EXPECT_LT(ball->GetWorldPosition().x, 2.0f);
      ASSERT_FALSE(log.empty());
      // Only the first message is compared, so further contacts with the wall do not matter here.
      EXPECT_EQ(log.front(), "target:collided-by 0 ball");
    } else {
      EXPECT_NEAR(ball->GetWorldPosition().x, 3.4f, 0.3f) << "flew its whole lob";
      EXPECT_EQ(log, collide_test::Log{});
    }
    // The next case adds another object named "ball", so this one goes first.
    ball->Destroy();
  }
  GetGlobals().systemGravity = savedGravity;
}

// Follows one object through pick-up and put-down. What pick-up takes away, the glow and the
// updates, put-down has to give back.
TEST_F(CarriedObjectTest, PickingUpAndPuttingDownSwapTheCarryAndIdleStates) {
  SetWorld(collide_test::MakeFloor(0.0f, 5.0f, 1));
  Critter* hero = AddCarrier();
  CarriedObjectMain* script = AddObject("apple", Vector3(3.0f, 0.0f, 0.0f));
  CarriedObject* node = script->GetCarriedObject();
  script->carryClip = Clip("prop_carry");
  node->SetIdleClip(Clip("prop_idle"));
  // Switched on before pick-up because pick-up copies this setting into collidableAtRest; left
  // off, the check below could not tell a fresh copy from the value taken when the object was
  // added.
  node->SetCollisionEnabled(true);

  PickUp(script, hero);
  EXPECT_EQ(script->state, CarriedObjectMain::kStateCarried);
  EXPECT_EQ(script->carrier, hero);
  EXPECT_EQ(PlayingClip(node), "prop_carry looped");
  EXPECT_EQ(script->GetUpdateCount(), 0);
  EXPECT_TRUE(script->collidableAtRest) << "taken at pick-up";
  EXPECT_TRUE(script->glintWasShown);
  EXPECT_FALSE(node->IsDrawModeEnabled()) << "no glow in the hand";

  // Turns the object in the hand so that the identity rotation expected after put-down shows a
  // real reset.
  node->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.0f));
  script->HandleMessage(hero->GetScript(), CarriedObjectMain::kMessagePutDown, 0);
  EXPECT_EQ(script->state, CarriedObjectMain::kStateFree);
  EXPECT_EQ(script->carrier, nullptr);
  EXPECT_GT(script->GetUpdateCount(), 0);
  EXPECT_EQ(*node->GetRotation(), Quaternion());
  EXPECT_TRUE(node->IsDrawModeEnabled());
  // Put-down plays the idle clip once, whereas a landing loops it.
  EXPECT_EQ(PlayingClip(node), "prop_idle once");
}

// Short walls 0.6 from the carrier, nearer than the spots 0.75 away.
TEST_F(CarriedObjectTest, PuttingDownTriesInFrontRightLeftBackThenTheCarriersSpot) {
  const Vector3 px(1.0f, 0.0f, 0.0f), nx(-1.0f, 0.0f, 0.0f), pz(0.0f, 0.0f, 1.0f), nz(0.0f, 0.0f, -1.0f);
  struct Case {
    float yaw;
    std::vector<Vector3> walls;
    Vector3 spot;
  };
  const Case cases[] = {
      {0.0f, {}, pz * 0.75f},
      {0.0f, {pz}, px * 0.75f},
      {0.0f, {pz, px}, nx * 0.75f},
      {0.0f, {pz, px, nx}, nz * 0.75f},
      {0.0f, {pz, px, nx, nz}, Vector3()},
      // Facing +x his right is -z.
      {std::numbers::pi_v<float> / 2.0f, {px}, nz * 0.75f},
  };
  Critter* hero = AddCarrier();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << n);
    BspBuilder builder;
    collision_test::AddFloor(builder, 1);
    for (const Vector3& d : c.walls) {
      // Half the wall's width, at right angles to d. For d = +z it is (-0.3, 0, 0), so the wall
      // runs from x = -0.3 to 0.3 at z = 0.6 and leaves the neighbouring directions open.
      const Vector3 across = Vector3(0.0f, 1.0f, 0.0f).Cross(-d) * 0.3f;
      const Vector3 centre = d * 0.6f;
      const Vector3 down(0.0f, -1.0f, 0.0f), up(0.0f, 3.0f, 0.0f);
      // The corner order makes the wall face the carrier, by the same winding that makes the
      // ground quads of the drop test face up. Reversing it would turn the wall's back to him.
      collision_test::AddQuad(builder, centre + across + down, centre + across + up, centre - across + up,
                              centre - across + down, 1);
    }
    SetWorld(collision_test::LoadTree(builder));
    hero->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), c.yaw));
    CarriedObjectMain* script = AddObject("apple" + std::to_string(n++), Vector3(3.0f, 0.0f, 0.0f));
    PickUp(script, hero);
    script->HandleMessage(hero->GetScript(), CarriedObjectMain::kMessagePutDown, 0);
    ExpectNear(script->GetCarriedObject()->GetWorldPosition(), c.spot, 1e-2f);
  }
}

// The carrier's radius is 0.5; a wall across his front 2.0 ahead.
TEST_F(CarriedObjectTest, APropWiderThanItsCarrierIsPutDownClearOfWalls) {
  const Vector3 pz(0.0f, 0.0f, 1.0f), px(1.0f, 0.0f, 0.0f);
  struct Case {
    const char* name;
    float radius;
    bool wall;
    Vector3 spot;
  };
  const Case cases[] = {
      {"twice his radius in the open", 1.0f, false, pz * 1.5f},
      // In front it would reach 0.5 into the wall.
      {"twice his radius before the wall", 1.0f, true, px * 1.5f},
      {"smaller than he is before the wall", 0.25f, true, pz * 0.75f},
  };
  Critter* hero = AddCarrier();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BspBuilder builder;
    collision_test::AddFloor(builder, 1);
    if (c.wall) {
      // This wall reaches 3 to each side, so it also runs past the spot on the right. The wide
      // prop still fits there: at z = 0 with radius 1.0 it stops 1.0 short of the wall.
      const Vector3 across = Vector3(0.0f, 1.0f, 0.0f).Cross(-pz) * 3.0f;
      const Vector3 centre = pz * 2.0f;
      const Vector3 down(0.0f, -1.0f, 0.0f), up(0.0f, 3.0f, 0.0f);
      collision_test::AddQuad(builder, centre + across + down, centre + across + up, centre - across + up,
                              centre - across + down, 1);
    }
    SetWorld(collision_test::LoadTree(builder));
    CarriedObjectMain* script = AddObject("crate" + std::to_string(n++), Vector3(3.0f, 0.0f, 0.0f));
    script->GetCarriedObject()->SetRadius(c.radius);
    PickUp(script, hero);
    script->HandleMessage(hero->GetScript(), CarriedObjectMain::kMessagePutDown, 0);
    const Vector3 at = script->GetCarriedObject()->GetWorldPosition();
    ExpectNear(at, c.spot, 1e-2f);
    if (c.wall) {
      // The prop's far edge must not pass the wall. The small one, put down in front, reaches 0.75
      // + 0.25 = 1.0.
      EXPECT_LE(at.z + c.radius, 2.0f);
    }
  }
}

TEST_F(CarriedObjectTest, PuttingDownWithoutACarrierLeavesTheObjectWhereItIs) {
  CarriedObjectMain* script = AddObject("apple", Vector3(2.0f, 1.0f, 3.0f));
  CarriedObject* node = script->GetCarriedObject();
  node->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.0f));
  // Put to sleep first, so the positive count at the end can only come from the put-down message.
  script->DisableUpdate();
  script->HandleMessage(nullptr, CarriedObjectMain::kMessagePutDown, 0);
  EXPECT_EQ(node->GetWorldPosition(), Vector3(2.0f, 1.0f, 3.0f));
  EXPECT_EQ(*node->GetRotation(), Quaternion());
  EXPECT_EQ(script->state, CarriedObjectMain::kStateFree);
  EXPECT_GT(script->GetUpdateCount(), 0) << "it falls from there";
}

// With no names to choose from, the break is over at once: breakDone is set and the breaking state
// is never left standing. Both out-values start with the opposite of the expected answer, so a
// query that wrote nothing would fail.
TEST_F(CarriedObjectTest, BreakingWithoutBreakNamesWritesAnEmptyNameAndKeepsTheState) {
  Critter* hero = AddCarrier();
  CarriedObjectMain* script = AddObject("apple", Vector3());
  PickUp(script, hero);
  bool hasNames = true;
  script->HandleMessage(nullptr, CarriedObjectMain::kMessageHasBreakNames, &hasNames);
  EXPECT_FALSE(hasNames);
  std::string name = "stale";
  script->HandleMessage(nullptr, CarriedObjectMain::kMessageBreak, &name);
  EXPECT_EQ(name, "");
  EXPECT_TRUE(script->breakDone);
  EXPECT_EQ(script->state, CarriedObjectMain::kStateCarried);
}

TEST_F(CarriedObjectTest, BreakingPicksANameAndPlaysTheBreakClipUntilItEnds) {
  Critter* hero = AddCarrier();
  CarriedObjectMain* script = AddObject("vase", Vector3());
  CarriedObject* node = script->GetCarriedObject();
  script->carryClip = Clip("vase_carry");
  script->breakClip = Clip("vase_break");
  script->breakNames = {"taddo_smash_a", "taddo_smash_b", "taddo_smash_c"};
  PickUp(script, hero);

  bool hasNames = false;
  script->HandleMessage(nullptr, CarriedObjectMain::kMessageHasBreakNames, &hasNames);
  EXPECT_TRUE(hasNames);
  // Works out the value the break is about to draw, so nothing between this line and the message
  // may use the random state. The remainder picks the name: a value of 7 gives 7 % 3 = 1, the
  // second one.
  const uint32_t next = CoreSystem::StepRandom(CoreSystem::Instance().GetRandomState()).x;
  std::string name;
  script->HandleMessage(nullptr, CarriedObjectMain::kMessageBreak, &name);
  EXPECT_EQ(name, script->breakNames[next % 3]);
  EXPECT_EQ(script->state, CarriedObjectMain::kStateBreaking);
  EXPECT_FALSE(script->breakDone);
  EXPECT_EQ(PlayingClip(node), "vase_break once");

  // A second break while breaking changes nothing.
  std::string again = "untouched";
  script->HandleMessage(nullptr, CarriedObjectMain::kMessageBreak, &again);
  EXPECT_EQ(again, "untouched");

  // Called by hand in place of playing the clip to its end. A finished break returns to the
  // looping carry clip.
  script->OnAnimationFinished();
  EXPECT_TRUE(script->breakDone);
  EXPECT_EQ(script->state, CarriedObjectMain::kStateCarried);
  EXPECT_EQ(PlayingClip(node), "vase_carry looped");

  // Stopped midway the carry clip plays once and the sleeping update stays off.
  script->HandleMessage(nullptr, CarriedObjectMain::kMessageBreak, &name);
  // Raises the update count so that the zero expected below proves that stopping the break
  // switched updates off.
  script->EnableUpdate();
  script->HandleMessage(nullptr, CarriedObjectMain::kMessageStopBreaking, 0);
  EXPECT_EQ(script->state, CarriedObjectMain::kStateCarried);
  EXPECT_EQ(PlayingClip(node), "vase_carry once");
  EXPECT_EQ(script->GetUpdateCount(), 0);
}

TEST_F(CarriedObjectTest, ABreakWithoutAClipIsOverByTheNextUpdate) {
  Critter* hero = AddCarrier();
  CarriedObjectMain* script = AddObject("vase", Vector3());
  script->carryClip = Clip("vase_carry");
  script->breakNames = {"taddo_smash"};
  // A carried object normally sleeps, as pick-up brings its update count to zero. This keeps it
  // awake, so that the next frame can notice that there is no break clip to wait for.
  script->keepUpdating = true;
  PickUp(script, hero);
  std::string name;
  script->HandleMessage(nullptr, CarriedObjectMain::kMessageBreak, &name);
  EXPECT_EQ(script->state, CarriedObjectMain::kStateBreaking);
  ASSERT_TRUE(Frame(script));
  EXPECT_EQ(script->state, CarriedObjectMain::kStateCarried);
  EXPECT_EQ(PlayingClip(script->GetCarriedObject()), "vase_carry looped");
}

// A null word or a plain number where an out-value belongs takes no answer.
TEST_F(CarriedObjectTest, QueriesWithoutAPointerWriteNothing) {
  Critter* hero = AddCarrier();
  CarriedObjectMain* script = AddObject("vase", Vector3());
  script->breakNames = {"taddo_smash"};
  // Covers a null, a small positive number and a negative one. None of them is a pointer, so a
  // handler that wrote through them would touch memory that isn't its own.
  for (const MessageArgument argument : {MessageArgument(), MessageArgument(1), MessageArgument(-1)}) {
    SCOPED_TRACE(argument.AsInt());
    PickUp(script, hero);
    script->HandleMessage(nullptr, CarriedObjectMain::kMessageHasBreakNames, argument);
    script->HandleMessage(nullptr, CarriedObjectMain::kMessageBreak, argument);
    EXPECT_EQ(script->state, CarriedObjectMain::kStateBreaking) << "the break still happens";
    // A break is ignored while another is running, so this one is stopped before the next argument
    // is tried.
    script->HandleMessage(nullptr, CarriedObjectMain::kMessageStopBreaking, 0);
  }
  script->breakNames.clear();
  // Without names a break would answer with an empty string, so this checks that path too: the
  // number 8 must not be written through, yet the break must still complete.
  script->HandleMessage(nullptr, CarriedObjectMain::kMessageBreak, MessageArgument(8));
  EXPECT_TRUE(script->breakDone);
}

// Attached objects take the place of the bone they name, in the carrier's space; a detached child
// keeps its own position. The bone comes from the object's class, which is why the heavy one needs
// "back".
TEST_F(CarriedObjectTest, WhileAttachedTheObjectFollowsItsCarriersBone) {
  struct Case {
    const char* bone;
    bool heavy;
    bool attached;
    Vector3 local;
  };
  const Vector3 start(5.0f, 5.0f, 5.0f);
  const Case cases[] = {
      {"wristR", false, true, Vector3(0.0f, 1.0f, 0.0f)},
      {"back", true, true, Vector3(0.0f, 1.0f, 0.0f)},
      {"wristR", false, false, start},
      // A carrier without the bone holds it at his origin.
      {"back", false, true, Vector3()},
  };
  Critter* hero = AddCarrier();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bone << " heavy " << c.heavy << " attached " << c.attached);
    hero->SetModel(ModelWithBone(c.bone));
    // The carrier is updated after the model change and before the prop, because the prop reads
    // the bone from him.
    hero->Update(0);
    const std::string name = "prop" + std::to_string(n++);
    CarriedObject* node = c.heavy ? AddObject<CarriedObjectMain, HeavyObject>(name, Vector3())->GetCarriedObject()
                                  : AddObject(name, Vector3())->GetCarriedObject();
    hero->AddChild(node);
    // Far from each expected spot of an attached prop, so those cases pass only if the update
    // really moved it.
    node->SetPosition(start);
    node->attached = c.attached;
    node->Update(0);
    ExpectNear(*node->GetPosition(), c.local, 1e-5f);
  }
}

// Saved while held, the object is written where it is in the world, not relative to the hero,
// and a load puts it back there.
TEST_F(CarriedObjectTest, AnObjectSavedWhileHeldIsWrittenWhereItIsInTheWorld) {
  Critter* hero = AddCarrier(Vector3(6.0f, 1.0f, -3.0f));
  // Turned as well as moved off the origin, so that both position and rotation differ between the
  // hero's space and the world.
  hero->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), std::numbers::pi_v<float> / 2.0f));
  hero->SetModel(ModelWithBone("wristR"));
  hero->Update(0);
  CarriedObject* node = AddObject("apple", Vector3())->GetCarriedObject();
  hero->AddChild(node);
  node->attached = true;
  node->Update(0);
  const Vector3 world = node->GetWorldPosition();
  // Guards the test itself: were the two positions alike, saving the wrong one would go unnoticed.
  // The bone sits at (0, 1, 0) on the hero, so the object is at (6, 2, -3) in the world and the x
  // values differ by 6.
  ASSERT_GT(std::fabs(world.x - node->GetPosition()->x), 1.0f) << "held, its own position is the hand's";

  // The saved properties are bare text, so they are wrapped in a section for the parser; that
  // section is the child handed to LoadProperties.
  const std::unique_ptr<TextData> saved = TextData::CreateFromText("[s]{" + node->SaveProperties() + "}", "saved");
  ASSERT_FALSE(saved->GetChildren().empty());
  CarriedObject* loaded = AddObject("apple2", Vector3())->GetCarriedObject();
  loaded->LoadProperties(*saved->GetChildren().front());
  ExpectNear(loaded->GetWorldPosition(), world, 1e-4f);
  // Compares where +z points instead of the quaternions, since a quaternion and its negative stand
  // for the same turn.
  const Vector3 facing = loaded->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  ExpectNear(facing, node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)), 1e-4f);
}

}  // namespace
