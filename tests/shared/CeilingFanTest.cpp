/*
 * Checks the fan's round of waiting, carrying and throwing. The hero's touch pushes a ride script
 * onto his script stack and puts him at the fan's place and rotation, and after three seconds the
 * throw ends that script. An ordinary critter script lies under the ride from the start, so the
 * tests can tell what the throw removes and what it leaves.
 */
#include "shared/CeilingFanMain.h"

#include <gtest/gtest.h>

#include "SwitchTestSupport.h"
#include "world/CollidableNode.h"

namespace {

class CeilingFanTest : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    // His own script at the bottom, as in the game.
    base = new CritterMain(hero);
    hero->AttachScript(base);
    fan = Make<CeilingFanMain>("fan", Vector3(1.0f, 3.0f, 2.0f));
    // Turned by half a radian, so that the hero's matching rotation cannot come from both being
    // unturned.
    fan->GetNode()->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.5f));
  }

  size_t HeroScripts() const { return hero->GetScriptStack().size(); }

  CritterMain* base = nullptr;
  CeilingFanMain* fan = nullptr;
};

TEST_F(CeilingFanTest, TheHeroRidesTheFanThreeSecondsAndIsThrownOff) {
  EXPECT_TRUE(fan->GetNode()->TestFlags(CollidableNode::kFlagCollidable));
  // Only the hero's touch counts.
  fan->OnCollidedBy(1, manager.FindCritter("fan"), nullptr);
  EXPECT_EQ(fan->state, CeilingFanMain::kStateWaiting);

  fan->OnCollidedBy(0, hero, nullptr);
  EXPECT_EQ(fan->state, CeilingFanMain::kStateCarrying);
  ASSERT_NE(hero->GetScript(), nullptr);
  EXPECT_EQ(hero->GetScript()->GetClassName(), "taddoceilingfan");
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(1.0f, 3.0f, 2.0f));
  EXPECT_EQ(*hero->GetRotation(), *fan->GetNode()->GetRotation());
  EXPECT_FALSE(fan->GetNode()->TestFlags(CollidableNode::kFlagCollidable));
  const size_t riding = HeroScripts();
  // A second touch while he rides does nothing.
  fan->SetState(CeilingFanMain::kStateWaiting);
  fan->OnCollidedBy(1, hero, nullptr);
  EXPECT_EQ(fan->state, CeilingFanMain::kStateWaiting);
  EXPECT_EQ(HeroScripts(), riding);
  // Written to the field directly, which resumes the carrying without entering that state a second
  // time.
  fan->state = CeilingFanMain::kStateCarrying;

  Run(2.9f, {fan});
  EXPECT_EQ(fan->state, CeilingFanMain::kStateCarrying);
  // 2.9 + 0.2 = 3.1, so the three seconds run out within this stretch.
  Run(0.2f, {fan});
  EXPECT_EQ(fan->state, CeilingFanMain::kStateThrowing);
  EXPECT_EQ(hero->GetScript(), base) << "the ride is over";
  EXPECT_FLOAT_EQ(hero->hitTimer, 0.5f);
  Run(0.6f, {fan});
  EXPECT_EQ(fan->state, CeilingFanMain::kStateWaiting);
  EXPECT_TRUE(fan->GetNode()->TestFlags(CollidableNode::kFlagCollidable));
}

TEST_F(CeilingFanTest, TheThrowEndsOnlyTheRideNotWhatWasPushedOverIt) {
  fan->OnCollidedBy(0, hero, nullptr);
  TorvaScript* ride = hero->GetScript();
  ASSERT_NE(ride, nullptr);
  auto* over = new CritterMain(hero);
  hero->AttachScript(over);
  ASSERT_EQ(hero->GetScript(), over);
  Run(3.1f, {fan});
  EXPECT_EQ(fan->state, CeilingFanMain::kStateThrowing);
  EXPECT_TRUE(over->IsAlive());
  EXPECT_EQ(hero->GetScript(), over);
  // The ride lies in the middle of the stack here and must be ended there, not by removing
  // whatever is on top.
  EXPECT_FALSE(ride->IsAlive());
  EXPECT_TRUE(base->IsAlive());
}

}  // namespace
