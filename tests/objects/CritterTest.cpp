/*
 * Checks the parts of a critter other than its movement: starting values, contact filters, loading
 * and saving of properties, death and return home, drops, and the helper functions for beads,
 * child sounds and lobbed throws. Most tests make a critter through the shared fixture, whose
 * recording manager and hero note what the critter asks of them, and then compare those notes.
 * Filters are checked by tables in which the same few critters change their kind from case to
 * case. The helpers at the end are called directly, without a world.
 */
#include "objects/Critter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "CritterTestSupport.h"
#include "core/Globals.h"
#include "foundation/TextData.h"
#include "objects/BeadName.h"
#include "objects/CritterMain.h"
#include "scene/ScriptManager.h"

namespace {

using critter_test::CritterFixture;

constexpr float kPi = std::numbers::pi_v<float>;

// Parses property text into a block. A failed parse is reported here, so that it does not show up
// later as a missing key.
std::unique_ptr<TextData> Block(const std::string& text) {
  std::unique_ptr<TextData> block = TextData::CreateFromText(text, "block");
  EXPECT_TRUE(block->IsLoaded());
  return block;
}

void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CritterNode : public CritterFixture {};

// The slope limit is compared with the global setting and not with a number, so it follows when
// the tuning changes.
TEST_F(CritterNode, StartsAsTheGameExpects) {
  Critter* critter = MakeCritter("crab");
  EXPECT_EQ(critter->GetKind(), TorvaSceneNode::kKindModel);
  EXPECT_FLOAT_EQ(critter->slopeLimit, GetGlobals().systemWallThreshold);
  EXPECT_EQ(critter->slideVector, Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_TRUE(critter->effectFlag);
  EXPECT_TRUE(critter->whammyKnockbackAllowed);
  EXPECT_EQ(critter->kind, kCritterPlain);
  EXPECT_EQ(critter->health, 0);
  EXPECT_FALSE(critter->killDone);
  EXPECT_FALSE(critter->savedInZoneState);
}

// Deletes the node at once and expects exactly one removal, made while the name can still be read.
TEST_F(CritterNode, LeavesTheRegistryUnderItsNameWhenDeleted) {
  Critter* critter = MakeCritter("crab");
  critter->DeleteNow();
  EXPECT_EQ(manager.unregistered, std::vector<std::string>{"crab"});
}

// With a step of 0.2 the timer goes from 0.5 to 0.3, skips the second pass of the same frame, then
// reaches 0.1. The last step would take it to -0.1, so it has to stop at zero.
TEST_F(CritterNode, HitTimerCountsDownOnceAFrameToZero) {
  Critter* critter = MakeCritter("crab");
  critter->SetHitTimer(0.5f);
  clock.step = 0.2f;
  critter->Update(0);
  EXPECT_FLOAT_EQ(critter->hitTimer, 0.3f);
  critter->Update(1);
  EXPECT_FLOAT_EQ(critter->hitTimer, 0.3f) << "the pose pass after the scripts is not a new frame";
  critter->Update(0);
  critter->Update(0);
  EXPECT_EQ(critter->hitTimer, 0.0f);
}

// Who sweeps against the obstacle.
enum class Mover { kHero, kVehicle, kOther, kPlainNode };

// One row of the filter table. The mover's kind is used only where the mover is the extra critter,
// and the riding flag decides whether the hero's vehicle name matches.
struct ContactCase {
  const char* what;
  int32_t obstacleKind;
  Mover mover;
  int32_t moverKind;  // for kOther
  bool vertical;
  bool heroRides;  // the hero's vehicle name is the vehicle's
  bool accepts;
};

// The obstacle decides whether a sweep may touch it, from its own kind, the mover and the
// direction of the motion. In the table a vertical contact is accepted only for the hero, or for
// the vehicle he rides when the obstacle is a pickup.
TEST_F(CritterNode, ContactFilterFollowsTheKindsOfObstacleAndMover) {
  const ContactCase cases[] = {
      {"a plain object never blocks the hero", kCritterPlain, Mover::kHero, 0, false, false, false},
      {"a plain object never blocks a creature", kCritterPlain, Mover::kOther, kCritterCreature, false, false, false},
      {"debris is plain", kCritterDebris, Mover::kOther, kCritterCreature, false, false, false},
      {"a creature blocks a creature", kCritterCreature, Mover::kOther, kCritterCreature, false, false, true},
      {"nothing but the hero is stopped falling", kCritterCreature, Mover::kOther, kCritterCreature, true, false, false},
      {"the hero lands on a creature", kCritterCreature, Mover::kHero, 0, true, false, true},
      {"a prop blocks the hero", kCritterProp, Mover::kHero, 0, false, false, true},
      {"a prop lets a thrown carried object through", kCritterProp, Mover::kOther, kCritterCarried, false, false, false},
      {"a prop lets a heavy object through", kCritterProp, Mover::kOther, kCritterHeavy, false, false, false},
      {"a prop blocks a vehicle", kCritterProp, Mover::kVehicle, 0, false, true, true},
      {"a prop blocks a node that is no critter", kCritterProp, Mover::kPlainNode, 0, false, false, true},
      {"a vehicle blocks a plain mover", kCritterVehicle, Mover::kOther, kCritterPlain, false, false, true},
      {"a carried object never blocks the hero", kCritterCarried, Mover::kHero, 0, false, false, false},
      {"a carried object never blocks others", kCritterCarried, Mover::kOther, kCritterCreature, false, false, false},
      {"the hero collects a pickup", kCritterPickup, Mover::kHero, 0, false, false, true},
      {"the hero collects a pickup falling", kCritterPickup, Mover::kHero, 0, true, false, true},
      {"his vehicle collects a pickup", kCritterPickup, Mover::kVehicle, 0, false, true, true},
      {"his vehicle collects a pickup even vertically", kCritterPickup, Mover::kVehicle, 0, true, true, true},
      {"a vehicle he does not ride is a plain mover", kCritterPickup, Mover::kVehicle, 0, true, false, false},
      {"a creature passes a pickup", kCritterPickup, Mover::kOther, kCritterCreature, false, false, false},
  };
  MakeHero();
  Critter* obstacle = MakeCritter("obstacle");
  Critter* vehicle = MakeCritter("fanboat", kCritterVehicle);
  Critter* other = MakeCritter("other");
  // A bare scene node is the one mover here without a critter kind, so the filter must not treat
  // it as a critter.
  auto* plain = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  obstacle->AddChild(plain);
  for (const ContactCase& c : cases) {
    SCOPED_TRACE(c.what);
    obstacle->kind = c.obstacleKind;
    other->kind = c.moverKind;
    // Riding is known only by name, so the same vehicle critter serves for both the ridden and the
    // abandoned case.
    hero.vehicle = c.heroRides ? "fanboat" : "";
    TorvaSceneNode* mover = c.mover == Mover::kHero      ? manager.hero
                            : c.mover == Mover::kVehicle ? vehicle
                            : c.mover == Mover::kOther   ? other
                                                         : plain;
    // Straight down stands for falling and along x for walking; only the direction matters to the
    // cases.
    const Vector3 motion = c.vertical ? Vector3(0.0f, -0.5f, 0.0f) : Vector3(0.5f, 0.0f, 0.0f);
    EXPECT_EQ(obstacle->AcceptsContact(mover, motion), c.accepts);
  }
}

// The vehicle name matches, but with no hero present that alone must not let the vehicle collect
// anything.
TEST_F(CritterNode, WithoutAHeroNoVehicleCollectsPickups) {
  Critter* pickup = MakeCritter("bead", kCritterPickup);
  Critter* vehicle = MakeCritter("fanboat", kCritterVehicle);
  hero.vehicle = "fanboat";
  EXPECT_FALSE(pickup->AcceptsContact(vehicle, Vector3(0.0f, -1.0f, 0.0f)));
  EXPECT_FALSE(pickup->AcceptsContact(vehicle, Vector3(1.0f, 0.0f, 0.0f)));
}

// This is the mover's side of the question, while AcceptsContact is the obstacle's. Creatures and
// vehicles pass the hero here, but props and plain critters do not.
TEST_F(CritterNode, MoverPassesPickupsAndCreaturesPassTheHero) {
  struct Case {
    int32_t moverKind;
    bool againstHero;
    int32_t otherKind;
    bool collides;
  };
  const Case cases[] = {
      {kCritterCreature, true, 0, false}, {kCritterVehicle, true, 0, false},
      {kCritterProp, true, 0, true},      {kCritterPlain, true, 0, true},
      {kCritterCreature, false, kCritterPickup, false}, {kCritterCreature, false, kCritterCreature, true},
  };
  MakeHero();
  Critter* mover = MakeCritter("mover");
  Critter* other = MakeCritter("other");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.moverKind << (c.againstHero ? " vs hero" : " vs ") << c.otherKind);
    mover->kind = c.moverKind;
    other->kind = c.otherKind;
    EXPECT_EQ(mover->ShouldCollideWith(c.againstHero ? manager.hero : other, true), c.collides);
  }
}

