/*
 * Checks a roach that bombs the hero and the bombs it drops, each as a small state machine. The
 * roach cruises, then watches, and starts bombing when a hero it can hurt is inside its alert
 * cylinder; rising animation events then drop the bombs, and the end of the clip sends it cruising
 * again. A hit leaves it dying, and the hero's death leaves it gloating until he respawns. A bomb
 * goes from tossed to ticking to exploding, or straight to exploding on contact with the hero or a
 * creature. Tests either step a script with Frame or call its handlers directly.
 */
#include "shared/RoachMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FlyingCreatureTestSupport.h"
#include "core/Globals.h"
#include "foundation/TextData.h"
#include "shared/RoachBombMain.h"
#include "world/CollisionTestHelpers.h"

namespace {

using creature_test::CreatureWorld;

// A roach at (0, 5, 0) over a floor at 0, watching, its home where it is.
class RoachTest : public CreatureWorld {
 protected:
  void SetUp() override {
    CreatureWorld::SetUp();
    SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 1));
    roach = SpawnScript<RoachMain>("roach1", "roach", Vector3(0.0f, 5.0f, 0.0f));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use roach and
    // node without checking them.
    ASSERT_NE(roach, nullptr);
    node = roach->GetCritter();
    node->SetTypeName("roach");
    // The respawn test expects the roach back at exactly this place.
    node->homePosition = Vector3(0.0f, 5.0f, 0.0f);
    node->health = node->maxHealth = 5;
  }

  void PlaceHero(const Vector3& at) { heroNode->SetWorldPosition(at); }

  // A bomb of the manager's at the point with the velocity, 0.05 round.
  RoachBombMain* Bomb(const Vector3& at, const Vector3& velocity) {
    RoachBombMain* bomb = SpawnScript<RoachBombMain>("roachbomb", "roachbomb", at);
    if (bomb == nullptr) return nullptr;
    bomb->GetCritter()->SetRadius(0.05f);
    bomb->GetCritter()->SetHeight(0.1f);
    bomb->GetCritter()->velocity = velocity;
    return bomb;
  }

  RoachMain* roach = nullptr;
  Critter* node = nullptr;
};

TEST_F(RoachTest, OnlyAHeroInsideTheAlertCylinderBelowItStartsABombing) {
  // The radius is measured flat across x and z together, not along each axis. An offset of 1.42 on
  // both gives 4.03, over the squared radius of 4, while 1.4 on both gives 3.92 and is inside.
  struct Case {
    Vector3 d;  // hero relative to the roach
    bool alerts;
  };
  // Bottom -4, top 1, radius 2, all open.
  const Case cases[] = {
      {Vector3(0.0f, -3.9f, 0.0f), true},  {Vector3(0.0f, -4.0f, 0.0f), false},
      {Vector3(0.0f, -4.5f, 0.0f), false}, {Vector3(0.0f, 0.9f, 0.0f), true},
      {Vector3(0.0f, 1.0f, 0.0f), false},  {Vector3(1.9f, -1.0f, 0.0f), true},
      {Vector3(2.0f, -1.0f, 0.0f), false}, {Vector3(1.42f, -1.0f, 1.42f), false},
      {Vector3(1.4f, -1.0f, -1.4f), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d.x << " " << c.d.y << " " << c.d.z);
    // A case that alerts leaves the roach bombing, and then it would no longer look for the hero,
    // so each case starts from watching again.
    roach->SetState(RoachMain::kStateWatching);
    PlaceHero(Vector3(0.0f, 5.0f, 0.0f) + c.d);
    roach->Update();
    EXPECT_EQ(roach->state == RoachMain::kStateBombing, c.alerts) << roach->state;
  }
  // Only a watching roach looks, and only for a hero who can be hurt.
  PlaceHero(Vector3(0.0f, 3.0f, 0.0f));
  // The hero is two units below the roach, well inside the cylinder, so only the state, and after
  // it the damageable flag, can hold the roach back.
  roach->SetState(RoachMain::kStateCruising);
  roach->Update();
  EXPECT_EQ(roach->state, RoachMain::kStateCruising);
  roach->SetState(RoachMain::kStateWatching);
  heroService.damageable = false;
  roach->Update();
  EXPECT_EQ(roach->state, RoachMain::kStateWatching);
}

