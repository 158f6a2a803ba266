/*
 * Drives the script of an ambient bird through being scared off, staying gone and landing again,
 * and checks its state together with its node's hidden flag. The fixture starts with the bird's
 * home at the origin, the hero 20 units away and an active camera that the tests aim. Some tests
 * call Update or HandleMessage directly to see a single decision, while the return is played out
 * over many frames.
 */
#include "shared/AmbientBirdMain.h"

#include <gtest/gtest.h>

#include "SwitchTestSupport.h"
#include "objects/GameCam.h"

namespace {

class AmbientBirdTest : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    hero->SetPosition(Vector3(20.0f, 0.0f, 0.0f));
    hero->SetHeight(0.25f);
    hero->SetRadius(0.05f);
    bird = Make<AmbientBirdMain>("bird");
    Bird()->SetHeight(0.1f);
    Bird()->SetRadius(0.05f);
    Bird()->homePosition = Vector3();
    camera = new GameCam();
    Scene().AddNode(camera, 0);
    engine->SetActiveCamera(camera);
  }

  void TearDown() override {
    // The engine lets go of the camera first, while the scene it was added to still stands.
    engine->SetActiveCamera(nullptr);
    SwitchFixture::TearDown();
  }

  Critter* Bird() { return static_cast<Critter*>(bird->GetNode()); }

  // A critter of the kind standing at the point.
  Critter* Visitor(const std::string& name, int32_t kind, const Vector3& at) {
    Critter* critter = Make<CritterMain>(name, at)->GetCritter();
    critter->kind = kind;
    critter->SetHeight(0.3f);
    critter->SetRadius(0.1f);
    return critter;
  }

  // The camera at the point, looking along the direction.
  void Look(const Vector3& from, const Vector3& direction) {
    camera->SetPosition(from);
    camera->SetRotationFromDirection(direction);
  }

  AmbientBirdMain* bird = nullptr;
  GameCam* camera = nullptr;
};

TEST_F(AmbientBirdTest, AMonsterTheHeroOrHisVehicleScareTheBirdAndAPropDoesNot) {
  struct Case {
    const char* who;
    int32_t kind;
    bool scares;
  };
  const Case cases[] = {
      {"crate", kCritterProp, false},
      {"gator", kCritterCreature, true},
      {"taddo", kCritterCreature, true},
      {"boat", kCritterVehicle, true},
  };
  // Makes the boat case the hero's own vehicle. The spelling differs in case from the visitor's
  // name, "boat".
  hero->fields.vehicle = "Boat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    // A case that scares leaves the bird flying away, so each one starts again from idle.
    bird->SetState(AmbientBirdMain::kStateIdle);
    // The hero stands in for himself instead of a new critter, so the kind in his row is not
    // applied to him.
    Critter* visitor = std::string(c.who) == "taddo" ? hero : Visitor(c.who, c.kind, Vector3(0.3f, 0.0f, 0.0f));
    visitor->SetPosition(Vector3(0.3f, 0.0f, 0.0f));
    bird->Update();
    EXPECT_EQ(bird->state, c.scares ? AmbientBirdMain::kStateFlyAway : AmbientBirdMain::kStateIdle);
    // Moved about 28 units off, so that this visitor cannot scare the bird in the next case.
    visitor->SetPosition(Vector3(20.0f, 0.0f, 20.0f));
  }
}

TEST_F(AmbientBirdTest, AGoneBirdNeverComesBackInViewAndLandsWhenUnseen) {
  Visitor("gator", kCritterCreature, Vector3(0.2f, 0.0f, 0.0f));
  bird->Update();
  ASSERT_EQ(bird->state, AmbientBirdMain::kStateFlyAway);
  // Without its clips the fly-away ends at once: gone, hidden at home.
  Frame({bird});
  EXPECT_EQ(bird->state, AmbientBirdMain::kStateGone);
  EXPECT_TRUE(Bird()->TestFlags(TorvaSceneNode::kFlagHidden));
  // With the gator far away, only the camera and the hero decide the cases below.
  manager.FindCritter("gator")->SetPosition(Vector3(30.0f, 0.0f, 30.0f));

  struct Case {
    const char* where;
    Vector3 eye;
    Vector3 looking;
    Vector3 heroAt;
    bool lands;
  };
  const Case cases[] = {
      {"far, looking at it", Vector3(0.0f, 0.0f, -10.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(20.0f, 0.0f, 0.0f), false},
      {"near, looking away", Vector3(0.0f, 0.0f, 3.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(20.0f, 0.0f, 0.0f), false},
      {"far, looking across", Vector3(0.0f, 0.0f, 10.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(20.0f, 0.0f, 0.0f), false},
      {"far, looking away, the hero near", Vector3(0.0f, 0.0f, 10.0f), Vector3(0.0f, 0.0f, 1.0f),
       Vector3(3.0f, 5.0f, 0.0f), false},
      {"far, looking away", Vector3(0.0f, 0.0f, 10.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(20.0f, 0.0f, 0.0f), true},
  };
  // The cases share one gone bird, so the landing case must stay last. Each earlier one breaks a
  // single condition; looking across, for instance, has the bird at a right angle to the view,
  // which is not enough.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Look(c.eye, c.looking);
    hero->SetPosition(c.heroAt);
    for (int i = 0; i < 30; ++i) Frame({bird});
    if (!c.lands) {
      EXPECT_EQ(bird->state, AmbientBirdMain::kStateGone);
      EXPECT_TRUE(Bird()->TestFlags(TorvaSceneNode::kFlagHidden));
    } else {
      // The bird may have moved on from landing within the 30 frames, so no exact state is
      // expected.
      EXPECT_NE(bird->state, AmbientBirdMain::kStateGone);
      EXPECT_FALSE(Bird()->TestFlags(TorvaSceneNode::kFlagHidden));
    }
  }
}

TEST_F(AmbientBirdTest, MessageTwentySendsTheBirdAwayAtOnce) {
  // Starts away from home, so the last check shows that the message itself puts the bird back
  // there without a frame being run.
  Bird()->SetPosition(Vector3(0.1f, 0.0f, 0.1f));
  bird->HandleMessage(nullptr, AmbientBirdMain::kMessageSendAway, 0);
  EXPECT_EQ(bird->state, AmbientBirdMain::kStateGone);
  EXPECT_TRUE(Bird()->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(Bird()->GetWorldPosition(), Vector3());
}

}  // namespace
