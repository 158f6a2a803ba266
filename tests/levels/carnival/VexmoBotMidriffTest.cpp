/*
 * Strikes with the midriff's fist and sends it messages, then checks the hero, the camera shake,
 * the sounds and the clip being played. SetUp puts the right hand at kRobotHand; the tests place
 * the hero relative to it and fire "trigger_smack" by hand. The head is a recording target, so
 * what the midriff tells it ends up in head->log. The hero's script and hit timer carry over from
 * blow to blow, which is why the table sets them again on each row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "levels/carnival/VexmoBotTestSupport.h"
#include "levels/carnival/bumpoff/VexmoBotSupport.h"
#include "world/AnimationInstance.h"

namespace {

// The hand swings 4 above the midriff's origin.
const Vector3 kRobotMidriffAt{0.0f, 10.0f, 24.0f};
// The midriff's (0, 10, 24) plus the hand bone's (1, 4, 0) from SetUp; if one changes, the others
// must follow.
const Vector3 kRobotHand{1.0f, 14.0f, 24.0f};

class VexmoBotMidriffTest : public vexmobot_test::RobotFixture {
 protected:
  void SetUp() override {
    RobotFixture::SetUp();
    midriff = MakePart<VexmoBotMidriffMain>("vexmobotmidriff", {{"handRight", {1.0f, 4.0f, 0.0f}}}, kRobotMidriffAt);
    head = Make<switch_test::RecordingTarget>("vexmobothead");
  }
  int32_t HandBone() const {
    return dynamic_cast<GatorNode*>(midriff->GetNode())->GetModel()->FindBone("handRight");
  }
  VexmoBotMidriffMain* midriff = nullptr;
  switch_test::RecordingTarget* head = nullptr;
};

TEST_F(VexmoBotMidriffTest, ASmackFlattensOnlyAHeroUpToFiveBelowTheHandAndWithinTwoAcross) {
  struct Case {
    const char* name;
    Vector3 offset;  // hero - hand
    float hitTimer;
    bool riding;
    bool struck;
    float shake;  // 0: none
  };
  // The fist reaches less than 2 across and from its own level down to 5 below, both heights
  // included. "diagonally out" is within 2 on each axis, but the root of 1.5 * 1.5 + 1.5 * 1.5 is
  // 2.12. The shake is 2 - distance / 6, so 12 below gives 0. A running hit timer stops the blow,
  // not the shake.
  const Case cases[] = {
      {"just below", {0.0f, -1.0f, 0.0f}, 0.0f, false, true, 2.0f - 1.0f / 6.0f},
      {"level with the hand", {0.0f, 0.0f, 0.0f}, 0.0f, false, true, 2.0f},
      {"five below", {0.0f, -5.0f, 0.0f}, 0.0f, false, true, 2.0f - 5.0f / 6.0f},
      {"near the edge", {1.9f, -2.0f, 0.0f}, 0.0f, false, true, 0.0f},
      {"half above", {0.0f, 0.5f, 0.0f}, 0.0f, false, false, 2.0f - 0.5f / 6.0f},
      {"five and a half below", {0.0f, -5.5f, 0.0f}, 0.0f, false, false, 2.0f - 5.5f / 6.0f},
      {"half above, right under", {0.1f, 0.5f, 0.1f}, 0.0f, false, false, 0.0f},
      {"two across", {2.0f, -1.0f, 0.0f}, 0.0f, false, false, 0.0f},
      {"diagonally out", {1.5f, -1.0f, 1.5f}, 0.0f, false, false, 0.0f},
      {"hit timer running", {0.0f, -1.0f, 0.0f}, 0.5f, false, false, 2.0f - 1.0f / 6.0f},
      {"flying the plane", {0.0f, -1.0f, 0.0f}, 0.0f, true, false, -1.0f},
      {"far away", {0.0f, -12.0f, 0.0f}, 0.0f, false, false, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero->PopScriptsToBase();
    hero->SetVehicleName(c.riding ? "tentplane" : "");
    if (c.riding && manager.FindCritter("tentplane") == nullptr) Make<switch_test::RecordingTarget>("tentplane");
    hero->hitTimer = c.hitTimer;
    hero->SetPosition(kRobotHand + c.offset);
    heroCamera->shakeMagnitude = 0.0f;
    log.clear();
    midriff->OnAnimationEvent("trigger_smack", 1.0f, 0.0f, HandBone());
    EXPECT_EQ(HeroTop(), c.struck ? "taddoflat" : "");
    EXPECT_EQ(Logged("vexmobotmidriff > taddo 0"), c.struck);
    if (c.struck) {
      EXPECT_EQ(log, (std::vector<std::string>{"vexmobotmidriff > taddo 0", "vexmobotmidriff > taddo 20"}));
    }
    // A negative entry demands that the camera stays still, a positive one gives the magnitude,
    // and 0 leaves the shake unchecked.
    if (c.shake < 0.0f) {
      EXPECT_EQ(heroCamera->shakeMagnitude, 0.0f);
    } else if (c.shake > 0.0f) {
      EXPECT_NEAR(heroCamera->shakeMagnitude, c.shake, 1e-4f);
    }
  }
}

// A fist that comes down every second, faster than he gets up: he is struck once, lies flat
// for as long as that blow says, and only once he is up can the fist strike him again.
TEST_F(VexmoBotMidriffTest, AFlattenedHeroUnderARepeatingFistIsStruckOnceUntilHeIsUp) {
  // Placed under the fist, whose blows are sent by hand: tests the fist's timing alone.
  hero->SetPosition(kRobotHand + Vector3(0.0f, -1.0f, 0.0f));
  midriff->OnAnimationEvent("trigger_smack", 1.0f, 0.0f, HandBone());
  ASSERT_EQ(HeroTop(), "taddoflat");
  TorvaScript* flat = hero->GetScript();
  for (int blow = 1; blow <= 2; ++blow) {
    // Blows fall at 0, 1 and 2 seconds, the last two on a hero already flat. The script must stay
    // the same object, since a new one of the same class would mean that he was struck again. The
    // 1.1 seconds after the loop bring the total to 3.1, just past his 3 seconds on the ground.
    Run(1.0f, {flat});
    // The next blow, sent by hand.
    midriff->OnAnimationEvent("trigger_smack", 1.0f, 0.0f, HandBone());
    EXPECT_EQ(hero->GetScript(), flat) << "blow " << blow;
  }
  EXPECT_EQ(Count("vexmobotmidriff > taddo 0"), 1u);
  // Up when the first blow said, 3 seconds after it.
  Run(1.1f, {flat});
  EXPECT_EQ(hero->GetScript(), heroBase);
  // A blow once he is up, sent by hand.
  midriff->OnAnimationEvent("trigger_smack", 1.0f, 0.0f, HandBone());
  EXPECT_EQ(HeroTop(), "taddoflat");
  EXPECT_EQ(Count("vexmobotmidriff > taddo 0"), 2u);
}

TEST_F(VexmoBotMidriffTest, EverySmackIsHeardWithTheNextOfFourImpactSounds) {
  // Out of the fist's reach, so no flattening gets in the way of the sounds.
  hero->SetPosition({50.0f, 0.0f, 0.0f});
  std::vector<std::string> heard;
  for (int i = 0; i < 8; ++i) {
    midriff->OnAnimationEvent("trigger_smack", 1.0f, 0.0f, HandBone());
    // Falling back to 0 is no smack.
    midriff->OnAnimationEvent("trigger_smack", 0.0f, 1.0f, HandBone());
  }
  // No frame runs during the loop, so the sound nodes of all eight smacks are still there to be
  // counted; sixteen would mean that the fall back to 0 counts too.
  heard = SoundsOn(midriff->GetNode());
  ASSERT_EQ(heard.size(), 8u);
  const std::vector<std::string> four = {"kbm_handimp01", "kbm_handimp02", "kbm_handimp03", "kbm_handimp04"};
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_NE(std::find(four.begin(), four.end(), heard[i]), four.end()) << heard[i];
    // The one just heard goes to the back of the bag.
    if (i > 0) {
      EXPECT_NE(heard[i], heard[i - 1]) << i;
    }
  }
}

TEST_F(VexmoBotMidriffTest, TheHeroOnTheRobotStartsTheArmsWhereTheClipWasAndLeavingReadiesTheHead) {
  midriff->HandleMessage(nullptr, VexmoBotMidriffMain::kMessagePreludeOver, 0);
  auto* node = dynamic_cast<GatorNode*>(midriff->GetNode());
  ASSERT_TRUE(node->GetAnimation());
  EXPECT_TRUE(node->GetAnimation()->GetClip() == vexmobot::Clip("vexmobotmidriff_legsattack001"));
  // 0.2 seconds stays inside the 0.5 second clip. The arms' clip has to begin at the time reached
  // here, or the midriff would jump when the clips change.
  Run(0.2f, {midriff});
  const float reached = node->GetAnimation()->GetTime();
  EXPECT_GT(reached, 0.1f);

  midriff->HandleMessage(nullptr, VexmoBotMidriffMain::kMessageHeroOnRobot, 0);
  EXPECT_EQ(midriff->state, VexmoBotMidriffMain::kStateAttacking);
  EXPECT_TRUE(node->GetAnimation()->GetClip() == vexmobot::Clip("vexmobotmidriff_armsattack001"));
  EXPECT_NEAR(node->GetAnimation()->GetTime(), reached, 1e-4f);
  // Already swinging: a second entry changes nothing.
  Run(0.1f, {midriff});
  const float later = node->GetAnimation()->GetTime();
  midriff->HandleMessage(nullptr, VexmoBotMidriffMain::kMessageHeroOnRobot, 0);
  EXPECT_NEAR(node->GetAnimation()->GetTime(), later, 1e-4f);

  midriff->HandleMessage(nullptr, VexmoBotMidriffMain::kMessageHeroLeftRobot, 0);
  EXPECT_EQ(head->log, std::vector<std::string>{"vexmobotmidriff 20"});
  // The message to the head is all that is checked about leaving; the idle clip is tested by
  // setting the state by hand.
  midriff->SetState(VexmoBotMidriffMain::kStateIdle);
  EXPECT_TRUE(node->GetAnimation()->GetClip() == vexmobot::Clip("vexmobotmidriff_ambientmidriffidle001"));
}

}  // namespace
