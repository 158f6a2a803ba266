// The hero on the boomerang's rope: the flight in from the hop, the pendulum and its
// steering, the dismount's launch and being knocked off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/TaddoGameOptions.h"
#include "objects/HitInfo.h"
#include "player/BoomerangTestSupport.h"
#include "player/TaddoSwing.h"
#include "world/CollideTestSupport.h"

namespace {

using boomerang_test::BoomerangFixture;

constexpr float kHalfPi = std::numbers::pi_v<float> * 0.5f;
constexpr float kMax = TaddoSwing::kMaxSwingAngle;

class RopeSwingTest : public BoomerangFixture {
 protected:
  void TearDown() override {
    TorvaScript::SetMessageObserver(nullptr, nullptr);
    BoomerangFixture::TearDown();
  }

  // The hero at the point, facing the hook at hookAt, caught on it as the boomerang
  // catches him.
  TaddoSwing* Catch(const Vector3& heroAt, const Vector3& hookAt) {
    hook = AddHook(hookAt);
    hero->SetPosition(heroAt);
    Vector3 toward = hookAt - heroAt;
    toward.y = 0.0f;
    if (toward.LengthSquared() > 0.0f) hero->SetRotationFromDirection(toward);
    throwing->hook = hook;
    throwing->state = BoomerangMain::kFlying;
    return dynamic_cast<TaddoSwing*>(hero->PushStateScript("TaddoSwing"));
  }

  // Frames until the swing starts (or at most `limit`).
  bool RunToSwing(TaddoSwing& swing, int limit = 300) {
    for (int i = 0; i < limit && swing.IsAlive() && swing.state == TaddoSwing::kApproach; ++i) swing.Update();
    return swing.IsAlive() && swing.state == TaddoSwing::kSwinging;
  }

  // His angle from straight below the hook.
  float AngleFromBelow(const TaddoSwing& swing) {
    const Vector3 d = hero->GetWorldPosition() - swing.pivot;
    return std::acos(std::clamp(-d.y / std::sqrt(d.LengthSquared()), -1.0f, 1.0f));
  }

  SwingHookTarget* hook = nullptr;
};

TEST_F(RopeSwingTest, FromAboveHeFliesOnUntilHeFallsWithinTheSwingAngle) {
  TaddoSwing* swing = Catch({0.9f, 1.3f, 0.0f}, {0.0f, 1.0f, 0.0f});
  ASSERT_NE(swing, nullptr);
  EXPECT_EQ(swing->hookNode, hook);
  // The boomerang has been called back at once.
  EXPECT_EQ(throwing->state, BoomerangMain::kAtRest);
  EXPECT_GT(hero->velocity.y, 0.0f);
  int frames = 0;
  while (swing->state == TaddoSwing::kApproach && frames < 300) {
    const float vy = hero->velocity.y;
    swing->Update();
    ++frames;
    if (swing->state == TaddoSwing::kApproach) {
      EXPECT_TRUE(hero->velocity.y >= 0.0f || AngleFromBelow(*swing) > kMax) << frames;
    } else {
      EXPECT_LT(vy - 0.5f * hero->GetGravity() * clock.step, 0.0f);
      EXPECT_LE(AngleFromBelow(*swing), kMax + 1e-4f);
    }
  }
  EXPECT_EQ(swing->state, TaddoSwing::kSwinging);
  EXPECT_GT(frames, 10);
}

TEST_F(RopeSwingTest, AWallOnTheWayInDropsHimBeforeTheSwing) {
  SetWorld(collide_test::MakeWall(-0.85f, 1));
  TaddoSwing* swing = Catch({-0.9f, 1.3f, 0.0f}, {0.0f, 1.0f, 0.0f});
  ASSERT_NE(swing, nullptr);
  // The hop toward the hook carries him into the wall.
  EXPECT_GT(hero->velocity.x, 0.0f);
  for (int i = 0; i < 30 && swing->IsAlive(); ++i) swing->Update();
  EXPECT_FALSE(swing->IsAlive());
  EXPECT_EQ(hero->GetTopScript(), main);
  EXPECT_FLOAT_EQ(hero->velocity.LengthSquared(), 0.0f);
  EXPECT_LT(hero->GetWorldPosition().x, -0.85f);
}

TEST_F(RopeSwingTest, TheAmplitudeIsTheFullSwingAngleWhateverTheEntry) {
  struct Case {
    const char* name;
    Vector3 offset;  // from the hook
  };
  const Case cases[] = {
      {"nearly below", {0.3f, -0.95f, 0.0f}},
      {"well out", {0.9f, -0.4f, 0.0f}},
      {"from above", {1.0f, 0.2f, 0.0f}},
  };
  const Vector3 hookAt(0.0f, 3.0f, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaddoSwing* swing = Catch(hookAt + c.offset, hookAt);
    ASSERT_NE(swing, nullptr);
    ASSERT_TRUE(RunToSwing(*swing));
    float low = 10.0f;
    float high = -10.0f;
    // Two full periods.
    for (int i = 0; i < 220; ++i) {
      swing->Update();
      low = std::min(low, swing->swingAngle);
      high = std::max(high, swing->swingAngle);
      ASSERT_TRUE(std::isfinite(hero->GetWorldPosition().x) && std::isfinite(hero->GetWorldPosition().y));
    }
    EXPECT_NEAR(high, kHalfPi + kMax, 0.01f);
    EXPECT_NEAR(low, kHalfPi - kMax, 0.01f);
    // He hangs on the hook's rope.
    EXPECT_NEAR(std::sqrt((hero->GetWorldPosition() - hookAt).LengthSquared()), 1.0f, 0.01f);
    swing->Kill();
    hook->Destroy();
    Flush();
  }
}

TEST_F(RopeSwingTest, SteeringTurnsTheSwingAndTheLeftKeyWins) {
  struct Case {
    const char* name;
    bool left;
    bool right;
    float turn;  // signed, in frames' worth of one radian per second
  };
  const Case cases[] = {
      {"left", true, false, -1.0f},
      {"right", false, true, 1.0f},
      {"both", true, true, -1.0f},
      {"none", false, false, 0.0f},
  };
  const TaddoGameOptions& keys = GetGameOptions();
  TaddoSwing* swing = Catch({0.3f, 2.05f, 0.0f}, {0.0f, 3.0f, 0.0f});
  ASSERT_NE(swing, nullptr);
  ASSERT_TRUE(RunToSwing(*swing));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input->keyHeld[static_cast<size_t>(keys.keyLeft)] = c.left;
    input->keyHeld[static_cast<size_t>(keys.keyRight)] = c.right;
    const Vector3 before = swing->swingPlane;
    swing->Update();
    const Vector3 after = swing->swingPlane;
    // The signed turn about +y that takes before to after.
    const float turn = std::atan2(before.z * after.x - before.x * after.z, before.x * after.x + before.z * after.z);
    EXPECT_NEAR(turn, c.turn * clock.step, 1e-4f);
    EXPECT_NEAR(after.LengthSquared(), 1.0f, 1e-4f);
    // He keeps facing the hook across the swing.
    Vector3 facing;
    hero->GetWorldForward(facing);
    EXPECT_NEAR(facing.Dot(after), -1.0f, 1e-3f);
  }
}

