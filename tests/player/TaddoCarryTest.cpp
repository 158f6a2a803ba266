// The messages that hand the hero an object and take it from him, and what letting go
// of it does.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/TaddoGameOptions.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "player/TaddoHero.h"
#include "player/HeroTestSupport.h"
#include "player/TaddoMain.h"
#include "render/GatorNodeTestSupport.h"
#include "render/ModelClockTestSupport.h"
#include "world/AnimationInstance.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "tools/bspbuild/BspBuilder.h"
#include "world/CollisionTestHelpers.h"

namespace {

// The messages an object's script gets, as "<number>".
class ObjectScript final : public TorvaScript {
 public:
  // The log is held by reference, so the vector must outlive the script. The scripts made by one
  // fixture append to the same list, and the order of its entries is the order in which messages
  // arrived, whichever prop got them.
  ObjectScript(TorvaSceneNode* node, std::vector<std::string>& log) : TorvaScript(node), log_(log) {}
  // Sender and argument are dropped, so a check on the log can tell which message came and how
  // often, but not what it carried.
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override { log_.push_back(std::to_string(number)); }

 private:
  std::vector<std::string>& log_;
};

// Props made here carry the logging script instead of a real object script, so a test can drive
// the hero's main script or the hero directly and then read from the log what the object was told.
class TaddoCarry : public hero_test::HeroMainFixture {
 protected:
  void SetUp() override {
    HeroMainFixture::SetUp();
    manager.SetHero(hero);
  }

