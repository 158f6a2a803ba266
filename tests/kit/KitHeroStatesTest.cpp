// The hero's states that wait on their clips, driven through the kit: each plays its own
// clip and lasts as long as it, and its end (or the event inside it) hands him on: the
// headslam from a jump, the whammy's cast, and the short states other code pushes on him.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KitHeroYard.h"
#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "player/TaddoFlat.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

namespace {

using hero_yard::kAttack;

// The clip a model plays, by its name, and that clip's length.
std::string PlayingClip(const GatorNode& node) {
  const AnimationInstanceRef playing = node.GetAnimation();
  return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
}
float PlayingClipLength(const GatorNode& node) {
  const AnimationInstanceRef playing = node.GetAnimation();
  return playing && playing->GetClip() ? playing->GetClip()->GetDuration() : 0.0f;
}

class KitHeroStates : public hero_yard::KitHeroYard {
 protected:
  void SetUp() override {
    KitHeroYard::SetUp();
    if (HasFatalFailure()) return;
    hero_->fields.powers |= kMoveHeadSlam | kMovePunch;
  }

  void Press(std::uint16_t buttons) {
    platform::GamePadState press;
    press.buttons = buttons;
    kit_.Pad(0, press);
    ASSERT_TRUE(kit_.Step());
    kit_.Pad(0, platform::GamePadState{});
  }
};

TEST_F(KitHeroStates, TheHeadslamTakesOffFallsAndLandsOnItsClipsAndItsLandingLetsHimAttackAgain) {
  PressJump();
  ASSERT_TRUE(kit_.Step(6));
  ASSERT_FALSE(hero_->onGround);
  Press(kAttack);
  ASSERT_EQ(main_->state, TaddoMain::kHeadslamStart);
  EXPECT_EQ(PlayingClip(*hero_), "taddo_headslamattack_start");

  // Each state on its own clip; the landing's "triggerend" ends the attack before its clip
  // ends and hands him back to standing.
  std::vector<std::pair<int32_t, std::string>> seen;
  bool attackOverInImpact = false;
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        if (main_->state == TaddoMain::kIdle) return true;
        if (seen.empty() || seen.back().first != main_->state) seen.emplace_back(main_->state, PlayingClip(*hero_));
        if (main_->state == TaddoMain::kHeadslamImpact && !main_->attackInProgress) attackOverInImpact = true;
        return false;
      },
      240));
  const std::vector<std::pair<int32_t, std::string>> expected = {
      {TaddoMain::kHeadslamStart, "taddo_headslamattack_start"},
      {TaddoMain::kHeadslamFall, "taddo_headslamattack_fall"},
      {TaddoMain::kHeadslamImpact, "taddo_headslamattack_hit"},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(attackOverInImpact) << "the landing clip never ended the attack";
  ASSERT_TRUE(hero_->onGround);
  ASSERT_TRUE(kit_.Step(2));
  Press(kAttack);
  EXPECT_EQ(main_->state, TaddoMain::kSlap);
}

// Pushed by hand as the objects that push them would: tests only that each plays its clip,
// lasts as long as it and hands him back with his control.
TEST_F(KitHeroStates, AShortStatePushedOnHimPlaysItsClipAndEndsWithIt) {
  struct Case {
    const char* script;
    const char* clip;
  };
  const Case cases[] = {{"TaddoSwitch", "taddo_switch"}, {"TaddoDrinkjug", "taddo_knowhow"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_TRUE(kit_.Step(2));
    const std::string name = ToLower(c.script);
    ASSERT_TRUE(CoreServices::GetHero().PushStateScript(c.script));
    ASSERT_EQ(TopScript(), name);
    EXPECT_EQ(PlayingClip(*hero_), c.clip);
    const int frames = static_cast<int>(PlayingClipLength(*hero_) * 60.0f);
    ASSERT_GT(frames, 10);
    ASSERT_TRUE(kit_.Step(frames - 3));
    EXPECT_EQ(TopScript(), name) << "it ended before its clip";
    ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddomain"; }, 30)) << "it outlasted its clip";
    EXPECT_TRUE(hero_->controlEnabled);
    EXPECT_TRUE(hero_->handsFree);
  }

  // Squashed flat: flattened until told to recover, then back up on the recovery clip.
  ASSERT_TRUE(CoreServices::GetHero().PushStateScript("TaddoFlat"));
  ASSERT_EQ(TopScript(), "taddoflat");
  EXPECT_EQ(PlayingClip(*hero_), "taddo_flatten");
  // Told to recover by hand, as a blow that flattens him tells him: tests the clips alone.
  hero_->GetScript()->HandleMessage(nullptr, TaddoFlat::kMessageRecoverAfter, 1);
  ASSERT_TRUE(kit_.Step(50));
  EXPECT_EQ(PlayingClip(*hero_), "taddo_flatten");
  ASSERT_TRUE(kit_.StepUntil([&] { return PlayingClip(*hero_) == "taddo_flatten_recover"; }, 30));
  ASSERT_TRUE(kit_.Step(10));
  EXPECT_EQ(TopScript(), "taddoflat") << "it ended before its recovery clip";
  ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddomain"; }, 60));
}

// In his combat arena, which offers the frost doll whammy.
class KitHeroWhammy : public KitHeroStates {
 protected:
  std::string LevelName() const override { return "taddo_combat"; }
  std::string ZoneName() const override { return "arena"; }
};

TEST_F(KitHeroWhammy, HeCastsOnHisPowerClipUntilTheWhammyIsDone) {
  // He has learned the doll and holds a full skull.
  hero_->SetBeadBarCount(1);
  hero_->AddPower("whammyfrostdoll", true);
  hero_->FillBeadsToNextBar();
  ASSERT_EQ(hero_->nextWhammy, "whammyfrostdoll");
  platform::GamePadState press;
  press.leftTrigger = 255;
  press.rightTrigger = 255;
  kit_.Pad(0, press);
  ASSERT_TRUE(kit_.Step());
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_EQ(TopScript(), "taddowhammymain");
  EXPECT_EQ(PlayingClip(*hero_), "taddo_powerupidle");
  EXPECT_TRUE(hero_->GetAnimation()->IsLooping());
  ASSERT_TRUE(kit_.Step(60));
  EXPECT_EQ(PlayingClip(*hero_), "taddo_powerupidle");
  ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddomain"; }, 600));
  EXPECT_TRUE(hero_->controlEnabled);
}

}  // namespace