TEST_F(RopeSwingTest, ADismountLaunchesHimAtLeastAtTheLeastSpeed) {
  struct Case {
    const char* name;
    float cosine;  // of the pendulum's phase angle: 1 at the top, 0 at the bottom
    bool slow;     // the rope alone would launch him below the least speed
  };
  const float g = tuning.gravity;
  const TaddoGameOptions& keys = GetGameOptions();
  for (const Case& c : {Case{"top", 1.0f, true}, Case{"bottom", 0.0f, false}}) {
    SCOPED_TRACE(c.name);
    TaddoSwing* swing = Catch({0.3f, 2.05f, 0.0f}, {0.0f, 3.0f, 0.0f});
    ASSERT_NE(swing, nullptr);
    ASSERT_TRUE(RunToSwing(*swing));
    // A frame to get there, then one straddling the chosen point of the swing.
    swing->phase = std::acos(c.cosine) / swing->omega - 1.125f * clock.step;
    swing->Update();
    swing->Update();
    const Vector3 rope = swing->launchVelocity;
    input->keyPressed[static_cast<size_t>(keys.keyJump)] = true;
    swing->Update();
    input->keyPressed[static_cast<size_t>(keys.keyJump)] = false;
    EXPECT_FALSE(swing->IsAlive());
    EXPECT_EQ(hero->GetTopScript(), main);
    const float ropeSpeed = std::sqrt(rope.x * rope.x + rope.z * rope.z + 0.04f * g * g);
    const float horizontal = std::sqrt(hero->velocity.x * hero->velocity.x + hero->velocity.z * hero->velocity.z);
    ASSERT_EQ(ropeSpeed < 0.3f * g, c.slow);
    if (c.slow) {
      EXPECT_FLOAT_EQ(hero->currentSpeed, 0.3f * g);
      // The rope's motion, with a rise of 0.2 g, scaled up to 0.3 g.
      EXPECT_NEAR(horizontal, std::sqrt(rope.x * rope.x + rope.z * rope.z) * 0.3f * g / ropeSpeed, 0.01f);
    } else {
      EXPECT_NEAR(hero->currentSpeed, ropeSpeed, 1e-3f);
      EXPECT_NEAR(horizontal, std::sqrt(rope.x * rope.x + rope.z * rope.z), 0.01f);
    }
    // The jump height replaces the rope's rise.
    EXPECT_GT(hero->velocity.y, 0.5f * tuning.standingHeight * 7.0f);
    EXPECT_TRUE(hero->doubleJumpAvailable);
    hook->Destroy();
    Flush();
  }
}

TEST_F(RopeSwingTest, AHitDropsHimAndPassesTheHitOn) {
  struct Heard {
    const TorvaScript* receiver;
    int32_t number;
    MessageArgument argument;
  };
  std::vector<Heard> heard;
  TorvaScript::SetMessageObserver(
      [](void* context, const DeliveredMessage& m) {
        static_cast<std::vector<Heard>*>(context)->push_back({m.receiver, m.number, m.argument});
      },
      &heard);
  TaddoSwing* swing = Catch({0.3f, 2.05f, 0.0f}, {0.0f, 3.0f, 0.0f});
  ASSERT_NE(swing, nullptr);
  ASSERT_TRUE(RunToSwing(*swing));
  hero->spinAvailable = false;
  HitInfo hit;
  hit.source = "frog";
  hit.attackKind = "bite";
  heard.clear();
  swing->HandleMessage(nullptr, TaddoMain::kMessageHit, &hit);
  EXPECT_FALSE(swing->IsAlive());
  EXPECT_TRUE(hero->spinAvailable);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front().receiver, main);
  EXPECT_EQ(heard.front().number, TaddoMain::kMessageHit);
  EXPECT_EQ(heard.front().argument, MessageArgument(&hit));
  const auto& lines = hero->voiceLines.GetLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const VoiceLine& l) { return l.cue == "taddo_bm_gr_04"; }));
}

}  // namespace
