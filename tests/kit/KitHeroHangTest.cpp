// The hero hanging from the edges of his test yard: caught from a jump into a wall, or
// from walking slowly off a top; climbed from, and dropped from.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Globals.h"
#include "kit/KitHeroYard.h"
#include "player/Taddo.h"
#include "player/TaddoHang.h"
#include "player/TaddoMain.h"

namespace {

using hero_yard::KitHeroYard;
using hero_yard::KitHeroYardTuned;

// The lip platform: x 16..22, z 8..14, its top at y = 1 with a hanging edge all round.
constexpr float kLipTop = 1.0f;
constexpr float kLipSouth = 8.0f;
// How far short of a wall he jumps from.
constexpr float kRunUp = 0.2f;

class KitHeroHang : public KitHeroYard {
 protected:
  TaddoHang* Hang() const { return dynamic_cast<TaddoHang*>(hero_->GetScript()); }

  // Jumps from `from`, facing +z, on into the wall ahead with the stick held toward it (as
  // his camera stands each frame); true once he hangs, false when he is back on the ground
  // without having hung.
  bool JumpIntoTheWall(const Vector3& from) {
    Place(from);
    PressJump(StickToward(0.0f, 1.0f));
    bool hung = false;
    kit_.StepUntil(
        [&] {
          kit_.Pad(0, StickToward(0.0f, 1.0f));
          hung = Hang() != nullptr;
          return hung || (hero_->onGround && hero_->GetScript() == main_);
        },
        240);
    kit_.Pad(0, platform::GamePadState{});
    return hung;
  }
};

TEST_F(KitHeroHang, AJumpIntoAWallHangsHimFromAGrabbableLipThatIsFlatEnough) {
  struct Case {
    const char* what;
    Vector3 from;
    bool hangs;
  };
  const Case cases[] = {
      {"lip platform", Vector3(19.0f, 0.0f, 8.0f - kRunUp), true},
      {"top normal y 0.81", Vector3(19.0f, 0.0f, 28.0f - kRunUp), true},
      {"top normal y 0.79", Vector3(19.0f, 0.0f, 20.0f - kRunUp), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool hung = JumpIntoTheWall(c.from);
    EXPECT_EQ(hung, c.hangs);
    if (!hung) continue;
    // Against the wall under its edge (its south face), facing it.
    const Vector3 at = hero_->GetWorldPosition();
    EXPECT_NEAR(at.y, kLipTop, 0.05f);
    EXPECT_LT(at.z, c.from.z + kRunUp);
    EXPECT_GT(at.z, c.from.z + kRunUp - hero_->GetRadius());
    EXPECT_GT(hero_->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).z, 0.99f);
    EXPECT_EQ(main_->state, TaddoMain::kStopped);
    // Out of reach while he hangs.
    ASSERT_TRUE(kit_.Step());
    EXPECT_FALSE(hero_->CanBeDamaged());
    Hang()->Kill();
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround && hero_->GetScript() == main_; }, 240));
  }
}

TEST_F(KitHeroHang, TheStickForwardClimbsHimOntoTheTop) {
  ASSERT_TRUE(JumpIntoTheWall(Vector3(19.0f, 0.0f, kLipSouth - kRunUp)));
  ASSERT_TRUE(kit_.StepUntil([&] { return Hang() == nullptr || Hang()->hangState == TaddoHang::kHanging; }, 240));
  ASSERT_NE(Hang(), nullptr);
  const platform::GamePadState ahead = StickToward(0.0f, 1.0f);
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        kit_.Pad(0, ahead);
        return hero_->GetScript() == main_;
      },
      600));
  // He stands at the top of the wall, on its edge, in control.
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  EXPECT_NEAR(hero_->GetWorldPosition().y, kLipTop, 0.05f);
  EXPECT_TRUE(hero_->controlEnabled);
  // Walking on takes him onto the top.
  ASSERT_TRUE(kit_.Step(60));
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit_.Step(10));
  const Vector3 at = hero_->GetWorldPosition();
  EXPECT_NEAR(at.y, kLipTop, 1e-3f);
  EXPECT_GT(at.z, kLipSouth + hero_->GetRadius());
}

TEST_F(KitHeroHang, PullingBackDropsHimOnlyOnceTheGrabIsDone) {
  ASSERT_TRUE(JumpIntoTheWall(Vector3(19.0f, 0.0f, kLipSouth - kRunUp)));
  const platform::GamePadState back = StickToward(0.0f, -1.0f);
  kit_.Pad(0, back);
  // Through the grab clip he holds on.
  ASSERT_EQ(Hang()->hangState, TaddoHang::kGrab);
  while (Hang() != nullptr && Hang()->hangState == TaddoHang::kGrab) {
    ASSERT_NEAR(hero_->GetWorldPosition().y, kLipTop, 0.05f);
    ASSERT_TRUE(kit_.Step());
  }
  // Then he lets go, away from the wall, and lands below.
  ASSERT_TRUE(kit_.StepUntil([&] { return Hang() == nullptr; }, 10));
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround && hero_->GetScript() == main_; }, 240));
  EXPECT_NEAR(hero_->GetWorldPosition().y, 0.0f, 1e-3f);
  EXPECT_LT(hero_->GetWorldPosition().z, kLipSouth);
}

// The walk-off grab is for slow walkers: below TADDO_MAX_GRAB_SPEED (1.2) only. His run
// speed is tuned to the speed of the case.
TEST_F(KitHeroYardTuned, WalkingOffTheLipAtOnePointOneHangsHimButAtOnePointThreeHeFalls) {
  struct Case {
    float speed;
    bool hangs;
  };
  for (const Case& c : {Case{1.1f, true}, Case{1.3f, false}}) {
    SCOPED_TRACE(c.speed);
    Globals& globals = GetGlobals();
    hero_->ComputeJumpVelocities();
    globals.taddoRunningJumpDist = c.speed * 2.0f * hero_->runningJumpSpeed / hero_->GetGravity();
    hero_->ComputeJumpVelocities();
    ASSERT_NEAR(hero_->runSpeed, c.speed, 1e-4f);

    // On the top, walking south (he turns to it as he starts) off its south edge at full
    // stick.
    Place(Vector3(19.0f, kLipTop, 10.5f));
    const platform::GamePadState south = StickToward(0.0f, -1.0f);
    bool hung = false;
    float speedAtEdge = 0.0f;
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          kit_.Pad(0, south);
          hung = dynamic_cast<TaddoHang*>(hero_->GetScript()) != nullptr;
          if (hero_->onGround && !hung) speedAtEdge = hero_->currentSpeed;
          return hung || hero_->GetWorldPosition().y < kLipTop - 0.5f;  // fallen: the ground is a lip lower
        },
        600));
    kit_.Pad(0, platform::GamePadState{});
    EXPECT_NEAR(speedAtEdge, c.speed, 1e-3f);
    EXPECT_EQ(hung, c.hangs);
    if (hung) {
      // Turned round, under the edge he left.
      const Vector3 at = hero_->GetWorldPosition();
      EXPECT_NEAR(at.y, kLipTop, 0.05f);
      EXPECT_LT(at.z, kLipSouth);
      EXPECT_GT(at.z, kLipSouth - hero_->GetRadius());
      EXPECT_GT(hero_->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).z, 0.99f);
      hero_->GetScript()->Kill();
      ASSERT_TRUE(kit_.Step());
    } else {
      // Off the edge and down to the ground.
      ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround && hero_->GetScript() == main_; }, 600));
      EXPECT_NEAR(hero_->GetWorldPosition().y, 0.0f, 1e-3f);
    }
  }
}

}  // namespace