TEST_F(RoachTest, EachRisingEventOfTheBombingDropsABombTossedSidewaysAndUp) {
  roach->OnAnimationEvent("drop", 1.0f, 0.0f, 0);
  EXPECT_EQ(manager.FindCritter("roachbomb"), nullptr);  // not bombing
  roach->SetState(RoachMain::kStateBombing);
  roach->OnAnimationEvent("drop", 0.0f, 1.0f, 0);  // falling
  EXPECT_EQ(manager.FindCritter("roachbomb"), nullptr);
  // An event is rising when its first number is above its second. The next call goes from 1 to 2
  // under another name and drops a bomb too, so neither the name nor a start from zero matters.
  roach->OnAnimationEvent("drop", 1.0f, 0.0f, 0);
  roach->OnAnimationEvent("other", 2.0f, 1.0f, 0);
  std::vector<Critter*> bombs;
  manager.CollectCrittersByPrefix(bombs, "roachbomb", 0);
  ASSERT_EQ(bombs.size(), 2u);
  Vector3 tosses[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto* bomb = dynamic_cast<RoachBombMain*>(bombs[i]->GetScript());
    ASSERT_NE(bomb, nullptr);
    Critter* critter = bomb->GetCritter();
    EXPECT_EQ(critter->GetWorldPosition(), Vector3(0.0f, 5.0f, 0.0f));  // no attack locator: the node's place
    EXPECT_EQ(critter->kind, kCritterPickup);
    EXPECT_TRUE(critter->pausable);
    EXPECT_EQ(bomb->state, RoachBombMain::kStateTossed);
    EXPECT_TRUE(bomb->airborne);
    tosses[i] = critter->velocity;
    EXPECT_FLOAT_EQ(tosses[i].y, 1.0f);
    // The sideways heading is free but its speed is one: (0.6, 0.8) would pass, as 0.36 + 0.64 =
    // 1. The two bombs must differ in heading, since their upward speed is the same.
    EXPECT_NEAR(tosses[i].x * tosses[i].x + tosses[i].z * tosses[i].z, 1.0f, 1e-5f);
  }
  EXPECT_NE(tosses[0], tosses[1]);
  // The end of the bombing clip leads to cruising, not straight back to watching, so the roach
  // flies again before it can look for the hero.
  roach->OnSecondaryAnimationFinished();
  EXPECT_EQ(roach->state, RoachMain::kStateCruising);
}

TEST_F(RoachTest, AnyHitKillsItWhateverTheDamageTableLeaves) {
  const std::unique_ptr<TextData> table = TextData::CreateFromText(
      "[test] { [roach] { [punch1] { damage = 1; } [headslam] { damage = 0; } } }", "damage");
  manager.GetDamageTable().Load(*table, "test");
  struct Case {
    const char* attack;
    int32_t health;
  };
  for (const Case& c : {Case{"punch1", 4}, Case{"headslam", 5}}) {
    SCOPED_TRACE(c.attack);
    // Each case needs a fresh roach, because the one before is dying and ignores further hits.
    Critter* critter = manager.SpawnCritter("", "roach", nullptr, ModelHandle(), Vector3(1.0f, 5.0f, 0.0f),
                                            Quaternion(), 0);
    auto* target = dynamic_cast<RoachMain*>(critter->GetScript());
    ASSERT_NE(target, nullptr);
    critter->SetTypeName("roach");
    critter->health = critter->maxHealth = 5;
    target->SetState(RoachMain::kStateCruising);
    HitInfo hit;
    hit.source = "taddo";
    hit.attackKind = c.attack;
    target->HandleMessage(nullptr, MonsterMain::kMessageHit, &hit);
    // The table still decides the health: punch1 takes 5 down to 4 and headslam leaves it at 5.
    // The roach dies in both cases, so its death does not wait for health to reach zero.
    EXPECT_EQ(critter->health, c.health);
    EXPECT_EQ(target->state, RoachMain::kStateDying);
    // No reaction clip: it dies at once, hidden at home.
    EXPECT_TRUE(critter->killDone);
    EXPECT_TRUE(critter->TestFlags(TorvaSceneNode::kFlagHidden));
    // A second hit finds it dying and changes nothing.
    target->HandleMessage(nullptr, MonsterMain::kMessageHit, &hit);
    EXPECT_EQ(critter->health, c.health);
  }
  manager.GetDamageTable().Clear();
}

