// The hero's carry states: a heavy object on his back, and an object a level hands him.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TaddoGameOptions.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "objects/HeavyObject.h"
#include "objects/HeavyObjectMain.h"
#include "player/HeroTestSupport.h"
#include "player/TaddoCarryHeavy.h"
#include "player/TaddoCarryLight.h"
#include "player/TaddoHero.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "tools/bspbuild/BspBuilder.h"
#include "world/CollisionTestHelpers.h"

namespace {

// The hero on a floor, driven by the keyboard, and his hero service installed so that a
// heavy object's pick-up pushes his carry state by name as in the game.
class TaddoCarryStates : public hero_test::HeroMainFixture {
 protected:
  void SetUp() override {
    HeroMainFixture::SetUp();
    manager.SetHero(hero);
    CoreServices::SetHero(&GetTaddoHeroService());
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);
    input->SetActiveDevice(input->devices[InputDevice::kKeyboardMouseIndex].get());
    BspBuilder builder;
    collision_test::AddQuad(builder, {-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}, 1);
    SetWorld(collision_test::LoadTree(builder));
    hero->ComputeJumpVelocities();
    hero->onGround = true;
    hero->health = 12;
    runSpeed = hero->runSpeed;
    ASSERT_GT(runSpeed, 0.0f);
  }
  void TearDown() override {
    Hold(GetGameOptions().keyForward, false);
    input->SetActiveDevice(nullptr);
    HeroMainFixture::TearDown();
  }

  void Hold(int32_t key, bool held) { input->keyHeld[static_cast<size_t>(key)] = held; }

  // A sack lying just ahead of him, on the ground.
  HeavyObject* Sack() {
    auto* sack = new HeavyObject();
    sack->SetName("sack");
    sack->SetRadius(0.05f);
    sack->SetHeight(0.1f);
    sack->SetPosition(Vector3(0.0f, 0.0f, 0.06f));
    root->AddChild(sack);
    manager.RegisterCritter("sack", sack);
    sack->AttachScript(new HeavyObjectMain(sack));
    sack->onGround = true;
    return sack;
  }

  // Picks the sack up through his main script; his heavy carry state, now on top.
  TaddoCarryHeavy* Lift(HeavyObject* sack) {
    main->PickUp(sack);
    return dynamic_cast<TaddoCarryHeavy*>(hero->GetScript());
  }

  std::string TopClass() const { return hero->GetScript() != nullptr ? hero->GetScript()->GetClassName() : ""; }

  // The grunts played so far: the one-shot sound nodes under him.
  size_t Grunts() const {
    size_t count = 0;
    for (const TorvaSceneNode* child : hero->GetChildren()) count += child->GetName().starts_with("TADUCARR") ? 1 : 0;
    return count;
  }

  InputManager* input = nullptr;
  float runSpeed = 0.0f;
};

