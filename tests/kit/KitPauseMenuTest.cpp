// The pause menu, its legend and the options menu in the demo courtyard with the real
// interface, driven by keys and the pad as a player drives them.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "core/LevelManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "render/assets/TextureCache.h"
#include "render/device/TorvaRenderer.h"
#include "platform/GamePad.h"
#include "platform/HeadlessGpu.h"
#include "platform/VirtualKeys.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"
#include "ui/HelpUI.h"
#include "ui/OptionsMenuGuts.h"
#include "ui/PauseUI.h"

namespace {

constexpr std::uint16_t kPadB = 1u << 13;
constexpr std::uint16_t kPadDpadUp = 1u << 0;
constexpr std::uint16_t kPadDpadDown = 1u << 1;
constexpr std::uint16_t kPadDpadLeft = 1u << 2;
constexpr std::uint16_t kPadStart = 1u << 4;
constexpr std::uint16_t kPadA = 1u << 12;
constexpr std::uint16_t kPadX = 1u << 14;

class KitPauseMenu : public ::testing::Test {
 protected:
  void Start() {
    ASSERT_TRUE(kit_.Start()) << kit_.Error();
    ASSERT_TRUE(kit_.LoadLevel("frenchQuarter", "courtyard")) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    hud_ = HUDUI::Get();
    ASSERT_NE(hud_, nullptr);
    pause_ = dynamic_cast<PauseUI*>(hud_->FindWidget("pause"));
    ASSERT_NE(pause_, nullptr);
    help_ = hud_->FindWidget("help");
    ASSERT_NE(help_, nullptr);
  }
  void TearDown() override { kit_.Shutdown(); }

  void Tap(int key) {
    kit_.Key(key, true);
    ASSERT_TRUE(kit_.Step(1));
    kit_.Key(key, false);
    ASSERT_TRUE(kit_.Step(1));
  }
  // Held down while the keyboard repeats it a few times, then let go.
  void Hold(int key, int repeats) {
    for (int press = 0; press <= repeats; ++press) {
      kit_.Key(key, true);
      ASSERT_TRUE(kit_.Step(1));
    }
    kit_.Key(key, false);
    ASSERT_TRUE(kit_.Step(1));
  }
  void TapPad(std::uint16_t buttons) {
    platform::GamePadState state;
    state.buttons = buttons;
    kit_.Pad(0, state);
    ASSERT_TRUE(kit_.Step(1));
    kit_.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit_.Step(1));
  }
  // The game hands the input to the keyboard once a bound key was used while a connected
  // pad idled for half a second of game time: a walk forward before the pause.
  void UseKeyboard() {
    kit_.Pad(0, platform::GamePadState{});
    kit_.Key('W', true);
    ASSERT_TRUE(kit_.Step(40));
    kit_.Key('W', false);
    ASSERT_TRUE(kit_.Step(1));
    ASSERT_TRUE(Input().IsKeyboardMouseActive());
  }
  InputManager& Input() { return *TorvaEngine::Instance()->GetInputManager(); }
  // A row of the options file as the game last wrote it ("" when absent).
  std::string SavedOption(const std::string& name) const {
    std::ifstream file(kit_.Folder() + "/user/ZumboTaddo/GameSettings.tdf");
    std::string line;
    const std::string start = name + " = ";
    while (std::getline(file, line)) {
      if (line.rfind(start, 0) == 0) return line.substr(start.size());
    }
    return std::string();
  }

  GameKit kit_;
  HUDUI* hud_ = nullptr;
  PauseUI* pause_ = nullptr;
  TorvaSceneNode* help_ = nullptr;
};

