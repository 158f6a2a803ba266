/*
 * Tests the fire bug's state machine and the flame shots it spits. Most tests put the bug and the
 * hero at chosen places, set a state and then call one entry point by hand: Update, a timer, an
 * animation callback or a message. Tests about movement and shots step frames instead. Many are
 * tables run on one shared bug, so each round must restore the position, state or rotation it
 * relies on and remove the shot of the round before. SetState runs the work of entering a state,
 * while writing the state field skips it.
 */
#include "shared/FireBugMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <memory>
#include <string>

#include "FlyingCreatureTestSupport.h"
#include "core/Globals.h"
#include "shared/FireBug.h"
#include "shared/FireBugFireMain.h"
#include "foundation/TextData.h"
#include "foundation/math/Matrix4.h"
#include "world/CollisionTestHelpers.h"

namespace {

using creature_test::CreatureWorld;

// A bug 0.2 high at (0, 1, 0) facing +z over a floor at 0, the hero 0.25 high.
class FireBugTest : public CreatureWorld {
 protected:
  // The base set-up must come first, since it makes the engine, the manager and the hero's node
  // that spawning needs. The height of 0.2 puts the bug's top at y = 1.2, an edge the tables below
  // test closely.
  void SetUp() override {
    CreatureWorld::SetUp();
    SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 1));
    bug = SpawnScript<FireBugMain>("bug1", "FireBug", Vector3(0.0f, 1.0f, 0.0f));
    ASSERT_NE(bug, nullptr);
    node = bug->GetCritter();
    node->SetHeight(0.2f);
    node->SetRadius(0.05f);
    node->health = node->maxHealth = 3;
  }

  void PlaceHero(const Vector3& at) { heroNode->SetWorldPosition(at); }

  // The shot the bug's "fire" event spawns, or null.
  FireBugFireMain* Spit() {
    // Calls the animation event directly, so no clip has to play. The shot is looked up by name,
    // so an earlier one must be destroyed and flushed first, or the lookup could return that one.
    bug->OnAnimationEvent("fire", 0.0f, 0.0f, 0);
    Critter* shot = manager.FindCritter("firebugfire");
    return shot != nullptr ? dynamic_cast<FireBugFireMain*>(shot->GetScript()) : nullptr;
  }

  FireBugMain* bug = nullptr;
  Critter* node = nullptr;
};

TEST_F(FireBugTest, IsAFlyingNodeThatStartsHoveringWithItsTuning) {
  EXPECT_NE(dynamic_cast<FireBug*>(node), nullptr);
  // Without gravity the bug keeps its height by itself, which the height test below relies on.
  EXPECT_EQ(node->GetGravity(), 0.0f);
  EXPECT_EQ(bug->state, FireBugMain::kStateHover);
  EXPECT_FALSE(bug->ledgeCheck);
  EXPECT_EQ(bug->patrolRadius, GetGlobals().firebugPatrolRadius);
  EXPECT_EQ(bug->leashRadius, GetGlobals().firebugLeashRadius);
  EXPECT_EQ(node->kind, kCritterCreature);
}

