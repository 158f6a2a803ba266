// The front end as a player meets it: the program started on our data with the real
// interface, driven by a pad and then by the keyboard, from the title flight through the
// menu ring, the options and the saved games, to a new game in the demo level.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "platform/VirtualKeys.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "ui/FrontEndMenu.h"
#include "ui/FrontEndUI.h"
#include "ui/ZumboShopLevelMain.h"

namespace {

using Shop = ZumboShopLevelMain;

constexpr int kFrontEndFrames = 900;
// The opening cutscene's shots, with room to spare.
constexpr int kCutsceneFrames = 3000;

class KitFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override { FirstTitle() = true; }
  void TearDown() override { kit.Shutdown(); }

  std::string CameraName() const {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? cameras->GetCurrentName() : std::string();
  }

  // One frame with the buttons of pad 0 down, then one with them up.
  bool PressPad(uint16_t buttons) {
    platform::GamePadState state;
    state.buttons = buttons;
    kit.Pad(0, state);
    if (!kit.Step(1)) return false;
    kit.Pad(0, platform::GamePadState{});
    return kit.Step(1);
  }

  bool PressKey(int key) {
    kit.Key(key, true);
    if (!kit.Step(1)) return false;
    kit.Key(key, false);
    return kit.Step(1);
  }

  // Held down while the keyboard repeats it a few times, then let go.
  bool HoldKey(int key, int repeats) {
    for (int press = 0; press <= repeats; ++press) {
      kit.Key(key, true);
      if (!kit.Step(1)) return false;
    }
    kit.Key(key, false);
    return kit.Step(1);
  }

  // Until the state is reached and no menu camera flies.
  bool Reach(int32_t state) {
    return kit.StepUntil([state] { return CurrentMenuState() == state && !MenuCameraMoving(); }, kFrontEndFrames);
  }

  // The title flies from the shop's door to the counter, and the title waits for start.
  void FlyTheTitle() {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded());
    EXPECT_EQ(CurrentMenuState(), Shop::kFlythrough);
    EXPECT_EQ(CameraName(), "camera_continue");
    // The chapter book and the cutscene's dust wait hidden.
    const Critter* book = kit.FindCritter("chapterBook");
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->TestFlags(TorvaSceneNode::kFlagHidden));
    const TorvaParticleManager* particles = TorvaParticleManager::Get();
    const FireFlyNode* dust = particles != nullptr ? particles->FindEffect("debrisspin") : nullptr;
    ASSERT_NE(dust, nullptr);
    EXPECT_TRUE(dust->TestFlags(TorvaSceneNode::kFlagHidden));
    const Vector3 start = kit.CurrentCamera()->GetWorldPosition();
    ASSERT_TRUE(kit.Step(60));
    EXPECT_GT((kit.CurrentCamera()->GetWorldPosition() - start).LengthSquared(), 0.25f) << "the title flies";
    ASSERT_TRUE(Reach(Shop::kWaitForStart));
  }

  GameKit kit;
};

uint16_t Button(int number) { return static_cast<uint16_t>(1u << number); }

TEST_F(KitFrontEndTest, APadTurnsTheMenuRingOpensItsPagesAndStartsANewGame) {
  FlyTheTitle();
  // B is not start.
  ASSERT_TRUE(PressPad(Button(PadButtonNumber::B)));
  ASSERT_TRUE(kit.Step(10));
  EXPECT_EQ(CurrentMenuState(), Shop::kWaitForStart);
  ASSERT_TRUE(PressPad(Button(PadButtonNumber::Start)));
  ASSERT_TRUE(Reach(Shop::kContinue));

  struct Turn {
    int button;
    int32_t state;
    const char* camera;
  };
  // Round the ring to the right, then back to the left.
  for (const Turn& turn : {Turn{PadButtonNumber::DPadRight, Shop::kNewGame, "camera_newgame"},
                           Turn{PadButtonNumber::DPadRight, Shop::kSavedGame, "camera_savedgame"},
                           Turn{PadButtonNumber::DPadRight, Shop::kExtras, "camera_chapters"},
                           Turn{PadButtonNumber::DPadRight, Shop::kContinue, "camera_continuea"},
                           Turn{PadButtonNumber::DPadLeft, Shop::kExtras, "camera_continuea"},
                           Turn{PadButtonNumber::DPadLeft, Shop::kSavedGame, "camera_options"}}) {
    ASSERT_TRUE(PressPad(Button(turn.button)));
    EXPECT_TRUE(MenuCameraMoving()) << turn.camera;
    EXPECT_EQ(CameraName(), turn.camera);
    ASSERT_TRUE(Reach(turn.state)) << turn.camera;
  }

  // The saved games open and close.
  ASSERT_TRUE(PressPad(Button(PadButtonNumber::A)));
  ASSERT_TRUE(Reach(Shop::kChooseSavedGame));
  ASSERT_TRUE(PressPad(Button(PadButtonNumber::B)));
  ASSERT_TRUE(Reach(Shop::kSavedGame));

  // The options open from the extras and close again.
  ASSERT_TRUE(PressPad(Button(PadButtonNumber::DPadRight)));
  ASSERT_TRUE(Reach(Shop::kExtras));
  ASSERT_TRUE(PressPad(Button(PadButtonNumber::A)));
  ASSERT_TRUE(Reach(Shop::kOptions));
  ASSERT_TRUE(PressPad(Button(PadButtonNumber::B)));
  ASSERT_TRUE(Reach(Shop::kExtras));

  // A new game: it leaves the shop for the demo level.
  ASSERT_TRUE(PressPad(Button(PadButtonNumber::DPadRight)));
  ASSERT_TRUE(Reach(Shop::kContinue));
  ASSERT_TRUE(PressPad(Button(PadButtonNumber::DPadRight)));
  ASSERT_TRUE(Reach(Shop::kNewGame));
  ASSERT_TRUE(PressPad(Button(PadButtonNumber::A)));
  EXPECT_GE(CurrentMenuState(), Shop::kLaunchNewGame);
  // A new save has not seen the opening cutscene, so it cannot be skipped: it plays its
  // fifteen shots (about 38 s), and its end starts the game in the demo level.
  ASSERT_TRUE(kit.StepUntil([this] { return kit.CurrentZone() == "courtyard"; }, kCutsceneFrames));
  ASSERT_EQ(kit.CurrentZone(), "courtyard") << kit.CurrentLevel();
  ASSERT_TRUE(kit.StepUntilLoaded());
}