TEST_F(KitPauseMenu, MenuCommandsDriveThePausePagesAndTheOptions) {
  Start();
  const float music = GetGameOptions().musicVolume;
  ASSERT_EQ(music, 1.0f);
  Tap(platform::VK_ESCAPE);
  ASSERT_TRUE(hud_->pauseOpen);
  EXPECT_EQ(pause_->page, PauseUI::kPageMain);
  EXPECT_EQ(pause_->levelName, "frenchquarter");
  EXPECT_EQ(pause_->areaName, "courtyard");
  EXPECT_EQ(SoundManager::musicVolume, 0.5f);

  // The options: down to the audio page, the music one step down, at full volume there.
  Tap('O');
  ASSERT_EQ(pause_->page, PauseUI::kPageOptions);
  EXPECT_TRUE(help_->TestFlags(TorvaSceneNode::kFlagHidden));
  OptionsMenuGuts& options = *pause_->GetOptionsMenu();
  Tap(platform::VK_DOWN);
  Tap(platform::VK_RETURN);
  ASSERT_EQ(options.page, OptionsMenuGuts::kPageAudio);
  Tap(platform::VK_LEFT);
  EXPECT_EQ(GetGameOptions().musicVolume, 0.875f);
  EXPECT_EQ(SoundManager::musicVolume, 0.875f);

  // B twice: the options' main page, then back to the pause's, at half volume again.
  TapPad(kPadB);
  EXPECT_EQ(options.page, OptionsMenuGuts::kPageMain);
  EXPECT_EQ(options.selectedRow, 1);
  TapPad(kPadB);
  EXPECT_EQ(pause_->page, PauseUI::kPageMain);
  EXPECT_FALSE(help_->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(SoundManager::musicVolume, 0.4375f);
  EXPECT_TRUE(hud_->pauseOpen);

  // One level with one area so far: nothing to browse.
  EXPECT_FALSE(pause_->HasArrows());
  Tap(platform::VK_RIGHT);
  EXPECT_EQ(pause_->areaName, "courtyard");

  // The quit page, and back out of it with B.
  Tap('Q');
  EXPECT_EQ(pause_->page, PauseUI::kPageQuit);
  TapPad(kPadB);
  EXPECT_EQ(pause_->page, PauseUI::kPageMain);

  // Escape closes the pause; the music plays at the option's volume.
  Tap(platform::VK_ESCAPE);
  EXPECT_FALSE(hud_->pauseOpen);
  EXPECT_EQ(SoundManager::musicVolume, 0.875f);
  GetGameOptions().SetMusicVolume(music);
}

TEST_F(KitPauseMenu, ConfirmingTheQuitReturnsToTheShopWithTheGameClockRunning) {
  Start();
  Tap(platform::VK_ESCAPE);
  ASSERT_TRUE(hud_->pauseOpen);
  Tap('Q');
  ASSERT_EQ(pause_->page, PauseUI::kPageQuit);
  Tap(platform::VK_RETURN);
  ASSERT_TRUE(kit_.StepUntil([&] { return kit_.CurrentLevel() == kGameFileNames.shopLevel; }, 60));
  ASSERT_TRUE(kit_.StepUntilLoaded());
  EXPECT_FALSE(Input().paused);
  const double before = Input().gameTime;
  ASSERT_TRUE(kit_.Step(10));
  EXPECT_GT(Input().gameTime, before);
  ASSERT_NE(HUDUI::Get(), nullptr);
  EXPECT_FALSE(HUDUI::Get()->pauseOpen);
}

TEST_F(KitPauseMenu, TheLegendSwitchesFromKeysToPadGlyphsInTheFrameOfThePress) {
  Start();
  UseKeyboard();
  Tap(platform::VK_ESCAPE);
  ASSERT_TRUE(hud_->pauseOpen);
  EXPECT_EQ(HelpUI::GetControlTexts(), (std::array<std::u16string, 3>{u"Q", u"O", u"Esc"}));
  // A pad button that the pause does not use makes the pad the active device.
  platform::GamePadState state;
  state.buttons = kPadDpadUp;
  kit_.Pad(0, state);
  // The frame that reads the press hands the game to the pad and draws the glyphs.
  ASSERT_TRUE(kit_.Step(1));
  EXPECT_FALSE(Input().IsKeyboardMouseActive());
  EXPECT_EQ(HelpUI::GetControlTexts(), (std::array<std::u16string, 3>{u"\u0103", u"\u0102", u"\u0104"}));
}

// A keyboard player backs out of each page with Escape as a pad player does with B; only
// on the main page does Escape close the pause, and it opens again on the main page.
TEST_F(KitPauseMenu, EscapeBacksOutOfEachPageAndClosesThePauseOnlyFromTheMainPage) {
  Start();
  const float music = GetGameOptions().musicVolume;
  const std::string saved = SavedOption("MUSIC_VOLUME");
  ASSERT_FALSE(saved.empty());
  Tap(platform::VK_ESCAPE);
  ASSERT_TRUE(hud_->pauseOpen);
  Tap('O');
  ASSERT_EQ(pause_->page, PauseUI::kPageOptions);
  OptionsMenuGuts& options = *pause_->GetOptionsMenu();
  Tap(platform::VK_DOWN);
  Tap(platform::VK_RETURN);
  ASSERT_EQ(options.page, OptionsMenuGuts::kPageAudio);
  Tap(platform::VK_LEFT);
  ASSERT_EQ(GetGameOptions().musicVolume, music - 0.125f);

  // The audio page, then the options' main page, which writes the options.
  Tap(platform::VK_ESCAPE);
  ASSERT_TRUE(hud_->pauseOpen);
  EXPECT_EQ(pause_->page, PauseUI::kPageOptions);
  EXPECT_EQ(options.page, OptionsMenuGuts::kPageMain);
  EXPECT_EQ(SavedOption("MUSIC_VOLUME"), saved);
  Tap(platform::VK_ESCAPE);
  ASSERT_TRUE(hud_->pauseOpen);
  EXPECT_EQ(pause_->page, PauseUI::kPageMain);
  EXPECT_FALSE(help_->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(SavedOption("MUSIC_VOLUME"), FormatString("%f;", music - 0.125f));

  // The quit page goes back to the main page too.
  Tap('Q');
  ASSERT_EQ(pause_->page, PauseUI::kPageQuit);
  Tap(platform::VK_ESCAPE);
  ASSERT_TRUE(hud_->pauseOpen);
  EXPECT_EQ(pause_->page, PauseUI::kPageMain);

  Tap(platform::VK_ESCAPE);
  EXPECT_FALSE(hud_->pauseOpen);
  Tap(platform::VK_ESCAPE);
  ASSERT_TRUE(hud_->pauseOpen);
  EXPECT_EQ(pause_->page, PauseUI::kPageMain);
  GetGameOptions().SetMusicVolume(music);
}

// An Enter that opens a page, a view or a key wait is spent there: held long enough to
// repeat, it neither toggles the controls page's first row, nor makes a key row wait, nor
// binds itself to the waiting row. A new press does each.
// START closes the pause from any page; from within the options it leaves them as backing
// out does: what was changed there is written, and the pause opens again on its main page.
TEST_F(KitPauseMenu, PadStartInsideTheOptionsClosesThePauseAndWritesThem) {
  Start();
  const float music = GetGameOptions().musicVolume;
  TapPad(kPadStart);
  ASSERT_TRUE(hud_->pauseOpen);
  TapPad(kPadX);
  ASSERT_EQ(pause_->page, PauseUI::kPageOptions);
  OptionsMenuGuts& options = *pause_->GetOptionsMenu();
  TapPad(kPadDpadDown);
  TapPad(kPadA);
  ASSERT_EQ(options.page, OptionsMenuGuts::kPageAudio);
  TapPad(kPadDpadLeft);
  ASSERT_EQ(GetGameOptions().musicVolume, music - 0.125f);

  TapPad(kPadStart);
  EXPECT_FALSE(hud_->pauseOpen);
  EXPECT_EQ(SavedOption("MUSIC_VOLUME"), FormatString("%f;", music - 0.125f));

  TapPad(kPadStart);
  ASSERT_TRUE(hud_->pauseOpen);
  EXPECT_EQ(pause_->page, PauseUI::kPageMain);
  EXPECT_EQ(options.page, OptionsMenuGuts::kPageMain);
  EXPECT_FALSE(help_->TestFlags(TorvaSceneNode::kFlagHidden));
  GetGameOptions().SetMusicVolume(music);
}

TEST_F(KitPauseMenu, TheEnterThatOpensAPageIsSpentThere) {
  Start();
  Tap(platform::VK_ESCAPE);
  Tap('O');
  OptionsMenuGuts& options = *pause_->GetOptionsMenu();
  TaddoGameOptions& saved = GetGameOptions();
  ASSERT_EQ(options.page, OptionsMenuGuts::kPageMain);
  ASSERT_EQ(options.selectedRow, 0);
  Hold(platform::VK_RETURN, 3);
  EXPECT_EQ(options.page, OptionsMenuGuts::kPageControls);
  EXPECT_EQ(saved.hReverseCam, 0);
  Tap(platform::VK_RETURN);
  EXPECT_EQ(saved.hReverseCam, 1);
  saved.hReverseCam = 0;

  for (int row = 0; row < OptionsMenuGuts::kControlsKeysRow; ++row) Tap(platform::VK_DOWN);
  Hold(platform::VK_RETURN, 3);
  ASSERT_TRUE(options.keyViewOpen);
  EXPECT_EQ(options.waitingKeyRow, OptionsMenuGuts::kNoKeyRow);
  const int32_t forward = saved.keyForward;
  Hold(platform::VK_RETURN, 3);
  EXPECT_EQ(options.waitingKeyRow, 0);
  EXPECT_EQ(saved.keyForward, forward);
  Tap('F');
  EXPECT_EQ(options.waitingKeyRow, OptionsMenuGuts::kNoKeyRow);
  EXPECT_EQ(saved.keyForward, 'F');
  saved.keyForward = forward;
}

// The pause screen's large pictures are read when the pause is first shown, not with the
// level, and the cache keeps them: the next game's pause shows the same texture, not read
// again (a read would make another).
TEST_F(KitPauseMenu, ThePausePictureIsReadWhenFirstShownAndKeptForTheNextLevel) {
  ASSERT_TRUE(kit_.Start()) << kit_.Error();
  TextureCache* cache = GetTextureCache();
  ASSERT_NE(cache, nullptr);
  platform::HeadlessGpuDevice* recorder = platform::AsHeadless(GetRenderer()->GetDevice());
  ASSERT_NE(recorder, nullptr);
  // Whether the last frame drew with the texture's view bound to the pixel stage.
  const auto drawn = [recorder](const CachedAsset* asset) {
    const auto* texture = dynamic_cast<const TextureAsset*>(asset);
    if (texture == nullptr || texture->staticPart == nullptr || texture->staticPart->view == nullptr) return false;
    for (const platform::HeadlessDrawRecord& draw : recorder->GetDraws()) {
      if (draw.state != nullptr &&
          draw.state->Stage(platform::GpuShaderStage::Pixel).shaderResources[0] == texture->staticPart->view.get()) {
        return true;
      }
    }
    return false;
  };

  ASSERT_TRUE(kit_.NewGame()) << kit_.Error();
  ASSERT_TRUE(kit_.StepUntilLoaded());
  // Under the level's texture folder, as the screens ask for them.
  const std::string background = cache->NormaliseName("pauseScreenBackground");
  const std::string layout = cache->NormaliseName("controlsLayout");
  EXPECT_EQ(cache->Find(background), nullptr) << "read before the pause was shown";
  EXPECT_EQ(cache->Find(layout), nullptr) << "read before the options were shown";

  Tap(platform::VK_ESCAPE);
  ASSERT_TRUE(HUDUI::Get() != nullptr && HUDUI::Get()->pauseOpen);
  const CachedAsset* read = cache->Find(background);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(drawn(read));
  Tap(platform::VK_ESCAPE);
  ASSERT_FALSE(HUDUI::Get()->pauseOpen);

  // Back to the shop and a new game: two level changes, each with its caches' purge.
  ASSERT_TRUE(kit_.ReturnToShop()) << kit_.Error();
  ASSERT_TRUE(kit_.NewGame()) << kit_.Error();
  ASSERT_TRUE(kit_.StepUntilLoaded());
  Tap(platform::VK_ESCAPE);
  ASSERT_TRUE(HUDUI::Get()->pauseOpen);
  EXPECT_TRUE(drawn(read));
}

}  // namespace
