/*
 * Follows heavy carried objects from creation through falling, pick-up, put-down and landing,
 * using the objects, carrier and floor of the shared carried-object world. Messages to the
 * object's script drive the carrying and Frame(script) drives the fall. The results are read from
 * the script's state, the node's collision and the hero's script stack.
 */
#include <gtest/gtest.h>

#include <string>

#include "CarriedObjectTestSupport.h"
#include "objects/CarriedObject.h"
#include "objects/HeavyObject.h"
#include "objects/HeavyObjectMain.h"
#include "world/CollideTestSupport.h"

namespace {

class HeavyObjectTest : public carried_test::CarriedWorld {};

TEST_F(HeavyObjectTest, TheScriptMarksItsNodeHeavy) {
  // Level props give a plain carried node the heavy behaviour through the script alone.
  HeavyObjectMain* script = AddObject<HeavyObjectMain>("bowlingball", Vector3());
  CarriedObject* node = script->GetCarriedObject();
  EXPECT_EQ(node->kind, kCritterHeavy);
  EXPECT_TRUE(node->heavy);
  EXPECT_TRUE(script->collidableAtRest);
  EXPECT_FALSE(node->IsCollisionEnabled()) << "not before it lands";
}

// Picked up while still falling (not yet collidable) and put down in the air, it
// becomes collidable on the landing frame all the same.
TEST_F(HeavyObjectTest, AHeavyObjectIsCollidableOnlyFromItsLandingFrame) {
  SetWorld(collide_test::MakeFloor(0.0f, 5.0f, 1));
  Critter* hero = AddCarrier(Vector3(0.0f, 1.0f, 0.0f));
  for (const bool carriedFirst : {false, true}) {
    SCOPED_TRACE(carriedFirst ? "put down in the air" : "dropped in the air");
    HeavyObjectMain* script = AddObject<HeavyObjectMain>(carriedFirst ? "weight" : "ball", Vector3(3.0f, 1.0f, 0.0f));
    CarriedObject* node = script->GetCarriedObject();
    if (carriedFirst) {
      PickUp(script, hero);
      // The pick-up came before the landing, while collision was still off, and that leaves the
      // at-rest flag false. The landing has to turn collision on regardless.
      EXPECT_FALSE(script->collidableAtRest);
      script->HandleMessage(hero->GetScript(), CarriedObjectMain::kMessagePutDown, 0);
    }
    int frames = 0;
    // Frame() runs before onGround is read, so the body sees airborne frames only. The cap of 60
    // ends the loop for an object that misses the floor, and the assertion below then fails.
    while (frames < 60 && Frame(script) && !node->onGround) {
      EXPECT_FALSE(node->IsCollisionEnabled()) << "frame " << frames;
      ++frames;
    }
    ASSERT_TRUE(node->onGround);
    EXPECT_GT(frames, 3) << "it fell for a while";
    EXPECT_TRUE(node->IsCollisionEnabled());
  }
}

TEST_F(HeavyObjectTest, WhenTheHeroRefusesTheCarryStateHisStateStays) {
  struct Case {
    bool accepts;
    size_t stack;
  };
  Critter* hero = AddCarrier();
  int n = 0;
  for (const Case& c : {Case{false, 1}, Case{true, 2}}) {
    SCOPED_TRACE(c.accepts ? "accepts" : "refuses");
    // Drops a carry state left by the earlier case, so the stack starts at one script: a refusal
    // keeps it at 1 and an acceptance makes it 2.
    hero->PopScriptsToBase();
    heroScript->accepts = c.accepts;
    heroScript->asked.clear();
    HeavyObjectMain* script = AddObject<HeavyObjectMain>("ball" + std::to_string(n++), Vector3());
    PickUp(script, hero);
    ASSERT_FALSE(heroScript->asked.empty());
    EXPECT_EQ(heroScript->asked.front(), "taddocarryheavy");
    EXPECT_EQ(hero->GetScriptStack().size(), c.stack);
    EXPECT_EQ(hero->GetScript() == heroScript, !c.accepts);
    EXPECT_EQ(script->state, CarriedObjectMain::kStateCarried) << "carried either way";
  }
}

TEST_F(HeavyObjectTest, WithoutAHeroThePickUpStillCarries) {
  HeavyObjectMain* script = AddObject<HeavyObjectMain>("ball", Vector3());
  // A null sender means there is no one to ask for a carry state, yet the object still changes its
  // own state and its carrier stays null.
  script->HandleMessage(nullptr, CarriedObjectMain::kMessagePickedUp, 0);
  EXPECT_EQ(script->state, CarriedObjectMain::kStateCarried);
  EXPECT_EQ(script->carrier, nullptr);
}

}  // namespace
