// The trick lift: its reset, the rise with its turn and its stop at the top, the
// return, the chain to its target, and its saved target.

#include <cmath>
#include <numbers>

#include "InsideVexmobotTestSupport.h"
#include "foundation/TextData.h"
#include "levels/carnival/insidevexmobot/TrickLiftMain.h"
#include "world/CollidableNode.h"


namespace {

using inside_test::InsideFixture;
using switch_test::RecordingTarget;
using State = TrickLiftMain::State;

constexpr float kTrickLiftHome = 1.0f;

// The lift's turn about +y, in radians (-pi..pi).
float TrickLiftYaw(const TorvaSceneNode* node) {
  const Vector3 f = node->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  return std::atan2(f.x, f.z);
}

class TrickLiftTest : public InsideFixture {
 protected:
  TrickLiftMain* MakeLift(const std::string& name = "lift1") {
    auto* lift = Make<TrickLiftMain>(name, Vector3(0.0f, kTrickLiftHome, 0.0f));
    lift->GetCritter()->homePosition = Vector3(0.0f, kTrickLiftHome, 0.0f);
    lift->HandleMessage(nullptr, TrickLiftMain::kMessageReset, 0);
    // The hero stands far off, so no sweep of his meets the lift.
    hero->SetPosition(Vector3(50.0f, 0.0f, 50.0f));
    hero->onGround = true;
    return lift;
  }
  float Y(const TrickLiftMain* lift) const { return lift->GetNode()->GetWorldPosition().y; }
};

TEST_F(TrickLiftTest, TheResetSetsTheTopAndTheMovingPlatformFlagAndNothingPausesIt) {
  TrickLiftMain* lift = MakeLift();
  EXPECT_FLOAT_EQ(lift->topHeight, kTrickLiftHome + 4.5f);
  EXPECT_TRUE(dynamic_cast<GatorNode*>(lift->GetNode())->IsMovingPlatform());
  EXPECT_EQ(lift->state, -1) << "a critter's state until told";
  lift->HandleMessage(nullptr, CritterMain::kMessagePause, 0);
  EXPECT_FALSE(lift->IsPaused());
  EXPECT_GT(lift->GetUpdateCount(), 0);
}

TEST_F(TrickLiftTest, ARisingLiftClimbsAndTurnsThenHoldsAtTheTopWithoutTurning) {
  TrickLiftMain* lift = MakeLift();
  lift->HandleMessage(nullptr, TrickLiftMain::kMessageRise, 0);
  ASSERT_EQ(lift->state, State::kStateRising);
  const float dt = switch_test::kStep;
  Frame({lift});
  EXPECT_NEAR(Y(lift), kTrickLiftHome + 0.2f * dt, 1e-5f);
  EXPECT_NEAR(TrickLiftYaw(lift->GetNode()), 0.2f * dt * 10.0f * std::numbers::pi_v<float>, 1e-4f);
  // Just under the top: one more turn, then held at the top.
  Vector3 at = *lift->GetNode()->GetPosition();
  at.y = lift->topHeight - 0.2f * dt * 0.5f;
  lift->GetNode()->SetPosition(at);
  const float yaw = TrickLiftYaw(lift->GetNode());
  Frame({lift});
  EXPECT_FLOAT_EQ(Y(lift), lift->topHeight);
  EXPECT_NEAR(TrickLiftYaw(lift->GetNode()), yaw, 1e-6f) << "above the top it turns no more";
  for (int i = 0; i < 5; ++i) Frame({lift});
  EXPECT_FLOAT_EQ(Y(lift), lift->topHeight);
  EXPECT_NEAR(TrickLiftYaw(lift->GetNode()), yaw, 1e-6f);
  EXPECT_EQ(lift->state, State::kStateRising);
  // He jumps: the lift starts back that frame and moves no further in it.
  hero->onGround = false;
  Frame({lift});
  EXPECT_EQ(lift->state, State::kStateReturning);
  EXPECT_FLOAT_EQ(Y(lift), lift->topHeight);
}

TEST_F(TrickLiftTest, AReturningLiftSinksTurningBackAndRestsAtHome) {
  TrickLiftMain* lift = MakeLift();
  lift->HandleMessage(nullptr, TrickLiftMain::kMessageReturn, 0);
  ASSERT_EQ(lift->state, State::kStateReturning);
  Vector3 at = *lift->GetNode()->GetPosition();
  at.y = kTrickLiftHome + 1.0f;
  lift->GetNode()->SetPosition(at);
  const float dt = switch_test::kStep;
  Frame({lift});
  EXPECT_NEAR(Y(lift), kTrickLiftHome + 1.0f - 0.05f * dt, 1e-5f);
  EXPECT_NEAR(TrickLiftYaw(lift->GetNode()), -0.05f * dt * 10.0f * std::numbers::pi_v<float>, 1e-4f);
  // Just above home: the next step would pass it, so it rests there.
  at = *lift->GetNode()->GetPosition();
  at.y = kTrickLiftHome + 0.05f * dt * 0.5f;
  lift->GetNode()->SetPosition(at);
  Frame({lift});
  EXPECT_FLOAT_EQ(Y(lift), kTrickLiftHome);
  EXPECT_EQ(lift->state, State::kStateResting);
  const float yaw = TrickLiftYaw(lift->GetNode());
  Frame({lift});
  EXPECT_FLOAT_EQ(Y(lift), kTrickLiftHome) << "a resting lift stays";
  EXPECT_FLOAT_EQ(TrickLiftYaw(lift->GetNode()), yaw);
}

TEST_F(TrickLiftTest, AReturningLiftHoldsWhileTheHerosSweepMeetsIt) {
  // A solid lift, as the zone's data makes it: collidable from the start.
  auto* node = new Critter();
  node->SetName("lift1");
  node->SetPosition(Vector3(0.0f, kTrickLiftHome, 0.0f));
  node->homePosition = Vector3(0.0f, kTrickLiftHome, 0.0f);
  node->SetRadius(1.0f);
  node->SetHeight(1.0f);
  node->SetBoundingRadius(3.0f);
  node->kind = kCritterProp;
  node->SetFlags(CollidableNode::kFlagCollidable, true, false);
  Scene().AddNode(node, 0);
  manager.RegisterCritter("lift1", node);
  auto* lift = new TrickLiftMain(node);
  node->AttachScript(lift);
  lift->HandleMessage(nullptr, TrickLiftMain::kMessageReset, 0);
  hero->onGround = true;
  hero->SetRadius(0.04f);
  hero->SetHeight(0.25f);
  // The sweep starts at the top of his cylinder, twice his radius wide: the lift's
  // underside lies within its reach.
  const float reach = 0.25f + 0.08f - 0.01f;
  hero->SetPosition(Vector3(0.2f, kTrickLiftHome + 2.0f - reach, 0.0f));
  node->SetPosition(Vector3(0.0f, kTrickLiftHome + 2.0f, 0.0f));
  lift->HandleMessage(nullptr, TrickLiftMain::kMessageReturn, 0);
  EXPECT_TRUE(lift->HeroStandsOnLift());
  for (int i = 0; i < 3; ++i) Frame({lift});
  EXPECT_FLOAT_EQ(Y(lift), kTrickLiftHome + 2.0f) << "held";
  EXPECT_EQ(lift->state, State::kStateReturning);
  // He steps off to the side: it sinks again.
  hero->SetPosition(Vector3(5.0f, kTrickLiftHome + 2.0f - reach, 0.0f));
  EXPECT_FALSE(lift->HeroStandsOnLift());
  Frame({lift});
  EXPECT_LT(Y(lift), kTrickLiftHome + 2.0f);
}

TEST_F(TrickLiftTest, TheHeroSteppingOnFromTheGroundSendsTheTargetUpAndTheRisingLiftBack) {
  struct Case {
    int32_t state;
    bool onGround;
    bool heroIsMover;
    const char* target;
    int32_t expectedState;
    bool targetTold;
  };
  const Case cases[] = {
      {State::kStateRising, true, true, "lift2", State::kStateReturning, true},
      {State::kStateResting, true, true, "lift2", State::kStateResting, true},
      {State::kStateReturning, true, true, "lift2", State::kStateReturning, true},
      {State::kStateRising, false, true, "lift2", State::kStateRising, false},
      {State::kStateRising, true, false, "lift2", State::kStateRising, false},
      // A target that names nothing is skipped.
      {State::kStateRising, true, true, "nolift", State::kStateReturning, false},
      {State::kStateRising, true, true, "", State::kStateReturning, false},
  };
  TrickLiftMain* lift = MakeLift();
  MakeLift("lift2");
  auto* other = Make<RecordingTarget>("crate");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.onGround) + " " + c.target);
    lift->state = c.state;
    lift->target = c.target;
    hero->onGround = c.onGround;
    log.clear();
    lift->OnCollidedBy(0, c.heroIsMover ? static_cast<TorvaSceneNode*>(hero) : other->GetNode(), nullptr);
    EXPECT_EQ(lift->state, c.expectedState);
    EXPECT_EQ(Logged("lift1 > lift2 20 0"), c.targetTold);
  }
  auto* second = dynamic_cast<TrickLiftMain*>(manager.FindCritter("lift2")->GetScript());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->state, State::kStateRising) << "the target rises";
}

TEST_F(TrickLiftTest, TheTargetIsSavedAndReadBack) {
  TrickLiftMain* lift = MakeLift();
  EXPECT_EQ(lift->target, "");
  lift->target = "lift7";
  const std::string lines = lift->SaveVariables();
  EXPECT_NE(lines.find("target = lift7;"), std::string::npos) << lines;
  TrickLiftMain* other = MakeLift("lift9");
  const std::unique_ptr<TextData> data = TextData::CreateFromText(lines, "lift");
  ASSERT_NE(data, nullptr);
  other->LoadVariables(*data);
  EXPECT_EQ(other->target, "lift7");
}

}  // namespace