TEST_F(RoachTest, PathAnimDefaultsToTheFirstFlightAndIsSavedAloneAfterTheCritterLines) {
  struct Case {
    const char* block;
    const char* saved;
  };
  const Case cases[] = {
      {"", "\t\tPathAnim = roach_flypath001;\n"},
      {"PathAnim = ;", "\t\tPathAnim = roach_flypath001;\n"},
      {"PathAnim = roach_flypath002;", "\t\tPathAnim = roach_flypath002;\n"},
      // The roach keeps no radius of the level's.
      {"PathAnim = loop; Leash = 7; PatrolRadius = 4;", "\t\tPathAnim = loop;\n"},
      // What a line cannot carry is written as codes and read back whole.
      {"PathAnim = a{b\nc;", "\t\tPathAnim = a%7Bb%0Ac;\n"},
      {"PathAnim = a%7Bb%0Ac;", "\t\tPathAnim = a%7Bb%0Ac;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const std::unique_ptr<TextData> block = TextData::CreateFromText(c.block, "roach");
    // Taken before loading, so that the case with Leash = 7 shows a change if the roach reads that
    // line.
    const float leash = roach->leashRadius;
    roach->LoadVariables(*block);
    // The whole text is compared, so any extra saved line fails. A brace becomes %7B and a line
    // break %0A, their character codes in hex, and a value that arrives coded is not coded a
    // second time.
    EXPECT_EQ(roach->SaveVariables(), c.saved);
    EXPECT_EQ(roach->leashRadius, leash);
  }
}

TEST_F(RoachTest, TheHerosDeathFreezesItGloatingUntilHeRespawns) {
  roach->SetState(RoachMain::kStateWatching);
  roach->HandleMessage(nullptr, RoachMain::kMessageHeroDied, 0);
  EXPECT_EQ(roach->state, RoachMain::kStateGloating);
  // The count falls to zero while the roach gloats and must rise again on respawn, or it would
  // stay frozen after the hero is back.
  EXPECT_EQ(roach->GetUpdateCount(), 0);
  roach->HandleMessage(nullptr, RoachMain::kMessageHeroRespawned, 0);
  EXPECT_EQ(roach->state, RoachMain::kStateCruising);
  EXPECT_GT(roach->GetUpdateCount(), 0);
  EXPECT_EQ(node->GetWorldPosition(), node->homePosition);
  // Respawning acts only on a gloating roach; the death never on a dying one.
  roach->HandleMessage(nullptr, RoachMain::kMessageHeroRespawned, 0);
  EXPECT_EQ(roach->state, RoachMain::kStateCruising);
  // Written straight to the field, so that nothing SetState may do on entering a state runs here.
  roach->state = RoachMain::kStateDying;
  roach->HandleMessage(nullptr, RoachMain::kMessageHeroDied, 0);
  EXPECT_EQ(roach->state, RoachMain::kStateDying);
}

TEST_F(RoachTest, AfterTheLevelLoadsItCruisesThenWatches) {
  roach->HandleMessage(nullptr, RoachMain::kMessageLevelLoaded, 0);
  EXPECT_EQ(roach->state, RoachMain::kStateCruising);
  PlaceHero(Vector3(0.0f, 3.0f, 0.0f));
  int frames = 0;
  // At 30 frames a second the longest cruise is 300 frames, so the cap of 400 is reached only if
  // the roach never stops cruising.
  while (roach->state == RoachMain::kStateCruising && frames < 400) {
    Frame(roach);
    ++frames;
  }
  // 6 to 10 s of cruising, then it watches and sees him at once.
  EXPECT_GE(frames, 6 * 30 - 1);
  EXPECT_LE(frames, 10 * 30 + 1);
  // The loop stops at the first state that is not cruising, so finding the roach already bombing
  // means that it began to watch and saw the hero within a single frame.
  EXPECT_EQ(roach->state, RoachMain::kStateBombing);
}

using RoachBombTest = RoachTest;

TEST_F(RoachBombTest, TouchingTheHeroOrACreatureSetsItOffBeforeItLandsButASolidModelDoesNot) {
  // The crab and the rock stand well away from the bombs. The contacts are made up below and
  // handed to the handlers, so nothing has to overlap.
  Critter* crab = manager.SpawnCritter("crab", "plain", nullptr, ModelHandle(), Vector3(3.0f, 0.0f, 0.0f),
                                       Quaternion(), 0);
  crab->kind = kCritterCreature;
  const CollisionBsp wall = collide_test::MakeWall(0.0f, 1);
  collide_test::BoneTreeNode* rock = AddModel("rock", Vector3(5.0f, 0.0f, 0.0f), &wall);
  struct Case {
    const char* label;
    TorvaSceneNode* other;
    bool collidedBy;
    bool explodes;
  };
  const Case cases[] = {
      {"the hero runs into it", heroNode, true, true},
      {"it falls on the hero", heroNode, false, true},
      {"a creature", crab, false, true},
      {"a solid model", rock, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RoachBombMain* bomb = Bomb(Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f));
    ASSERT_NE(bomb, nullptr);
    RefHandle<CollisionHit> hit = MakeNodeHit(c.other, 0.5f);
    // The plane faces along x while the bomb falls along y. It has no speed into the plane, so a
    // solid model gives it nothing to turn round and its x speed stays zero.
    hit->plane = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    if (c.collidedBy) {
      bomb->OnCollidedBy(0, c.other, hit.Get());
    } else {
      bomb->OnCollision(0, c.other, hit.Get());
    }
    EXPECT_EQ(bomb->state == RoachBombMain::kStateExploding, c.explodes);
    EXPECT_EQ(bomb->GetCritter()->TestFlags(TorvaSceneNode::kFlagHidden), c.explodes);
    if (c.explodes) {
      // No blast loaded here: the bomb removes itself rather than wait for ever.
      Frame(bomb);
      EXPECT_FALSE(bomb->IsAlive());
    } else {
      EXPECT_EQ(bomb->state, RoachBombMain::kStateTossed);
      EXPECT_FLOAT_EQ(bomb->GetCritter()->velocity.x, 0.0f);
    }
    // The case that does not explode leaves a live bomb, which must go before the next one is
    // spawned.
    if (bomb->IsAlive()) bomb->GetNode()->Destroy();
    Flush();
  }
}

TEST_F(RoachBombTest, AKillSurfaceTakesItWithoutABlastAndAWhammySetsItOff) {
  BspBuilder builder;
  // The kill flag is combined with the 1 that the ordinary floors here carry, so the flag is what
  // sets this floor apart.
  collision_test::AddFloor(builder, MonsterMain::kKillSurface | 1);
  SetWorld(collision_test::LoadTree(builder));
  RoachBombMain* bomb = Bomb(Vector3(0.0f, 0.3f, 0.0f), Vector3(0.0f, -1.0f, 0.0f));
  ASSERT_NE(bomb, nullptr);
  // A fall of 0.3 at one unit a second takes about 9 frames, so 30 leave plenty of room.
  for (int i = 0; i < 30 && bomb->IsAlive(); ++i) Frame(bomb);
  EXPECT_FALSE(bomb->IsAlive());
  // Still tossed and never hidden: the bomb was removed without passing through the exploding
  // state.
  EXPECT_EQ(bomb->state, RoachBombMain::kStateTossed);
  EXPECT_FALSE(bomb->GetCritter()->TestFlags(TorvaSceneNode::kFlagHidden));
  Flush();

  RoachBombMain* paused = Bomb(Vector3(0.0f, 3.0f, 0.0f), Vector3());
  ASSERT_NE(paused, nullptr);
  // A message that must leave the bomb as it is, so that the blast below is owed to the pause
  // message alone.
  paused->HandleMessage(nullptr, 4, 0);
  EXPECT_EQ(paused->state, RoachBombMain::kStateTossed);
  paused->HandleMessage(nullptr, CritterMain::kMessagePause, 0);
  EXPECT_EQ(paused->state, RoachBombMain::kStateExploding);
}

TEST_F(RoachBombTest, ItGrowsBouncesOffWallsLandsAndExplodesAfterTheCountdown) {
  BspBuilder builder;
  collision_test::AddFloor(builder, 1);
  collide_test::AddWall(builder, 0.3f, -10.0f, 10.0f, 1);
  SetWorld(collision_test::LoadTree(builder));
  // The hero is moved out of reach, because touching him would set the bomb off before it lands.
  PlaceHero(Vector3(-4.0f, 0.0f, -4.0f));
  RoachBombMain* bomb = Bomb(Vector3(0.0f, 1.0f, 0.0f), Vector3(1.0f, 1.0f, 0.0f));
  ASSERT_NE(bomb, nullptr);
  Critter* critter = bomb->GetCritter();
  Frame(bomb);
  // The scale grows by 2 a second, so it is about 0.067 after one frame and full after half a
  // second, or 15 frames.
  EXPECT_NEAR(critter->GetScale()->x, 2.0f * kStep, 1e-6f);
  bool bounced = false;
  int frames = 1;
  while (bomb->state == RoachBombMain::kStateTossed && frames < 120) {
    Frame(bomb);
    ++frames;
    // Remembered once seen, because the speed may have changed again by the time the loop ends.
    bounced = bounced || critter->velocity.x < 0.0f;
  }
  EXPECT_TRUE(bounced);
  ASSERT_EQ(bomb->state, RoachBombMain::kStateTicking);
  EXPECT_FALSE(bomb->airborne);
  // Compared exactly, because the growth must stop at full size and not a fraction past it.
  EXPECT_EQ(critter->GetScale()->x, 1.0f);
  EXPECT_LT(critter->GetWorldPosition().x, 0.3f);
  int ticking = 0;
  while (bomb->state == RoachBombMain::kStateTicking && ticking < 120) {
    Frame(bomb);
    ++ticking;
  }
  // A bomb that has landed ticks for the full 2 seconds, so the time it spent in the air is not
  // taken off the countdown.
  EXPECT_NEAR(ticking, 2 * 30, 1);
  EXPECT_EQ(bomb->state, RoachBombMain::kStateExploding);
}

TEST_F(RoachBombTest, TheFirstTickEndsTheTossAndTheCountdownRunsInTheAir) {
  // With the floor this low the bomb cannot land during the test, so only the end of its animation
  // can start the ticking.
  SetWorld(collide_test::MakeFloor(-50.0f, 20.0f, 1));  // far below
  RoachBombMain* bomb = Bomb(Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 5.0f, 0.0f));
  ASSERT_NE(bomb, nullptr);
  for (int i = 0; i < 15; ++i) Frame(bomb);  // the growth: 0.5 s
  const Vector3 before = bomb->GetCritter()->GetWorldPosition();
  // Called by hand to stand for the end of the first clip. It changes the state but leaves the
  // bomb airborne, so it must go on moving while it ticks.
  bomb->OnAnimationFinished();
  EXPECT_EQ(bomb->state, RoachBombMain::kStateTicking);
  EXPECT_TRUE(bomb->airborne);
  Frame(bomb);
  EXPECT_NE(bomb->GetCritter()->GetWorldPosition(), before);  // still falling
  // Starts at 1 because one ticking frame has already run above.
  int frames = 1;
  while (bomb->state == RoachBombMain::kStateTicking && frames < 120) {
    Frame(bomb);
    ++frames;
  }
  // The countdown goes on from the growth's 0.5 s.
  EXPECT_NEAR(frames, 45, 1);
  EXPECT_EQ(bomb->state, RoachBombMain::kStateExploding);
  // A clip that ends after the blast has begun must not send the bomb back to ticking.
  bomb->OnAnimationFinished();
  EXPECT_EQ(bomb->state, RoachBombMain::kStateExploding);
}

}  // namespace