TEST_F(FireBugTest, HeightStaysExactWhilePatrollingChasingAndKnockedBack) {
  // A rising platform's wall at x = 0.15, ahead of the bug along +x: a collision move
  // that runs into it is carried 0.1 up with it.
  const CollisionBsp wall = collide_test::MakeWall(0.15f, 1);
  collide_test::BoneTreeNode* platform = AddModel("lift", Vector3(), &wall);
  platform->movingPlatform = true;
  // The platform stands at the origin and its previous pose is 0.1 lower, which makes it a
  // platform that rose 0.1 in the last step.
  platform->previousPoses = {Matrix4::FromTranslation(Vector3(0.0f, -0.1f, 0.0f))};
  // A quaternion holds half the angle, so the sine and cosine of 45 degrees make a quarter turn
  // about +y, from +z to +x.
  const Quaternion facingX(0.0f, std::sin(std::numbers::pi_v<float> / 4.0f), 0.0f,
                           std::cos(std::numbers::pi_v<float> / 4.0f));
  struct Case {
    const char* label;
    int32_t state;
    Vector3 hero;
  };
  const Case cases[] = {
      {"patrol", FireBugMain::kStatePatrol, Vector3(-8.0f, -5.0f, 0.0f)},
      {"chase", FireBugMain::kStateChase, Vector3(1.0f, 0.9f, 0.0f)},
      {"knocked back", FireBugMain::kStateDamage, Vector3(-0.5f, 0.9f, 0.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    node->SetWorldPosition(Vector3(0.0f, 1.0f, 0.0f));
    node->SetRotation(facingX);
    bug->home = Vector3(5.0f, 1.0f, 0.0f);  // a patrol heads home, into the wall
    PlaceHero(c.hero);
    heroService.damageable = false;  // no sensing: the state holds
    bug->SetState(c.state);
    // The hero is behind the bug at x = -0.5, so a push away from him sends it towards the wall at
    // 0.15.
    if (c.state == FireBugMain::kStateDamage) bug->StartKnockback(3.0f);
    float nearest = 0.0f;
    for (int i = 0; i < 12; ++i) {
      Frame(bug);
      // Exact equality on purpose: even a small part of the platform's 0.1 lift, or a slow drift
      // over the frames, must fail.
      EXPECT_EQ(node->GetWorldPosition().y, 1.0f) << "frame " << i;
      nearest = std::max(nearest, node->GetWorldPosition().x);
    }
    // With a radius of 0.05 the bug meets the wall near x = 0.1. Without this check a bug that
    // never moved would pass the height test too.
    EXPECT_GT(nearest, 0.05f);  // it reached the wall
  }
}

TEST_F(FireBugTest, ChasesOnlyAHeroLevelWithOrBelowItWithinRange) {
  struct Case {
    Vector3 hero;
    bool chases;
  };
  // The bug's feet at y 1, 0.2 high; the hero 0.25 high; chase range 3.
  const Case cases[] = {
      {Vector3(0.0f, 1.19f, 1.5f), true},   // just below the bug's top
      {Vector3(0.0f, 1.21f, 1.5f), false},  // above its cylinder
      {Vector3(0.0f, 0.51f, 1.5f), true},   // up to twice his own height below
      {Vector3(0.0f, 0.49f, 1.5f), false},
      {Vector3(2.9f, 1.0f, 0.0f), true},
      {Vector3(3.1f, 1.0f, 0.0f), false},  // out of range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hero.x << " " << c.hero.y << " " << c.hero.z);
    // The Update of the round before may have moved the bug or started a chase, so place and state
    // are both set again.
    node->SetWorldPosition(Vector3(0.0f, 1.0f, 0.0f));
    bug->SetState(FireBugMain::kStatePatrol);
    PlaceHero(c.hero);
    heroService.damageable = true;
    bug->Update();
    EXPECT_EQ(bug->state == FireBugMain::kStateChase, c.chases) << bug->state;
  }
  // A hero who cannot be hurt is never chased.
  node->SetWorldPosition(Vector3(0.0f, 1.0f, 0.0f));
  bug->SetState(FireBugMain::kStatePatrol);
  // Level with the bug and 1.0 away, where a chase would start, so the damageable flag alone
  // decides this check.
  PlaceHero(Vector3(0.0f, 1.0f, 1.0f));
  heroService.damageable = false;
  bug->Update();
  EXPECT_EQ(bug->state, FireBugMain::kStatePatrol);
}

// A running chase has a wider window upwards than the start of one: it breaks off at 1.26, just
// over 1.0 + 0.25, while a new chase is already refused at 1.21. Below, the limit is the same 0.5.
TEST_F(FireBugTest, AChaseWindsUpCloseInFrontAndBreaksOffOutsideTheWindow) {
  struct Case {
    const char* label;
    Vector3 hero;
    int32_t expected;
  };
  const Case cases[] = {
      {"close in front", Vector3(0.0f, 1.0f, 0.3f), FireBugMain::kStateWindUp},
      {"close behind", Vector3(0.0f, 1.0f, -0.3f), FireBugMain::kStateChase},
      {"far in front", Vector3(0.0f, 1.0f, 1.5f), FireBugMain::kStateChase},
      {"above the hero's height", Vector3(0.0f, 1.26f, 0.3f), FireBugMain::kStatePatrol},
      {"too far below", Vector3(0.0f, 0.49f, 1.5f), FireBugMain::kStatePatrol},
      {"out of range", Vector3(0.0f, 1.0f, 3.1f), FireBugMain::kStatePatrol},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    node->SetWorldPosition(Vector3(0.0f, 1.0f, 0.0f));
    // In front and behind hold only for a bug facing +z, and a chasing bug may have turned in the
    // round before.
    node->SetRotation(Quaternion());
    bug->SetState(FireBugMain::kStateChase);
    // Keeps the bug in place during Update, so the distances in the table hold. It comes after
    // SetState because entering a state can set a speed, as patrolling does.
    bug->speed = 0.0f;
    PlaceHero(c.hero);
    bug->Update();
    EXPECT_EQ(bug->state, c.expected);
  }
}

// Height is decided before side. A hero at x = -0.3, z = 0.3 draws the left attack when level, the
// downward one when his feet are at 0.8, below the bug's 1.0, and the straight one at 1.3, above
// its top of 1.2.
TEST_F(FireBugTest, TheWindUpEndsInTheAttackTheHerosPlaceChooses) {
  struct Case {
    const char* label;
    Vector3 hero;
    int32_t attack;
  };
  // The bug faces +z; its left-front cone points to -x.
  const Case cases[] = {
      {"ahead, level", Vector3(0.0f, 1.1f, 0.4f), FireBugMain::kStateAttackStraight},
      {"left front", Vector3(-0.3f, 1.1f, 0.3f), FireBugMain::kStateAttackLeft},
      {"right front", Vector3(0.3f, 1.1f, 0.3f), FireBugMain::kStateAttackRight},
      {"below", Vector3(-0.3f, 0.8f, 0.3f), FireBugMain::kStateAttackDown},
      {"above the bug", Vector3(-0.3f, 1.3f, 0.3f), FireBugMain::kStateAttackStraight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    node->SetWorldPosition(Vector3(0.0f, 1.0f, 0.0f));
    bug->SetState(FireBugMain::kStateWindUp);
    PlaceHero(c.hero);
    // Stands for the end of the wind-up clip, which is when the attack is chosen. The second call
    // below ends the attack itself.
    bug->OnSecondaryAnimationFinished();
    EXPECT_EQ(bug->state, c.attack);
    // After the attack one dart, which does not look for the hero.
    bug->OnSecondaryAnimationFinished();
    EXPECT_EQ(bug->state, FireBugMain::kStateDart);
  }
}

TEST_F(FireBugTest, AShotAimsAtTheHeroOrLeavesAlongTheAttacksFixedDirection) {
  // Sine and cosine of 45 degrees, rounded: the fixed side and downward shots leave halfway
  // between forward and that side.
  constexpr float d = 0.707f;
  struct Case {
    const char* label;
    float facing;  // radians about +y
    int32_t state;
    Vector3 hero;
    Vector3 expected;  // zero: the aim at the hero's centre
  };
  // Aiming has limits, and outside them the attack's own direction is used. A hero whose centre is
  // 1 below and 2 ahead, about 27 degrees down, is aimed at. One 3.875 below and 0.5 ahead, about
  // 83 degrees down, is not, nor is one 0.625 above at distance 2, nor one behind the bug.
  const Case cases[] = {
      {"ahead", 0.0f, FireBugMain::kStateAttackStraight, Vector3(0.0f, 0.875f, 2.0f), Vector3()},
      {"ahead, somewhat below", 0.0f, FireBugMain::kStateAttackDown, Vector3(0.0f, -0.125f, 2.0f), Vector3()},
      {"behind, straight", 0.0f, FireBugMain::kStateAttackStraight, Vector3(0.0f, 0.875f, -2.0f),
       Vector3(0.0f, 0.0f, 1.0f)},
      {"behind, left", 0.0f, FireBugMain::kStateAttackLeft, Vector3(0.0f, 0.875f, -2.0f), Vector3(-d, 0.0f, d)},
      {"behind, right", 0.0f, FireBugMain::kStateAttackRight, Vector3(0.0f, 0.875f, -2.0f), Vector3(d, 0.0f, d)},
      {"steeply below", 0.0f, FireBugMain::kStateAttackDown, Vector3(0.0f, -3.0f, 0.5f), Vector3(0.0f, -d, d)},
      {"too far up", 0.0f, FireBugMain::kStateAttackStraight, Vector3(0.0f, 1.5f, 2.0f), Vector3(0.0f, 0.0f, 1.0f)},
      // Facing +x the fixed directions turn with the bug.
      {"turned, behind", std::numbers::pi_v<float> / 2.0f, FireBugMain::kStateAttackDown,
       Vector3(-2.0f, 0.875f, 0.0f), Vector3(d, -d, 0.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    node->SetWorldPosition(Vector3(0.0f, 1.0f, 0.0f));
    node->SetRotation(Quaternion(0.0f, std::sin(c.facing / 2.0f), 0.0f, std::cos(c.facing / 2.0f)));
    // Written directly, so the shot depends on which attack is set and not on anything done when
    // entering it.
    bug->state = c.state;
    PlaceHero(c.hero);
    Vector3 expected = c.expected;
    if (expected.LengthSquared() == 0.0f) {
      // His centre is half his 0.25 height above his feet, and the shot starts at (0, 1, 0). For
      // "somewhat below" that gives (0, -0.125 + 0.125 - 1, 2) = (0, -1, 2), or about (0, -0.447,
      // 0.894) at unit length.
      const Vector3 aim = c.hero + Vector3(0.0f, 0.125f, 0.0f) - Vector3(0.0f, 1.0f, 0.0f);
      expected = aim * (1.0f / std::sqrt(aim.LengthSquared()));
    }
    FireBugFireMain* shot = Spit();
    ASSERT_NE(shot, nullptr);
    auto* shotNode = static_cast<Critter*>(shot->GetNode());
    const float speed = GetGlobals().firebugFireSpeed;
    EXPECT_NEAR(shotNode->velocity.x, expected.x * speed, 1e-4f);
    EXPECT_NEAR(shotNode->velocity.y, expected.y * speed, 1e-4f);
    EXPECT_NEAR(shotNode->velocity.z, expected.z * speed, 1e-4f);
    EXPECT_EQ(shotNode->GetWorldPosition(), Vector3(0.0f, 1.0f, 0.0f));  // no flame bone: the node's place
    const Vector3 look = shotNode->GetForwardVector();
    // The shot must also point the way it flies. The rounded 0.707 makes the fixed directions
    // about 0.9998 long, so the product can fall slightly short of 1.
    EXPECT_NEAR(look.Dot(expected), 1.0f, 1e-3f);
    // Spit finds shots by name, so this one has to be gone before the next round fires.
    shot->GetNode()->Destroy();
    Flush();
  }
}

TEST_F(FireBugTest, AShotBurnsTheHeroInPassingAndFliesOn) {
  bug->state = FireBugMain::kStateAttackStraight;
  PlaceHero(Vector3(0.0f, 0.875f, 0.5f));  // his centre level with the muzzle, ahead
  FireBugFireMain* shot = Spit();
  ASSERT_NE(shot, nullptr);
  auto* shotNode = static_cast<Critter*>(shot->GetNode());
  // The bug stands where the shot starts: the shot still leaves.
  for (int i = 0; i < 24 && shot->IsAlive(); ++i) Frame(shot);
  ASSERT_TRUE(shot->IsAlive());
  EXPECT_GT(shotNode->GetWorldPosition().z, 0.75f);  // past the hero
  // Asserted because front() follows. The number of hits is left open; what matters is the first
  // one's content and that the sender is the shot, not the bug.
  ASSERT_FALSE(heroService.hits.empty());
  EXPECT_EQ(heroService.hits.front(), "FireBug flame");
  EXPECT_EQ(heroService.senders.front(), shot);
}

TEST_F(FireBugTest, AShotBurstsAtTheFirstWallAndOtherwiseEndsAfterItsLifetime) {
  struct Case {
    const char* label;
    bool wall;
    int minFrames;  // frames it lives (1 s is 30)
    int maxFrames;
  };
  const Case cases[] = {
      {"wall 0.5 ahead", true, 8, 15},  // bursts short of the wall, long before its end
      {"open air", false, 29, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BspBuilder builder;
    collision_test::AddFloor(builder, 1);
    if (c.wall) collide_test::AddWall(builder, 0.5f, -10.0f, 10.0f, 1);
    SetWorld(collision_test::LoadTree(builder));
    // Far off the path along +x, so that no hit can be recorded and the wall or the lifetime alone
    // ends the shot.
    PlaceHero(Vector3(5.0f, 0.0f, 5.0f));
    node->SetWorldPosition(Vector3(0.0f, 1.0f, 0.0f));
    node->SetRotation(Quaternion(0.0f, std::sin(std::numbers::pi_v<float> / 4.0f), 0.0f,
                                 std::cos(std::numbers::pi_v<float> / 4.0f)));  // facing +x
    bug->state = FireBugMain::kStateAttackStraight;
    FireBugFireMain* shot = Spit();
    ASSERT_NE(shot, nullptr);
    auto* shotNode = static_cast<Critter*>(shot->GetNode());
    int lived = 0;
    float reached = 0.0f;
    while (shot->IsAlive() && lived < 60) {
      Frame(shot);
      // Leaves before counting, so the frame that ends the shot is not part of lived and its node
      // is no longer read. This is why open air allows 29 as well as 30.
      if (!shot->IsAlive()) break;
      ++lived;
      reached = shotNode->GetWorldPosition().x;
    }
    EXPECT_GE(lived, c.minFrames);
    EXPECT_LE(lived, c.maxFrames);
    if (c.wall) {
      // This is the place after the last frame the shot survived, so it must never have been seen
      // at or beyond the wall.
      EXPECT_LT(reached, 0.5f);
    }
    EXPECT_TRUE(heroService.hits.empty());
    Flush();
    EXPECT_EQ(manager.FindCritter("firebugfire"), nullptr);
  }
}

TEST_F(FireBugTest, AShotNeverBurstsOnTheSolidModelOfTheBugThatSpatIt) {
  // A bug whose model is solid: a wall of its own just ahead of its muzzle along +x.
  const CollisionBsp ownWall = collide_test::MakeWall(0.3f, 1);
  struct Case {
    const char* label;
    bool ownBug;  // the wall is the spitting bug's, not another model's
    bool bursts;
  };
  const Case cases[] = {
      {"its own bug", true, false},
      {"another model", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The model stands at height 5 and its wall 0.3 along +x from there, well above the floor.
    // Both rounds use the same geometry, and the one difference is whose model the wall belongs
    // to.
    collide_test::BoneTreeNode* solid = AddModel(c.ownBug ? "solidbug" : "rock", Vector3(0.0f, 5.0f, 0.0f), &ownWall);
    FireBugMain* spitter = bug;
    if (c.ownBug) {
      // Giving the solid model a bug script of its own makes the wall part of the spitter. In the
      // other round the fixture's bug is moved to the same spot and the model stays a plain rock.
      spitter = new FireBugMain(solid);
      solid->AttachScript(spitter);
    } else {
      node->SetWorldPosition(Vector3(0.0f, 5.0f, 0.0f));
      node->SetRotation(Quaternion());
    }
    PlaceHero(Vector3(2.0f, 5.0f - 0.125f, 0.0f));  // his centre level with the muzzle along +x
    spitter->state = FireBugMain::kStateAttackStraight;
    spitter->OnAnimationEvent("fire", 0.0f, 0.0f, 0);
    Critter* shotNode = manager.FindCritter("firebugfire");
    ASSERT_NE(shotNode, nullptr);
    auto* shot = dynamic_cast<FireBugFireMain*>(shotNode->GetScript());
    ASSERT_NE(shot, nullptr);
    // Proves that the shot really heads for the hero and so straight at the wall. Otherwise
    // surviving in the first round would mean nothing.
    EXPECT_NEAR(shotNode->velocity.x, GetGlobals().firebugFireSpeed, 1e-5f);
    for (int i = 0; i < 12 && shot->IsAlive(); ++i) Frame(shot);
    // 12 frames are 0.4 s, well inside the shot's 1 s life, so a dead shot here burst on the wall
    // and did not simply time out.
    EXPECT_EQ(!shot->IsAlive(), c.bursts);
    // However the shot gets past its own bug, the model's collision must be on again afterwards,
    // or other things would pass through it too.
    EXPECT_TRUE(solid->IsCollisionEnabled());
    if (shot->IsAlive()) shotNode->Destroy();
    // The next round puts another wall in the same place, so this model has to go first.
    solid->Destroy();
    Flush();
  }
}

TEST_F(FireBugTest, TheHerosDeathIsAVictoryOnlyOutsideAttacksHurtAndDying) {
  struct Case {
    int32_t state;
    bool gloats;
  };
  const Case cases[] = {
      {FireBugMain::kStateHover, true},          {FireBugMain::kStatePatrol, true},
      {FireBugMain::kStateChase, true},          {FireBugMain::kStateWindUp, true},
      {FireBugMain::kStateAttackStraight, false}, {FireBugMain::kStateAttackDown, false},
      {FireBugMain::kStateAttackLeft, false},    {FireBugMain::kStateAttackRight, false},
      {FireBugMain::kStateDamage, false},        {FireBugMain::kStateDying, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // A gloating round checks that updates drop to 0, which shows something only if they were on
    // before the message.
    bug->EnableUpdate();
    bug->state = c.state;
    bug->HandleMessage(nullptr, FireBugMain::kMessageHeroDied, 0);
    EXPECT_EQ(bug->state == FireBugMain::kStateVictory, c.gloats);
    if (!c.gloats) continue;
    // A gloating bug stands still with its updates off, and the respawn message has to bring back
    // both the hover state and the updates.
    EXPECT_EQ(bug->GetUpdateCount(), 0);
    bug->HandleMessage(nullptr, FireBugMain::kMessageHeroRespawned, 0);
    EXPECT_EQ(bug->state, FireBugMain::kStateHover);
    EXPECT_GT(bug->GetUpdateCount(), 0);
  }
  // The respawn acts only on a gloating bug.
  bug->state = FireBugMain::kStateChase;
  // Without this rule a respawn would pull a chasing bug back to hovering.
  bug->HandleMessage(nullptr, FireBugMain::kMessageHeroRespawned, 0);
  EXPECT_EQ(bug->state, FireBugMain::kStateChase);
}

TEST_F(FireBugTest, HoverAndPatrolAlternateOnTheTimerAndAStrayBugPatrolsHome) {
  node->SetWorldPosition(Vector3(0.0f, 1.0f, 0.0f));
  bug->SetState(FireBugMain::kStateHover);
  EXPECT_EQ(bug->state, FireBugMain::kStateHover);
  // Called by hand instead of waiting for the timer. The ids 0 and 7 must act alike, as the state
  // alone decides what comes next.
  bug->OnTimer(0);
  EXPECT_EQ(bug->state, FireBugMain::kStatePatrol);
  EXPECT_EQ(bug->mode, CritterMain::kModeWander);
  EXPECT_EQ(bug->speed, GetGlobals().firebugPatrolSpeed);
  bug->OnTimer(7);  // any id
  EXPECT_EQ(bug->state, FireBugMain::kStateHover);
  // Outside its patrol circle hovering gives way to patrolling.
  node->SetWorldPosition(Vector3(0.0f, 1.0f, GetGlobals().firebugPatrolRadius + 0.5f));
  // SetState need not end in the state asked for: 0.5 outside the patrol circle, entering hover
  // leads straight on to patrol. Callers have to read the state back.
  bug->SetState(FireBugMain::kStateHover);
  EXPECT_EQ(bug->state, FireBugMain::kStatePatrol);
  bug->HandleMessage(nullptr, CritterMain::kMessageResume, 0);
  EXPECT_EQ(bug->state, FireBugMain::kStatePatrol);
  bug->SetState(FireBugMain::kStateChase);
  // Reaching the leash ends even a chase, so the hero cannot draw the bug away without limit.
  bug->HandleMessage(nullptr, CritterMain::kMessageLeashReached, 0);
  EXPECT_EQ(bug->state, FireBugMain::kStatePatrol);
}

TEST_F(FireBugTest, AHitHurtsOrKillsAndALethalHitWhileDyingChangesNothing) {
  const std::unique_ptr<TextData> table =
      TextData::CreateFromText("[test] { [firebug] { [punch] { damage = 1; } } }", "damage");
  manager.GetDamageTable().Load(*table, "test");
  // The damage table is looked up by type name and attack kind, so the node must be called firebug
  // to take the 1 point of the punch entry.
  node->SetTypeName("firebug");
  HitInfo punch;
  punch.source = "taddo";
  punch.attackKind = "punch";
  struct Case {
    int32_t health;
    int32_t state;
    int32_t expected;
    bool killed;
  };
  // The killing case stays last. It sets killDone and hides the node, and the loop restores only
  // health and state, so a case after it would find both left over.
  const Case cases[] = {
      {3, FireBugMain::kStateChase, FireBugMain::kStateDamage, false},
      {3, FireBugMain::kStateWindUp, FireBugMain::kStateDamage, false},  // the bug never blocks
      {1, FireBugMain::kStateDying, FireBugMain::kStateDying, false},    // no second dying
      // Without a reaction clip a dying bug finishes at once: killed, kept hidden at home.
      {1, FireBugMain::kStateChase, FireBugMain::kStateDying, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.health << " in " << c.state);
    node->health = c.health;
    bug->state = c.state;
    bug->HandleMessage(nullptr, MonsterMain::kMessageHit, &punch);
    EXPECT_EQ(bug->state, c.expected);
    // Health drops in all cases, even for the dying bug, which goes from 1 to 0 without being
    // killed a second time.
    EXPECT_EQ(node->health, c.health - 1);
    EXPECT_EQ(node->killDone, c.killed);
    EXPECT_EQ(node->TestFlags(TorvaSceneNode::kFlagHidden), c.killed);
  }
  manager.GetDamageTable().Clear();
}

}  // namespace
