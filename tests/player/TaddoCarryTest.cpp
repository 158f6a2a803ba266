// The messages that hand the hero an object and take it from him, and what letting go
// of it does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TaddoGameOptions.h"
#include "objects/CarriedObject.h"
#include "player/HeroTestSupport.h"
#include "player/TaddoMain.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "tools/bspbuild/BspBuilder.h"
#include "world/CollisionTestHelpers.h"

namespace {

// The messages an object's script gets, as "<number>".
class ObjectScript final : public TorvaScript {
 public:
  ObjectScript(TorvaSceneNode* node, std::vector<std::string>& log) : TorvaScript(node), log_(log) {}
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override { log_.push_back(std::to_string(number)); }

 private:
  std::vector<std::string>& log_;
};

class TaddoCarry : public hero_test::HeroMainFixture {
 protected:
  // A prop under the root at the point, at home there.
  CarriedObject* Prop(const std::string& name, const Vector3& at) {
    auto* object = new CarriedObject();
    object->SetName(name);
    object->kind = kCritterProp;
    object->SetRadius(0.05f);
    object->SetHeight(0.1f);
    object->SetPosition(at);
    object->homePosition = at;
    object->AttachScript(new ObjectScript(object, log));
    root->AddChild(object);
    return object;
  }
  std::vector<std::string> log;
};

TEST_F(TaddoCarry, PickingUpPutsTheObjectInHisHandsAndDroppingPutsItBack) {
  CarriedObject* crate = Prop("crate", Vector3(1.0f, 0.0f, 2.0f));
  main->HandleMessage(nullptr, TaddoMain::kMessagePickUp, static_cast<TorvaSceneNode*>(crate));
  EXPECT_EQ(hero->carriedObject, crate);
  EXPECT_EQ(crate->GetParent(), hero);
  EXPECT_TRUE(crate->attached);
  EXPECT_EQ(*crate->GetPosition(), Vector3());
  EXPECT_EQ(main->state, TaddoMain::kPickUp);
  EXPECT_EQ(log, (std::vector<std::string>{"20"}));
  EXPECT_EQ(ui.Count("HideActionPrompt"), 1u);
  // Asked again while he picks it up: nothing more.
  main->HandleMessage(nullptr, TaddoMain::kMessagePickUp, static_cast<TorvaSceneNode*>(crate));
  EXPECT_EQ(log.size(), 1u);

  hero->SetWorldPosition(Vector3(3.0f, 0.0f, 0.0f));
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
  main->HandleMessage(nullptr, TaddoMain::kMessagePickUp, static_cast<TorvaSceneNode*>(crate));
  main->HandleMessage(nullptr, TaddoMain::kMessageDrop, 1);
  EXPECT_NEAR(crate->GetWorldPosition().z, 2.0f, 1e-5f);
  // Nothing carried: a drop does nothing.
  main->HandleMessage(nullptr, TaddoMain::kMessageDrop, 1);
  EXPECT_EQ(log.size(), 4u);
}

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
    hero->DropCarriedObject(false);
  }
}

TEST_F(TaddoCarry, TheBoomerangBackIsLetGoUnlessHoverIsHeld) {
  CarriedObject* boomerang = Prop("boomerang", Vector3());
  hero->boomerang = boomerang;
  for (bool hover : {true, false}) {
    SCOPED_TRACE(hover);
    hero->PickUpObject(boomerang);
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
  hero->fields.respawnPosition = Vector3(4.0f, 0.0f, 4.0f);
  hero->Respawn(true);
  EXPECT_EQ(hero->carriedObject, nullptr);
  EXPECT_EQ(crate->GetParent(), root);
  EXPECT_NEAR(crate->GetWorldPosition().z, 2.0f, 1e-5f);
}

TEST_F(TaddoCarry, DroppingAHeavyObjectGivesHimBackHisRunSpeed) {
  CarriedObject* log = Prop("log", Vector3(1.0f, 0.0f, 0.0f));
  log->kind = kCritterHeavy;
  hero->PickUpObject(log);
  hero->savedRunSpeed = hero->runSpeed;
  hero->runSpeed *= 0.5f;
  hero->DropCarriedObject(false);
  EXPECT_FLOAT_EQ(hero->runSpeed, hero->savedRunSpeed);
}

TEST_F(TaddoCarry, AnObjectLetGoRightInsideHimMovesHimToTheFreestSide) {
  // Open all round he steps out ahead (+z), the first of the eight; with a post just ahead
  // that his sweeps ahead and at 45 degrees meet, the first free one is to his side (+x).
  struct Case {
    bool wallAhead;
    Vector3 direction;
  };
  for (const Case& c : {Case{false, Vector3(0.0f, 0.0f, 1.0f)}, Case{true, Vector3(1.0f, 0.0f, 0.0f)}}) {
    SCOPED_TRACE(c.wallAhead);
    BspBuilder builder;
    collision_test::AddQuad(builder, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, 1);
    if (c.wallAhead) collision_test::AddQuad(builder, {-0.01f, 0, 0.06f}, {-0.01f, 1, 0.06f}, {0.01f, 1, 0.06f}, {0.01f, 0, 0.06f}, 1);
    SetWorld(collision_test::LoadTree(builder));
    hero->SetWorldPosition(Vector3());
    CarriedObject* crate = Prop("crate", Vector3());
    hero->PickUpObject(crate);
    hero->DropCarriedObject(false);
    // His radius and the crate's: 0.09.
    const Vector3 at = hero->GetWorldPosition();
    EXPECT_NEAR(at.x, 0.09f * c.direction.x, 1e-3f);
    EXPECT_NEAR(at.z, 0.09f * c.direction.z, 1e-3f);
    EXPECT_NEAR(at.y, 0.001f, 1e-4f);
  }
}

}  // namespace