TEST_F(TaddoCarryStates, LiftingMidFallKeepsTheFallAndMidRiseStopsTheRise) {
  struct Case {
    float verticalSpeed;
    float after;
  };
  for (const Case& c : {Case{-2.0f, -2.0f}, Case{2.0f, 0.0f}}) {
    SCOPED_TRACE(c.verticalSpeed);
    hero->velocity = Vector3(0.5f, c.verticalSpeed, 0.5f);
    hero->currentSpeed = 0.5f;
    HeavyObject* sack = Sack();
    TaddoCarryHeavy* carry = Lift(sack);
    ASSERT_NE(carry, nullptr);
    EXPECT_EQ(hero->carriedObject, sack);
    EXPECT_EQ(carry->carriedName, "sack");
    EXPECT_FLOAT_EQ(hero->velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(hero->velocity.y, c.after);
    EXPECT_FLOAT_EQ(hero->velocity.z, 0.0f);
    EXPECT_FLOAT_EQ(hero->currentSpeed, 0.0f);
    EXPECT_FLOAT_EQ(hero->runSpeed, 0.5f * runSpeed);
    carry->PutDownCarried(false);
    carry->OnAnimationFinished();
    Flush();
    ASSERT_EQ(TopClass(), "taddomain");
    sack->Destroy();
    Flush();
  }
}

TEST_F(TaddoCarryStates, HeGruntsOnlyWhileHeMovesEveryOneToTwoSeconds) {
  TaddoCarryHeavy* carry = Lift(Sack());
  ASSERT_NE(carry, nullptr);
  const float step = clock.step;
  for (int frame = 0; frame < 90; ++frame) carry->Update();
  EXPECT_EQ(Grunts(), 0u);
  EXPECT_FLOAT_EQ(hero->currentSpeed, 0.0f);

  Hold(GetGameOptions().keyForward, true);
  std::vector<int> gruntFrames;
  for (int frame = 0; frame < 300; ++frame) {
    const size_t before = Grunts();
    carry->Update();
    ASSERT_GT(hero->currentSpeed, 0.0f);
    ASSERT_LE(hero->currentSpeed, 0.5f * runSpeed + 1e-6f);
    if (Grunts() > before) gruntFrames.push_back(frame);
  }
  ASSERT_GE(gruntFrames.size(), 5u);
  // At once, then after 1 to 2 s each time (to the frame).
  EXPECT_EQ(gruntFrames.front(), 0);
  for (size_t i = 1; i < gruntFrames.size(); ++i) {
    const float interval = static_cast<float>(gruntFrames[i] - gruntFrames[i - 1]) * step;
    EXPECT_GE(interval, 1.0f);
    EXPECT_LT(interval, 2.0f + step);
  }

  // Standing again, he is quiet.
  Hold(GetGameOptions().keyForward, false);
  for (int frame = 0; frame < 30; ++frame) carry->Update();
  const size_t quiet = Grunts();
  for (int frame = 0; frame < 120; ++frame) carry->Update();
  EXPECT_EQ(Grunts(), quiet);
}

TEST_F(TaddoCarryStates, NoStateButDeathCanBePushedOverTheHeavyCarry) {
  TaddoCarryHeavy* carry = Lift(Sack());
  ASSERT_NE(carry, nullptr);
  EXPECT_TRUE(carry->AcceptScript(""));
  EXPECT_TRUE(carry->AcceptScript("noscript"));
  EXPECT_EQ(hero->PushStateScript("TaddoCelebrate"), nullptr);
  EXPECT_EQ(hero->GetScript(), carry);
  // A dying hero: anything goes over it.
  hero->health = 0;
  EXPECT_NE(hero->PushStateScript("TaddoCelebrate"), nullptr);
  EXPECT_EQ(TopClass(), "taddocelebrate");
}

TEST_F(TaddoCarryStates, TheHeavyCarryEndsOnceTheObjectIsGoneAndGivesBackHisRunSpeed) {
  enum How { kDestroyed, kTakenByALevel, kPutDown };
  for (How how : {kDestroyed, kTakenByALevel, kPutDown}) {
    SCOPED_TRACE(how);
    HeavyObject* sack = Sack();
    TaddoCarryHeavy* carry = Lift(sack);
    ASSERT_NE(carry, nullptr);
    carry->Update();
    ASSERT_EQ(hero->GetScript(), carry);
    if (how == kDestroyed) {
      sack->Destroy();
    } else if (how == kTakenByALevel) {
      hero->DropCarriedObject(false);
    } else {
      carry->PutDownCarried(false);
      EXPECT_EQ(carry->state, TaddoMain::kPutDown);
      EXPECT_EQ(sack->GetParent(), root);
      EXPECT_EQ(hero->GetScript(), carry);
    }
    // The next frame (a put-down without its clip has nothing else to end it).
    carry->Update();
    EXPECT_EQ(TopClass(), "taddomain");
    EXPECT_FLOAT_EQ(hero->runSpeed, runSpeed);
    Flush();
    if (how != kDestroyed) sack->Destroy();
    Flush();
  }
}

TEST_F(TaddoCarryStates, AHandedObjectIsLiftedAndItsCarryEndsWhenItLeavesHim) {
  for (bool destroyed : {true, false}) {
    SCOPED_TRACE(destroyed);
    auto* doll = new CarriedObject();
    doll->SetName("doll");
    root->AddChild(doll);
    manager.RegisterCritter("doll", doll);
    hero->PickUpObject(doll);
    auto* carry = dynamic_cast<TaddoCarryLight*>(hero->PushStateScript("TaddoCarryLight"));
    ASSERT_NE(carry, nullptr);
    EXPECT_EQ(carry->state, TaddoMain::kPickUp);
    EXPECT_EQ(carry->carriedName, "doll");
    carry->Update();
    ASSERT_EQ(hero->GetScript(), carry);
    if (destroyed) {
      doll->Destroy();
      carry->Update();
    } else {
      // Let go during the lift: the lift's end finds it gone.
      hero->DropCarriedObject(false);
      carry->Update();
      EXPECT_EQ(hero->GetScript(), carry);
      carry->OnAnimationFinished();
    }
    EXPECT_EQ(TopClass(), "taddomain");
    Flush();
    if (!destroyed) doll->Destroy();
    Flush();
  }
}

TEST_F(TaddoCarryStates, UnderACarryStateOnlyTheCarryReadsHisMovementInput) {
  Hold(GetGameOptions().keyForward, true);
  for (bool heavy : {true, false}) {
    SCOPED_TRACE(heavy ? "heavy" : "handed");
    CarriedObject* object = nullptr;
    TorvaScript* carry = nullptr;
    if (heavy) {
      object = Sack();
      carry = Lift(static_cast<HeavyObject*>(object));
    } else {
      object = new CarriedObject();
      object->SetName("doll");
      root->AddChild(object);
      manager.RegisterCritter("doll", object);
      hero->PickUpObject(object);
      carry = hero->PushStateScript("TaddoCarryLight");
    }
    ASSERT_NE(carry, nullptr);
    // A frame of the carry alone: the speed one frame of his input gives.
    hero->currentSpeed = 0.0f;
    carry->Update();
    const float once = hero->currentSpeed;
    ASSERT_GT(once, 0.0f);
    // His main script below, updated as well, reads nothing: the frame still gives that.
    hero->currentSpeed = 0.0f;
    main->Update();
    EXPECT_FLOAT_EQ(hero->currentSpeed, 0.0f);
    carry->Update();
    EXPECT_FLOAT_EQ(hero->currentSpeed, once);

    hero->DropCarriedObject(false);
    carry->Update();
    EXPECT_EQ(TopClass(), "taddomain");
    Flush();
    object->Destroy();
    Flush();
  }
}

}  // namespace