TEST_F(KitFrontEndTest, TheKeyboardTurnsTheRingAndEscapeOnTheMainMenuQuits) {
  FlyTheTitle();
  ASSERT_TRUE(PressKey(platform::VK_RETURN));
  ASSERT_TRUE(Reach(Shop::kContinue));
  for (const auto& [key, state] : {std::pair{platform::VK_LEFT, Shop::kExtras},
                                   std::pair{platform::VK_LEFT, Shop::kSavedGame},
                                   std::pair{platform::VK_RIGHT, Shop::kExtras}}) {
    ASSERT_TRUE(PressKey(key));
    ASSERT_TRUE(Reach(state)) << key;
  }
  // The Enter that opens the options, held until it repeats, opens nothing in them: one
  // Escape leaves them.
  ASSERT_TRUE(HoldKey(platform::VK_RETURN, 3));
  ASSERT_TRUE(Reach(Shop::kOptions));
  EXPECT_EQ(GetGameOptions().hReverseCam, 0);
  ASSERT_TRUE(PressKey(platform::VK_ESCAPE));
  ASSERT_TRUE(Reach(Shop::kExtras));
  EXPECT_FALSE(TorvaEngine::IsQuitRequested()) << "the Escape that closed the options does not quit";

  // The quit flag lasts for the process: the quit runs in a child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The run ends with the quit: Step says so, and the state says why.
        PressKey(platform::VK_ESCAPE);
        std::exit(TorvaEngine::IsQuitRequested() ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
}

// A player with no pad starts the game from the keyboard: the first title names its key, and
// names the pad's START once a pad is plugged in.
TEST_F(KitFrontEndTest, WithNoPadTheFirstTitleReadsPressEnter) {
  FlyTheTitle();
  const auto* shop = dynamic_cast<Shop*>(kit.Levels()->currentLevel->levelScript);
  ASSERT_NE(shop, nullptr);
  const auto line = [shop] {
    return shop->GetFrontEnd()->lines.size() == 1 ? ToNarrow(shop->GetFrontEnd()->lines[0].text) : std::string("?");
  };
  EXPECT_EQ(line(), "Press Enter");
  ASSERT_TRUE(kit.Step(30));
  EXPECT_EQ(line(), "Press Enter");

  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.Step(2));
  EXPECT_FALSE(TorvaEngine::Instance()->GetInputManager()->IsKeyboardMouseActive());
  EXPECT_EQ(line(), ToNarrow(GetLocalizedStrings().GetString("pressstart", true)));
  EXPECT_NE(line(), "Press Enter");
}

// A keyboard player with no pad keeps the keyboard as his device when a quit from the
// pause takes him back to the shop: its legends name keys, not pad buttons.
TEST_F(KitFrontEndTest, WithNoPadTheKeyboardStaysThePlayersDeviceBackInTheShop) {
  FlyTheTitle();
  ASSERT_TRUE(PressKey(platform::VK_RETURN));
  ASSERT_TRUE(Reach(Shop::kContinue));
  const InputManager& input = *TorvaEngine::Instance()->GetInputManager();
  ASSERT_TRUE(input.IsKeyboardMouseActive());

  // Tests the device kept after a quit alone: loaded straight in, past the new game's cutscene.
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "courtyard")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  for (const int key : {platform::VK_ESCAPE, static_cast<int>('Q'), platform::VK_RETURN}) ASSERT_TRUE(PressKey(key));
  ASSERT_TRUE(kit.StepUntil([this] { return kit.CurrentLevel() == kGameFileNames.shopLevel; }, 60));
  ASSERT_TRUE(kit.StepUntilLoaded());
  ASSERT_TRUE(Reach(Shop::kContinue));
  EXPECT_TRUE(input.IsKeyboardMouseActive());
  EXPECT_EQ(ToNarrow(GetLocalizedStrings().GetString("pressb", true)), "Esc Back");
}

}  // namespace
