// Pad presses reach the hero from the first frame he can act on them: on arrival in a zone
// as his walk-in ends, and on the first press after keyboard play; and with no pad, the keys
// are the player's device.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/TaddoGameOptions.h"
#include "kit/GameKit.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"
#include "ui/HelpUI.h"

namespace {

InputManager& Input() { return *TorvaEngine::Instance()->GetInputManager(); }

class KitPadPress : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit_.Start()) << kit_.Error();
    // The pad is in before the level, as a player's is.
    kit_.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit_.Step(2));
    // The hero's yard has no fly-through: he has his control once he has walked in.
    // Tests the first press alone, in the test yard no new game reaches.
    ASSERT_TRUE(kit_.LoadLevel("taddo_base", "yard")) << kit_.Error();
  }
  void TearDown() override { kit_.Shutdown(); }

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit_.FindCritter("Taddo")); }

  // One frame of A; true when he left the ground on it.
  ::testing::AssertionResult JumpsOnOnePress() {
    Taddo* hero = Hero();
    if (hero == nullptr) return ::testing::AssertionFailure() << "no hero";
    const auto* main = dynamic_cast<const TaddoMain*>(hero->GetScriptStack().front());
    platform::GamePadState pad;
    pad.buttons = platform::PadButton::A;
    kit_.Pad(0, pad);
    const bool stepped = kit_.Step(1);
    kit_.Pad(0, platform::GamePadState{});
    if (!stepped) return ::testing::AssertionFailure() << kit_.Error();
    if (main == nullptr || main->state != TaddoMain::kJumpStart || hero->velocity.y <= 0.0f) {
      return ::testing::AssertionFailure() << "state " << (main != nullptr ? main->state : -1) << ", rising at "
                                           << hero->velocity.y;
    }
    return ::testing::AssertionSuccess();
  }

  GameKit kit_;
};

TEST_F(KitPadPress, APressOnTheFirstFrameOfControlAfterArrivalIsActedOn) {
  bool walkedIn = false;
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        const Taddo* hero = Hero();
        if (hero == nullptr) return false;
        walkedIn = walkedIn || (hero->GetScript() != nullptr && hero->GetScript()->GetClassName() == "taddowalkin");
        return hero->controlEnabled && hero->onGround;
      },
      240));
  // His walk-in held him until now: this is the arrival itself.
  ASSERT_TRUE(walkedIn);
  EXPECT_TRUE(JumpsOnOnePress());
}

TEST_F(KitPadPress, TheFirstPressAfterKeyboardPlayIsActedOn) {
  ASSERT_TRUE(kit_.StepUntilLoaded());
  Taddo* hero = Hero();
  ASSERT_NE(hero, nullptr);
  // A second of walking on the keys hands the game to the keyboard.
  const int forward = GetGameOptions().keyForward;
  kit_.Key(forward, true);
  ASSERT_TRUE(kit_.Step(60));
  kit_.Key(forward, false);
  ASSERT_TRUE(kit_.StepUntil([&] { return hero->onGround && hero->currentSpeed == 0.0f; }, 120));
  ASSERT_TRUE(Input().IsKeyboardMouseActive());

  EXPECT_TRUE(JumpsOnOnePress());
  EXPECT_FALSE(Input().IsKeyboardMouseActive());
}

// A player with no pad at all: his keys are his device from their first use in a new
// game, so they move the hero and the pause's legend names keys.
TEST(KitKeyboardOnly, WithNoPadTheKeysMoveTheHeroOfANewGameAndTheLegendNamesThem) {
  GameKit kit;
  ASSERT_TRUE(kit.Start()) << kit.Error();
  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  Taddo* hero = dynamic_cast<Taddo*>(kit.FindCritter("Taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 600));
  const Vector3 start = hero->GetWorldPosition();
  const int forward = GetGameOptions().keyForward;
  kit.Key(forward, true);
  ASSERT_TRUE(kit.Step(60));
  kit.Key(forward, false);
  ASSERT_TRUE(kit.Step(10));
  EXPECT_TRUE(Input().IsKeyboardMouseActive());
  // He starts slowly: half a unit in the second.
  EXPECT_GT((hero->GetWorldPosition() - start).LengthSquared(), 0.04f);

  kit.Key(platform::VK_ESCAPE, true);
  ASSERT_TRUE(kit.Step(1));
  kit.Key(platform::VK_ESCAPE, false);
  ASSERT_TRUE(kit.Step(1));
  ASSERT_NE(HUDUI::Get(), nullptr);
  ASSERT_TRUE(HUDUI::Get()->pauseOpen);
  EXPECT_EQ(HelpUI::GetControlTexts(), (std::array<std::u16string, 3>{u"Q", u"O", u"Esc"}));
  kit.Shutdown();
}

}  // namespace