// The angle is measured on the ground plane from the facing, negative towards +x and positive
// towards -x for an unturned critter. Seen from (1, 0, 1), the point (4, 0, 1) lies exactly to the
// +x side and gives -90 degrees.
TEST_F(CritterNode, AngleToPointIsSignedFromTheFacing) {
  struct Case {
    Vector3 point;
    float angle;
  };
  const Case cases[] = {
      {{1.0f, 0.0f, 6.0f}, 0.0f},          // ahead
      {{4.0f, 0.0f, 1.0f}, -kPi / 2.0f},   // the +x side
      {{-2.0f, 9.0f, 1.0f}, kPi / 2.0f},   // the -x side; height does not count
      {{1.0f, 0.0f, -3.0f}, kPi},          // behind
  };
  Critter* critter = MakeCritter("crab");
  critter->SetPosition(Vector3(1.0f, 0.0f, 1.0f));
  for (const Case& c : cases) {
    EXPECT_NEAR(critter->GetAngleToPoint(c.point), c.angle, 1e-3f);
  }
  // Turned to face +x, the point on the +x side is ahead.
  critter->SetRotationFromDirection(Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_NEAR(critter->GetAngleToPoint(Vector3(4.0f, 0.0f, 1.0f)), 0.0f, 1e-3f);
}

TEST_F(CritterNode, LoadPropertiesTakesHomeFromTheLocationOrTheOrigin) {
  Critter* located = MakeCritter("located");
  located->LoadProperties(*Block("Location = 1 2 3;"));
  EXPECT_EQ(*located->GetPosition(), Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(located->homePosition, Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(located->homeRotation, Quaternion());

  Critter* bare = MakeCritter("bare");
  // Every home value is set to something else first, so the test can tell values that loading
  // resets from values that it leaves alone.
  bare->SetPosition(Vector3(5.0f, 5.0f, 5.0f));
  bare->homePosition = Vector3(7.0f, 7.0f, 7.0f);
  bare->homeRotation = Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
  bare->LoadProperties(*Block("NonRandomIdle = 1;"));
  EXPECT_EQ(*bare->GetPosition(), Vector3(5.0f, 5.0f, 5.0f)) << "no Location leaves the node where it is";
  // Without a Location the home becomes the origin. It is taken neither from where the node
  // stands, (5, 5, 5), nor from the earlier home.
  EXPECT_EQ(bare->homePosition, Vector3());
  EXPECT_EQ(bare->homeRotation, Quaternion());
  EXPECT_TRUE(bare->nonRandomIdle);
  EXPECT_FALSE(bare->IsMovingPlatform());
}

// Home keys given in the text win over Location and Rotation. The second critter gives only a
// Rotation, and that becomes its home rotation.
TEST_F(CritterNode, LoadPropertiesReadsEveryKey) {
  Critter* critter = MakeCritter("lift");
  critter->LoadProperties(*Block(
      "Location = 1 2 3; Rotation = 0 0.6 0 0.8; homePosition = 4 5 6; homeRotation = 0 1 0 0;"
      " MovingPlatform = 1;"));
  EXPECT_EQ(*critter->GetPosition(), Vector3(1.0f, 2.0f, 3.0f));
  // The four numbers are read as x, y, z and w; 0.6 and 0.8 make a unit quaternion, since 0.36 +
  // 0.64 = 1.
  EXPECT_EQ(*critter->GetRotation(), Quaternion(0.0f, 0.6f, 0.0f, 0.8f));
  EXPECT_EQ(critter->homePosition, Vector3(4.0f, 5.0f, 6.0f));
  EXPECT_EQ(critter->homeRotation, Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
  EXPECT_TRUE(critter->IsMovingPlatform());
  // A moving platform takes its home position as its reference point.
  EXPECT_EQ(critter->GetPlatformReference(), Vector3(4.0f, 5.0f, 6.0f));

  Critter* turned = MakeCritter("turned");
  turned->LoadProperties(*Block("Rotation = 0 0.6 0 0.8;"));
  EXPECT_EQ(turned->homeRotation, Quaternion(0.0f, 0.6f, 0.0f, 0.8f));
}

// A base script with a saved variable, and a state script pushed over it.
class SavingMain : public CritterMain {
 public:
  // The last argument is the starting value: the test below finds 1 saved for a script whose
  // variable nobody set, although the member itself begins at 0.
  explicit SavingMain(TorvaSceneNode* node) : CritterMain(node) { RegisterIntVariable("locked", &locked, 1); }
  int32_t locked = 0;
};

// The whole text is compared first, so the order of the keys, the tabs and the number format are
// all part of what is checked. With scripts attached, the bottom script's lines follow directly
// after the critter's own.
TEST_F(CritterNode, SavePropertiesWritesItsLinesThenTheBottomScripts) {
  Critter* critter = MakeCritter("crate01");
  critter->SetDataNames("crate01", "crate01");
  critter->SetPosition(Vector3(1.0f, 0.0f, 2.5f));
  critter->homePosition = Vector3(1.0f, 0.0f, 2.5f);
  critter->nonRandomIdle = true;
  EXPECT_EQ(critter->SaveProperties(),
            "\t\tinstancename = crate01;\n"
            "\t\tZone = 0;\n"
            "\t\tLocation = 1.000000 0.000000 2.500000;\n"
            "\t\tRotation = 0.000000 0.000000 0.000000 1.000000;\n"
            "\t\thomePosition = 1.000000 0.000000 2.500000;\n"
            "\t\thomeRotation = 0.000000 0.000000 0.000000 1.000000;\n"
            "\t\tMovingPlatform = 0;\n"
            "\t\tNonRandomIdle = 1;\n");

  auto* base = new SavingMain(critter);
  critter->AttachScript(base);
  base->loadedLeash = 8.0f;
  auto* state = new SavingMain(critter);
  // A value that differs from the base script's makes it visible which of the two was written.
  state->locked = 7;
  critter->AttachScript(state);
  const std::string saved = critter->SaveProperties();
  // The search covers several lines in one piece, so it also proves that nothing comes between the
  // critter's last line and the script's first.
  EXPECT_NE(saved.find("\t\tNonRandomIdle = 1;\n\t\tLeash = 8;\n\t\tlocked = 1;\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("locked = 7"), std::string::npos) << "a pushed state script is not saved";
  EXPECT_EQ(base->GetClassName(), "");
}

// The hero hears of a death only if the victim is a creature and the caller asked for it. The dead
// node is destroyed, because keepAfterDeath is not set.
TEST_F(CritterNode, KillTellsTheHeroOnlyOfACreatureAndOnlyWhenAsked) {
  struct Case {
    int32_t kind;
    bool notify;
    bool told;
  };
  const Case cases[] = {
      {kCritterCreature, false, false},
      {kCritterCreature, true, true},
      {kCritterProp, true, false},
  };
  Critter* heroNode = MakeHero();
  // The message needs a script on the hero's node to go to; the next test shows that without one
  // nothing is sent.
  heroNode->AttachScript(new CritterMain(heroNode));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << (c.notify ? " notify" : " quiet"));
    hero.messages.clear();
    Critter* victim = MakeCritter("victim", c.kind);
    victim->Kill(c.notify);
    EXPECT_TRUE(victim->killDone);
    EXPECT_FALSE(victim->IsAlive()) << "without keepAfterDeath the node is destroyed";
    EXPECT_EQ(hero.messages, c.told ? std::vector<std::string>{"11 0"} : std::vector<std::string>{});
  }
}

TEST_F(CritterNode, KillWithoutAHeroScriptTellsNobody) {
  MakeHero();
  MakeCritter("gator", kCritterCreature)->Kill(true);
  EXPECT_TRUE(hero.messages.empty());
}

// A kept critter is not destroyed but put away: hidden, back at home, at rest, and with only its
// bottom script left. That script is stopped as well, so it neither updates nor acts on messages
// or timers while hidden.
TEST_F(CritterNode, KillKeptAfterDeathHidesItAtHomeWithItsBottomScriptIdle) {
  Critter* critter = MakeCritter("gator", kCritterCreature);
  critter->keepAfterDeath = true;
  critter->homePosition = Vector3(1.0f, 2.0f, 3.0f);
  critter->homeRotation = Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
  critter->SetPosition(Vector3(9.0f, 9.0f, 9.0f));
  critter->velocity = Vector3(1.0f, 2.0f, 3.0f);
  auto* base = new CritterMain(critter);
  critter->AttachScript(base);
  base->EnableUpdate();
  // Taken before the timed message is posted, so the comparison after the kill shows whether that
  // timer was removed again.
  const size_t timersBefore = ScriptManager::Instance().GetActiveTimerCount();
  base->PostTimedMessage(5, 1.0f, true);
  base->PostMessage(ScriptMessage::kAnimationFinished);
  // A second script is pushed so that the kill has one to take off the stack.
  critter->AttachScript(new CritterMain(critter));

  critter->Kill(false);
  EXPECT_TRUE(critter->killDone);
  EXPECT_TRUE(critter->IsAlive());
  EXPECT_TRUE(critter->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_EQ(critter->GetScriptStack().size(), 1u);
  EXPECT_EQ(critter->GetScript(), base);
  EXPECT_EQ(base->GetUpdateCount(), 0);
  EXPECT_FALSE(base->HasMessages());
  // A new timer may still be waiting to become active, so both counts are added up to find it in
  // either place.
  EXPECT_EQ(ScriptManager::Instance().GetActiveTimerCount() + ScriptManager::Instance().GetPostedTimerCount(),
            timersBefore);
  EXPECT_EQ(critter->GetWorldPosition(), Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(*critter->GetRotation(), Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
  EXPECT_EQ(critter->velocity, Vector3());

  EXPECT_EQ(critter->ResetToHome(), 0);
  EXPECT_FALSE(critter->TestFlags(TorvaSceneNode::kFlagHidden)) << "back home it shows again";
}

TEST_F(CritterNode, DropsAppearAtHalfHeightWithGeneratedNames) {
  Critter* critter = MakeCritter("gator", kCritterCreature);
  critter->SetPosition(Vector3(1.0f, 2.0f, 3.0f));
  critter->SetRotationFromDirection(Vector3(1.0f, 0.0f, 0.0f));
  critter->SetHeight(2.0f);
  // The spawn point comes from this offset: half of the height of 2 added to y = 2 gives 3.
  critter->centreOffset = Vector3(0.0f, critter->GetHeight() * 0.5f, 0.0f);
  // The first argument is how many and the second the kind of bead, so kind 1 asks three times for
  // "bead2".
  critter->SpawnDrops(3, 1);
  ASSERT_EQ(manager.spawns.size(), 3u);
  for (const critter_test::SpawnRequest& spawn : manager.spawns) {
    EXPECT_EQ(spawn.name, "");
    EXPECT_EQ(spawn.type, "bead2");
    EXPECT_EQ(spawn.typeName, "") << "drops have an empty type name";
    EXPECT_EQ(spawn.position, Vector3(1.0f, 3.0f, 3.0f));
    EXPECT_EQ(spawn.rotation, *critter->GetRotation());
    EXPECT_EQ(spawn.zone, 0);
  }
  manager.spawns.clear();
  // Asking for none must not reach the manager at all.
  critter->SpawnDrops(0, 0);
  EXPECT_TRUE(manager.spawns.empty());
  EXPECT_EQ(critter->SpawnDustMote(), nullptr);
  ASSERT_EQ(manager.spawns.size(), 1u);
  EXPECT_EQ(manager.spawns[0].type, "DustMote");
  EXPECT_FALSE(manager.spawns[0].hasModel);
  EXPECT_EQ(manager.spawns[0].position, Vector3(1.0f, 3.0f, 3.0f));
}

// A kind outside 0 to 2 falls back to the name of kind 0.
TEST(BeadName, NamesEachKind) {
  EXPECT_EQ(GetBeadName(0), "bead");
  EXPECT_EQ(GetBeadName(1), "bead2");
  EXPECT_EQ(GetBeadName(2), "bead3");
  EXPECT_EQ(GetBeadName(3), "bead");
  EXPECT_EQ(GetBeadName(-1), "bead");
}

// The values come from global tuning, and an unknown kind is worth 0 although it still gets a
// name. The three numbers differ from one another, so two kinds mixed up would be noticed.
TEST(BeadName, ValuesFollowTheTuningOfEachKind) {
  Globals& globals = GetGlobals();
  // The globals are shared by all tests in the program, so they are kept here and put back at the
  // end.
  const int32_t saved[3] = {globals.miscBeadSmallValue, globals.miscBeadMedValue, globals.miscBeadLargeValue};
  globals.miscBeadSmallValue = 2;
  globals.miscBeadMedValue = 7;
  globals.miscBeadLargeValue = 19;
  const struct {
    int32_t kind;
    int32_t value;
  } cases[] = {{0, 2}, {1, 7}, {2, 19}, {3, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetBeadValue(c.kind), c.value) << "kind " << c.kind;
  globals.miscBeadSmallValue = saved[0];
  globals.miscBeadMedValue = saved[1];
  globals.miscBeadLargeValue = saved[2];
}

// Only the critter's own sound children go. The sound below the light stays, because the search
// does not go down into the children.
TEST_F(CritterNode, RemoveChildSoundNodesDestroysOnlyDirectSoundChildren) {
  Critter* critter = MakeCritter("bell");
  auto* sound = new TorvaSceneNode(TorvaSceneNode::kKindSound);
  auto* light = new TorvaSceneNode(TorvaSceneNode::kKindLight);
  auto* nested = new TorvaSceneNode(TorvaSceneNode::kKindSound);
  critter->AddChild(sound);
  critter->AddChild(light);
  light->AddChild(nested);
  RemoveChildSoundNodes(critter);
  EXPECT_FALSE(sound->IsAlive());
  EXPECT_TRUE(light->IsAlive());
  EXPECT_TRUE(nested->IsAlive());
}

// Where a throw at velocity v from the origin is when it has covered the horizontal distance.
float HeightAtTarget(const Vector3& v, float distance, float g) {
  // The horizontal speed is constant, so distance divided by it gives the flight time. This would
  // divide by zero for a throw straight up, which the test using it does not make.
  const float t = distance / std::sqrt(v.x * v.x + v.z * v.z);
  return v.y * t - 0.5f * g * t * t;
}

// The target is 5 away on the ground, as 4 and 3 make 5, and 1 higher. Each blend gives a
// different arc, but all of them must pass through that point and keep the direction of 4 to 3.
TEST(LobVelocity, LandsOnTheTarget) {
  const Vector3 target(4.0f, 1.0f, 3.0f);
  for (float blend : {0.25f, 0.5f, 0.75f}) {
    SCOPED_TRACE(blend);
    const Vector3 v = ComputeLobVelocity(Vector3(), target, 10.0f, blend);
    EXPECT_NEAR(v.x / v.z, 4.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(HeightAtTarget(v, 5.0f, 10.0f), 1.0f, 1e-2f);
  }
}

// With almost no ground distance to cover, the throw becomes a vertical one whose top is at the
// target: the speed is sqrt(2 x 10 x 2), about 6.32. The tiny offsets check that dividing by a
// nearly zero distance does not let the result grow without bound.
TEST(LobVelocity, StraightUpReachesTheTargetsHeight) {
  struct Case {
    Vector3 to;
    float blend;
  };
  const Case cases[] = {
      {{0.0f, 2.0f, 0.0f}, 0.5f},   // no horizontal distance
      {{0.0f, 2.0f, 0.0f}, 0.0f},
      {{1e-5f, 2.0f, 0.0f}, 0.5f},  // nearly
      {{0.0f, 2.0f, 1e-4f}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to.x << " " << c.to.z << " blend " << c.blend);
    const Vector3 v = ComputeLobVelocity(Vector3(), c.to, 10.0f, c.blend);
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_NEAR(v.y, std::sqrt(2.0f * 10.0f * 2.0f), 1e-3f);
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
    EXPECT_NEAR(v.z, 0.0f, 1e-3f);
  }
  // Level with it or below it: dropped, not thrown.
  for (float dy : {0.0f, -3.0f}) {
    const Vector3 v = ComputeLobVelocity(Vector3(1.0f, 1.0f, 1.0f), Vector3(1.0f, 1.0f + dy, 1.0f), 10.0f, 0.5f);
    EXPECT_EQ(v, Vector3()) << dy;
  }
}

// These two blends are the ends of the range, where no arc reaches the target. The function then
// returns target minus start, here (4, 1, 3), instead of a speed that solves the throw.
TEST(LobVelocity, OutOfReachGivesTheDifference) {
  // Thrown straight up, or aimed along the line, nothing lands on a target off to the side.
  for (float blend : {1.0f, 0.0f}) {
    const Vector3 v = ComputeLobVelocity(Vector3(1.0f, 0.0f, 0.0f), Vector3(5.0f, 1.0f, 3.0f), 10.0f, blend);
    ExpectVector(v, Vector3(4.0f, 1.0f, 3.0f));
  }
}

}  // namespace
