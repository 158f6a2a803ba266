// The bayou's bird: a new startle radius each time it settles (idle or walking),
// drawn from the engine's generator, the wider return distance, and an idle turn
// or a landing followed by another idle turn.

#include <gtest/gtest.h>

#include "foundation/CoreSystem.h"
#include "levels/bayou/fanboatrace/TorvaBirdMain.h"
#include "shared/SwitchTestSupport.h"

namespace {

class TorvaBirdTest : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    saved_ = CoreSystem::Instance().GetRandomState();
    hero->SetWorldPosition(Vector3(100.0f, 0.0f, 100.0f));
    bird = Make<TorvaBirdMain>("torvabird01");
  }
  void TearDown() override {
    CoreSystem::Instance().SetRandomState(saved_);
    SwitchFixture::TearDown();
  }
  // The generator's next number will be `next`: the state steps to (x, c) = (0, next).
  static void NextRandomWillBe(uint32_t next) { CoreSystem::Instance().SetRandomState(RandomState{0u, next}); }

  TorvaBirdMain* bird = nullptr;

 private:
  RandomState saved_{};
};

TEST_F(TorvaBirdTest, EachSettleDrawsANewRadiusAndFlightKeepsIt) {
  EXPECT_EQ(bird->state, AmbientBirdMain::kStateIdle);
  EXPECT_EQ(bird->returnDistance, 30.0f);
  EXPECT_GE(bird->scareRadius, 5.0f);
  EXPECT_LE(bird->scareRadius, 20.0f);
  struct Case {
    int32_t state;
    uint32_t next;
    float radius;  // -1: the radius stays
  };
  const Case cases[] = {
      {AmbientBirdMain::kStateIdle, 0x80000000u, 12.5f},
      {AmbientBirdMain::kStateWalk, 0u, 5.0f},
      {AmbientBirdMain::kStateIdle, 0x40000000u, 8.75f},
      {AmbientBirdMain::kStateFlyAway, 0x80000000u, -1.0f},
      {AmbientBirdMain::kStateGone, 0x80000000u, -1.0f},
      {AmbientBirdMain::kStateLand, 0x80000000u, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    bird->scareRadius = 99.0f;
    bird->returnDistance = 1.0f;
    NextRandomWillBe(c.next);
    bird->SetState(c.state);
    if (c.radius < 0.0f) {
      EXPECT_EQ(bird->scareRadius, 99.0f);
      EXPECT_EQ(bird->returnDistance, 1.0f);
    } else {
      EXPECT_FLOAT_EQ(bird->scareRadius, c.radius);
      EXPECT_EQ(bird->returnDistance, 30.0f);
    }
  }
}

TEST_F(TorvaBirdTest, AnIdleTurnOrALandingEndsInAnotherIdleTurn) {
  struct Case {
    int32_t from;
    int32_t to;
  };
  const Case cases[] = {
      {AmbientBirdMain::kStateIdle, AmbientBirdMain::kStateIdle},
      {AmbientBirdMain::kStateLand, AmbientBirdMain::kStateIdle},
      {AmbientBirdMain::kStateFlyAway, AmbientBirdMain::kStateGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    bird->SetState(c.from);
    bird->scareRadius = 99.0f;
    NextRandomWillBe(0u);
    bird->OnAnimationFinished();
    EXPECT_EQ(bird->state, c.to);
    if (c.to == AmbientBirdMain::kStateIdle) {
      EXPECT_FLOAT_EQ(bird->scareRadius, 5.0f);
    }
  }
}

TEST_F(TorvaBirdTest, TheHeroStartlesItOnlyInsideTheDrawnRadius) {
  struct Case {
    uint32_t next;
    bool startled;
  };
  // The hero 10 units off: beyond a radius of 5, inside one of 12.5.
  const Case cases[] = {{0u, false}, {0x80000000u, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    NextRandomWillBe(c.next);
    bird->SetState(AmbientBirdMain::kStateIdle);
    hero->SetWorldPosition(bird->GetNode()->GetWorldPosition() + Vector3(10.0f, 0.0f, 0.0f));
    bird->Update();
    EXPECT_EQ(bird->state == AmbientBirdMain::kStateFlyAway, c.startled);
  }
}

}  // namespace