  // A prop under the root at the point, at home there.
  CarriedObject* Prop(const std::string& name, const Vector3& at) {
    auto* object = new CarriedObject();
    object->SetName(name);
    object->kind = kCritterProp;
    object->SetRadius(0.05f);
    object->SetHeight(0.1f);
    object->SetPosition(at);
    // Home is the place a drop with reset returns the object to. It is set apart from the
    // position, which changes once he carries the prop.
    object->homePosition = at;
    object->AttachScript(new ObjectScript(object, log));
    root->AddChild(object);
    manager.RegisterCritter(name, object);
    return object;
  }
  // A carried prop lying on the ground at the point, 0.1 high with radius 0.05.
  CarriedObject* RestingProp(const std::string& name, const Vector3& at) {
    // Prop gives a kind he does not lift, so the kind is replaced here. The ground flag is set by
    // hand because no physics frame runs to let the prop settle.
    CarriedObject* object = Prop(name, at);
    object->kind = kCritterCarried;
    object->onGround = true;
    return object;
  }
  std::vector<std::string> log;
  // Kept until the fixture goes, after his node (deleted in TearDown) is gone.
  model_clock_test::TestAnimClock animClock;
  // The model and the clip are owned here and the hero gets handles made from raw pointers, so
  // both have to stay alive while his node may still use them.
  std::unique_ptr<GatorModel> model;
  std::unique_ptr<AnimationClip> clip;
};

// Each row places two props and names the one the search should return, with an empty name for
// none. The search looks at kind, rest, reach and distance, but not at walls in between.
TEST_F(TaddoCarry, TheNearestRestingObjectHeStandsAtIsTakenEvenBehindAWall) {
  // He stands at the origin, 0.25 high with radius 0.04; a prop's box is twice its radius.
  struct Case {
    const char* name;
    Vector3 a;
    Vector3 b;
    int32_t aKind;
    bool bResting;
    bool wall;
    const char* expected;
  };
  // Far out of reach, for rows where the second prop must not compete with the first.
  const Vector3 away(0.0f, 0.0f, 0.9f);
  // Two rows sit at the edges of his height. At y 0.26 a prop starts 0.01 above the top of his
  // 0.25 and is refused. At y -0.14 a prop 0.1 high ends at -0.04, just under his feet, and is
  // still taken.
  const Case cases[] = {
      {"the nearer of two", Vector3(0.0f, 0.0f, 0.12f), Vector3(0.0f, 0.0f, 0.08f), kCritterCarried, true, false, "b"},
      {"a nearer one still moving", Vector3(0.0f, 0.0f, 0.12f), Vector3(0.0f, 0.0f, 0.08f), kCritterCarried, false,
       false, "a"},
      {"behind a wall", Vector3(0.0f, 0.0f, 0.12f), Vector3(0.0f, 0.0f, 0.2f), kCritterCarried, true, true, "a"},
      {"the first of two as near", Vector3(0.1f, 0.0f, 0.0f), Vector3(-0.1f, 0.0f, 0.0f), kCritterCarried, true, false,
       "a"},
      {"heavy", Vector3(0.0f, 0.0f, 0.1f), away, kCritterHeavy, true, false, "a"},
      {"not a kind he lifts", Vector3(0.0f, 0.0f, 0.1f), away, kCritterProp, true, false, ""},
      {"above his head", Vector3(0.0f, 0.26f, 0.0f), away, kCritterCarried, true, false, ""},
      {"at his feet below a step", Vector3(0.0f, -0.14f, 0.0f), away, kCritterCarried, true, false, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BspBuilder builder;
    // The floor lies at y -1, well under the lowest prop, so it does not get in the way of the row
    // below a step.
    collision_test::AddQuad(builder, {-5, -1, -5}, {-5, -1, 5}, {5, -1, 5}, {5, -1, -5}, 1);
    // The wall stands at z 0.06, between him at 0 and the nearer prop at 0.12, which is still the
    // expected answer.
    if (c.wall) collision_test::AddQuad(builder, {-1, -1, 0.06f}, {-1, 1, 0.06f}, {1, 1, 0.06f}, {1, -1, 0.06f}, 1);
    SetWorld(collision_test::LoadTree(builder));
    // Keep this order of creation: the row with props 0.1 to either side of him is a tie, and it
    // expects the one made first.
    CarriedObject* a = RestingProp("a", c.a);
    CarriedObject* b = RestingProp("b", c.b);
    a->kind = c.aKind;
    b->onGround = c.bResting;
    const CarriedObject* found = main->FindPickupTarget();
    EXPECT_EQ(found != nullptr ? found->GetName() : std::string(), c.expected);
    a->Destroy();
    b->Destroy();
    Flush();
  }
  // What he already carries is not offered again.
  CarriedObject* crate = RestingProp("crate", Vector3(0.0f, 0.0f, 0.05f));
  hero->PickUpObject(crate);
  // Marked as resting again, so that kind, place and rest all fit and being carried is the reason
  // left to refuse it.
  crate->onGround = true;
  EXPECT_EQ(main->FindPickupTarget(), nullptr);
  hero->DropCarriedObject(false);
}

TEST_F(TaddoCarry, WhatHeCarriesIsForgottenOnceItIsDestroyedWhereverItIs) {
  struct Case {
    const char* name;
    bool movedAway;
  };
  for (const Case& c : {Case{"in his hands", false}, Case{"taken from him first", true}}) {
    SCOPED_TRACE(c.name);
    CarriedObject* crate = Prop("crate", Vector3(1.0f, 0.0f, 0.0f));
    hero->PickUpObject(crate);
    ASSERT_EQ(hero->carriedObject, crate);
    if (c.movedAway) {
      // Moved by hand and not through DropCarriedObject, so he still refers to the crate when it
      // is destroyed outside his own children.
      crate->Detach();
      root->AddChild(crate);
    }
    crate->Destroy();
    Flush();
    EXPECT_EQ(hero->carriedObject.Get(), nullptr);
    EXPECT_EQ(GetTaddoHeroService().GetCarriedObject(), nullptr);
    // Letting go of nothing tells no one.
    log.clear();
    hero->DropCarriedObject(false);
    EXPECT_TRUE(log.empty());
    // He is free to take the next one.
    CarriedObject* next = Prop("next", Vector3());
    hero->PickUpObject(next);
    EXPECT_EQ(hero->carriedObject, next);
    hero->DropCarriedObject(false);
  }
}

// A state script on top that does nothing when his upper-body clip ends.
class QuietState final : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
};

TEST_F(TaddoCarry, HisHandsAreFreeOnceHisUpperBodyClipHasEnded) {
  // The clock is set for the class as a whole, so the test has to unset it again at its end. Time
  // then moves just where the test writes it.
  AnimationInstance::SetClock(&animClock);
  model = std::make_unique<GatorModel>("taddo.gator");
  ASSERT_TRUE(model->LoadFromImage(gator_node_test::ChainModel(2).Build(), nullptr));
  clip = std::make_unique<AnimationClip>("taddo_lift", gator_node_test::MovingClip(2, 0.5f).Build());
  hero->SetModel(ModelHandle(model.get()));
  // With this state on top, the end of the clip is not handled by a script that might free his
  // hands itself, so the answer has to come from the hero.
  hero->AttachScript(new QuietState(hero));

  // Busy without an upper-body clip: busy.
  hero->handsFree = false;
  EXPECT_FALSE(hero->IsHandsFree());
  // A looping clip below it, as he always has one.
  hero->SetAnimation(AssetHandle<AnimationClip>(clip.get()), true, false);
  // Not looping, unlike the clip below it, so this one can end. It is still running at 0.1 and 0.3
  // and over by 1.0, while the looping one goes on and must not keep his hands busy.
  hero->SetSecondAnimation(AssetHandle<AnimationClip>(clip.get()), false, false);
  animClock.game = 0.1;
  hero->UpdatePoseNow();
  animClock.game = 0.3;
  hero->UpdatePoseNow();
  EXPECT_FALSE(hero->IsHandsFree());
  animClock.game = 1.0;
  hero->UpdatePoseNow();
  EXPECT_TRUE(hero->IsHandsFree());
  EXPECT_TRUE(hero->handsFree);

  // Both clips come off the hero while the clip and the clock still exist. The clock is unset
  // last, since it belongs to this fixture and would otherwise be left pointing at a dead object.
  hero->SetSecondAnimation(AssetHandle<AnimationClip>(), false, false);
  hero->ClearAnimation();
  AnimationInstance::SetClock(nullptr);
}

TEST_F(TaddoCarry, TheHeroServiceAnswersWhatHeCarriesAndWhetherItIsWornOnHisHead) {
  HeroInterface& service = GetTaddoHeroService();
  EXPECT_EQ(service.GetCarriedObject(), nullptr);
  EXPECT_FALSE(service.IsCarriedObjectWornOnHead());
  for (bool worn : {false, true}) {
    SCOPED_TRACE(worn);
    CarriedObject* hat = Prop("hat", Vector3());
    // The name is the same in both rounds, so it is this flag that decides the answer about his
    // head.
    hat->allowsSwitchUse = worn;
    hero->PickUpObject(hat);
    EXPECT_EQ(service.GetCarriedObject(), hat);
    EXPECT_EQ(service.IsCarriedObjectWornOnHead(), worn);
    hero->DropCarriedObject(false);
    EXPECT_FALSE(service.IsCarriedObjectWornOnHead());
    hat->Destroy();
    Flush();
  }
}

TEST_F(TaddoCarry, TheCarriedObjectIsAskedForUseAndItsAttackClipThroughTypedAnswers) {
  auto* object = new CarriedObject();
  object->SetName("vase");
  root->AddChild(object);
  // The real object script is needed here, because the answers come from its break names and the
  // logging script has none.
  auto* script = new CarriedObjectMain(object);
  object->AttachScript(script);
  // Nothing carried: no answer.
  EXPECT_FALSE(hero->AskCarriedObjectUse());
  EXPECT_EQ(hero->AskCarriedObjectAttackClip(), "");

  hero->PickUpObject(object);
  // An object without break names answers just as empty hands do: no use and an empty clip name.
  // One entry in the list turns the first answer to true and is itself the second.
  EXPECT_FALSE(hero->AskCarriedObjectUse());
  EXPECT_EQ(hero->AskCarriedObjectAttackClip(), "");
  script->breakNames = {"vase_smash"};
  EXPECT_TRUE(hero->AskCarriedObjectUse());
  EXPECT_EQ(hero->AskCarriedObjectAttackClip(), "vase_smash");
  hero->DropCarriedObject(false);
}

TEST_F(TaddoCarry, PickingUpPutsTheObjectInHisHandsAndDroppingPutsItBack) {
  CarriedObject* crate = Prop("crate", Vector3(1.0f, 0.0f, 2.0f));
  // The cast makes the argument a plain node pointer, the form in which this message passes its
  // object. The drop message takes a number instead.
  main->HandleMessage(nullptr, TaddoMain::kMessagePickUp, static_cast<TorvaSceneNode*>(crate));
  EXPECT_EQ(hero->carriedObject, crate);
  EXPECT_EQ(crate->GetParent(), hero);
  EXPECT_TRUE(crate->attached);
  // The position is now relative to the hero, so zero means at his own origin and no longer at (1,
  // 0, 2).
  EXPECT_EQ(*crate->GetPosition(), Vector3());
  EXPECT_EQ(main->state, TaddoMain::kPickUp);
  EXPECT_EQ(log, (std::vector<std::string>{"20"}));
  EXPECT_EQ(ui.Count("HideActionPrompt"), 1u);
  // Asked again while he picks it up: nothing more.
  main->HandleMessage(nullptr, TaddoMain::kMessagePickUp, static_cast<TorvaSceneNode*>(crate));
  EXPECT_EQ(log.size(), 1u);

  hero->SetWorldPosition(Vector3(3.0f, 0.0f, 0.0f));
  // This is a local offset: with him at x 3, a height of 0.5 puts the crate at world x 3 and y
  // 0.5. The drop has to turn that into a position under the root, or the crate would jump to x 0.
  crate->SetPosition(Vector3(0.0f, 0.5f, 0.0f));
  main->HandleMessage(nullptr, TaddoMain::kMessageDrop, 0);
  EXPECT_EQ(hero->carriedObject, nullptr);
  EXPECT_TRUE(hero->handsFree);
  EXPECT_EQ(crate->GetParent(), root);
  EXPECT_FALSE(crate->attached);
  // Left where it was in his hands.
  EXPECT_NEAR(crate->GetWorldPosition().x, 3.0f, 1e-5f);
  EXPECT_NEAR(crate->GetWorldPosition().y, 0.5f, 1e-5f);
  EXPECT_EQ(log, (std::vector<std::string>{"20", "21"}));

  // With the reset it goes home.
  main->SetState(TaddoMain::kIdle);
  // This pick-up is accepted because he was set back to idle first. In the pick-up state it would
  // be ignored, as shown above.
  main->HandleMessage(nullptr, TaddoMain::kMessagePickUp, static_cast<TorvaSceneNode*>(crate));
  main->HandleMessage(nullptr, TaddoMain::kMessageDrop, 1);
  EXPECT_NEAR(crate->GetWorldPosition().z, 2.0f, 1e-5f);
  // Nothing carried: a drop does nothing.
  main->HandleMessage(nullptr, TaddoMain::kMessageDrop, 1);
  // Two rounds of pick-up and drop give 20, 21, 20, 21. The last drop, with empty hands, adds
  // nothing.
  EXPECT_EQ(log.size(), 4u);
}

// The objects differ in name alone, so the name makes the exception. In the air the boomerang
// leaves his state as it is, while on the ground it stops him like anything else. During a
// headslam fall the torch is refused and the state stays.
TEST_F(TaddoCarry, TakingInHandStopsHimExceptTheBoomerangInTheAirOrDuringAHeadslam) {
  struct Case {
    const char* name;
    int32_t state;
    bool onGround;
    bool taken;
    int32_t after;
  };
  const Case cases[] = {
      {"boomerang", TaddoMain::kAirborne, false, true, TaddoMain::kAirborne},
      {"boomerang", TaddoMain::kWalk, true, true, TaddoMain::kIdle},
      {"torch", TaddoMain::kAirborne, false, true, TaddoMain::kIdle},
      {"torch", TaddoMain::kHeadslamFall, false, false, TaddoMain::kHeadslamFall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " in " << c.state);
    CarriedObject* object = Prop(c.name, Vector3());
    main->SetState(c.state);
    hero->onGround = c.onGround;
    main->HandleMessage(nullptr, TaddoMain::kMessageTakeInHand, static_cast<TorvaSceneNode*>(object));
    EXPECT_EQ(hero->carriedObject == object, c.taken);
    EXPECT_EQ(main->state, c.after);
    // In the refused row he holds nothing and this does nothing. In the others it empties his
    // hands for the next object.
    hero->DropCarriedObject(false);
  }
}

TEST_F(TaddoCarry, TheBoomerangBackIsLetGoUnlessHoverIsHeld) {
  CarriedObject* boomerang = Prop("boomerang", Vector3());
  hero->boomerang = boomerang;
  // Hover held comes first and leaves the boomerang in his hands, so the second round picks up
  // what he already carries before letting it go.
  for (bool hover : {true, false}) {
    SCOPED_TRACE(hover);
    hero->PickUpObject(boomerang);
    // Set busy in both rounds, to show that the message frees his hands whether or not he keeps
    // the boomerang.
    hero->handsFree = false;
    SetHover(hover);
    main->HandleMessage(nullptr, TaddoMain::kMessageBoomerangBack, 0);
    EXPECT_EQ(hero->carriedObject == boomerang, hover);
    EXPECT_TRUE(hero->handsFree);
  }
  hero->boomerang = nullptr;
}

TEST_F(TaddoCarry, ARespawnSendsWhatHeCarriesBackHome) {
  CarriedObject* crate = Prop("crate", Vector3(1.0f, 0.0f, 2.0f));
  hero->PickUpObject(crate);
  // The respawn point has z 4 and the crate's home z 2, so the check can tell a crate sent home
  // from one that came along with him.
  hero->fields.respawnPosition = Vector3(4.0f, 0.0f, 4.0f);
  hero->Respawn(true);
  EXPECT_EQ(hero->carriedObject, nullptr);
  EXPECT_EQ(crate->GetParent(), root);
  EXPECT_NEAR(crate->GetWorldPosition().z, 2.0f, 1e-5f);
}

TEST_F(TaddoCarry, DroppingAHeavyObjectGivesHimBackHisRunSpeed) {
  // This local name hides the fixture's message list for the rest of the test.
  CarriedObject* log = Prop("log", Vector3(1.0f, 0.0f, 0.0f));
  log->kind = kCritterHeavy;
  hero->PickUpObject(log);
  // No carry state is pushed here, so the halved speed of a heavy carry is set up by hand. The
  // full speed must be saved before the halving, or the drop would give back the wrong value.
  hero->savedRunSpeed = hero->runSpeed;
  hero->runSpeed *= 0.5f;
  hero->DropCarriedObject(false);
  EXPECT_FLOAT_EQ(hero->runSpeed, hero->savedRunSpeed);
}

// The step is his radius plus the object's, 0.04 + 0.05 = 0.09, in the first direction whose sweep
// is free.
TEST_F(TaddoCarry, AnObjectLetGoRightInsideHimMovesHimToTheFreestSide) {
  // Open all round he steps out ahead (+z), the first of the eight; with a post just ahead
  // that his sweeps ahead and at 45 degrees meet, the first free one is to his side (+x);
  // walled in ahead and on both sides, only behind him is free.
  enum Walls { kOpen, kPostAhead, kThreeSides };
  struct Case {
    Walls walls;
    Vector3 direction;
  };
  for (const Case& c : {Case{kOpen, Vector3(0.0f, 0.0f, 1.0f)}, Case{kPostAhead, Vector3(1.0f, 0.0f, 0.0f)},
                        Case{kThreeSides, Vector3(0.0f, 0.0f, -1.0f)}}) {
    SCOPED_TRACE(c.walls);
    BspBuilder builder;
    collision_test::AddQuad(builder, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, 1);
    if (c.walls == kPostAhead) {
      // The post at z 0.06 is nearer than the step of 0.09, so it stops him ahead. Moving
      // sideways, his radius of 0.04 stays short of it.
      collision_test::AddQuad(builder, {-0.01f, 0, 0.06f}, {-0.01f, 1, 0.06f}, {0.01f, 1, 0.06f}, {0.01f, 0, 0.06f}, 1);
    } else if (c.walls == kThreeSides) {
      collision_test::AddQuad(builder, {-1, 0, 0.06f}, {-1, 1, 0.06f}, {1, 1, 0.06f}, {1, 0, 0.06f}, 1);
      // The side walls at x 0.06 and -0.06 block a step of 0.09 to either side, yet leave 0.02
      // beside his radius for backing out between them.
      collision_test::AddQuad(builder, {0.06f, 0, 1}, {0.06f, 1, 1}, {0.06f, 1, -1}, {0.06f, 0, -1}, 1);
      collision_test::AddQuad(builder, {-0.06f, 0, -1}, {-0.06f, 1, -1}, {-0.06f, 1, 1}, {-0.06f, 0, 1}, 1);
    }
    SetWorld(collision_test::LoadTree(builder));
    // The previous round moved him, so he goes back to the origin, where the walls are placed
    // around him.
    hero->SetWorldPosition(Vector3());
    CarriedObject* crate = Prop("crate", Vector3());
    hero->PickUpObject(crate);
    hero->DropCarriedObject(false);
    // His radius and the crate's: 0.09.
    const Vector3 at = hero->GetWorldPosition();
    EXPECT_NEAR(at.x, 0.09f * c.direction.x, 1e-3f);
    EXPECT_NEAR(at.z, 0.09f * c.direction.z, 1e-3f);
    // He ends 0.001 above the floor at y 0. The tolerance is a tenth of that, so resting exactly
    // on the floor would fail.
    EXPECT_NEAR(at.y, 0.001f, 1e-4f);
    crate->Destroy();
    Flush();
  }
}

}  // namespace
