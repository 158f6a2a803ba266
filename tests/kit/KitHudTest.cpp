// The real HUD in the demo courtyard with the real hero, driven through the pad and the
// keyboard as a player drives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/HudInterface.h"
#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "core/MusicManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCourtyardHero.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "scene/InputManager.h"
#include "scene/RegionManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "ui/GameUI.h"
#include "ui/HUDUI.h"
#include "world/AnimationCache.h"

namespace {

constexpr int kEscape = 0x1B;

class KitHud : public KitCourtyardHero {
 protected:
  void SetUp() override {
    KitCourtyardHero::SetUp();
    if (HasFatalFailure()) return;
    hud_ = kit_.Hud();
    ASSERT_NE(hud_, nullptr);
  }

  InputManager& Input() { return *TorvaEngine::Instance()->GetInputManager(); }

  // One press of START on the pad or of Escape, a frame down and a frame up.
  void Press(bool start) {
    if (start) {
      platform::GamePadState state;
      state.buttons = platform::PadButton::Start;
      kit_.Pad(0, state);
      ASSERT_TRUE(kit_.Step(1));
      kit_.Pad(0, platform::GamePadState{});
    } else {
      kit_.Key(kEscape, true);
      ASSERT_TRUE(kit_.Step(1));
      kit_.Key(kEscape, false);
    }
    ASSERT_TRUE(kit_.Step(1));
  }

  HUDUI* hud_ = nullptr;
};

TEST_F(KitHud, TheLevelRunsTheRealGameUiAndHud) {
  EXPECT_NE(GameUI::Get(), nullptr);
  EXPECT_EQ(CoreServices::GetCurrentHud(), static_cast<HUDUIBase*>(hud_));
  EXPECT_EQ(hud_->FindWidget("HUD"), hud_);
  // Its step is the real time between frames: the kit's 1/60 s.
  EXPECT_NEAR(GameUI::Get()->frameStep, GameKit::kFrameSeconds, 1e-6);
  EXPECT_FALSE(hud_->pauseOpen);
}

// START or Escape opens the pause and either closes it: the game stands still meanwhile,
// the hero's control and the sound's mute come back as they were, the area's counters are
// stored in the progress table and the music pauses and resumes.
TEST_F(KitHud, StartAndEscapeOpenAndCloseThePause) {
  LevelManager* levels = kit_.Levels();
  ASSERT_NE(levels, nullptr);
  ASSERT_NE(levels->currentLevel, nullptr);
  struct Case {
    bool openWithStart;
    bool closeWithStart;
    bool muted;
  };
  int found = 3;
  for (const Case& c : {Case{true, false, false}, Case{false, true, true}, Case{true, true, false}}) {
    SCOPED_TRACE(c.openWithStart * 100 + c.closeWithStart * 10 + c.muted);
    ASSERT_TRUE(hero_->controlEnabled);
    SoundManager::Instance()->SetMuted(c.muted, true);
    levels->currentLevel->progress.ClustersFound = ++found;

    Press(c.openWithStart);
    ASSERT_TRUE(hud_->pauseOpen);
    EXPECT_TRUE(Input().paused);
    EXPECT_FALSE(hero_->controlEnabled);
    EXPECT_FALSE(SoundManager::Instance()->muted);
    EXPECT_TRUE(MusicManager::Get()->IsPaused());
    const std::string level = GetFileName(levels->currentLevel->levelPath);
    EXPECT_EQ(levels->FindAreaProgress(level, levels->currentLevel->areaName).ClustersFound, found);

    const double gameTime = Input().gameTime;
    const Vector3 where = hero_->GetWorldPosition();
    ASSERT_TRUE(kit_.Step(30));
    EXPECT_EQ(Input().gameTime, gameTime);
    // Real time runs on for the widgets.
    EXPECT_NEAR(GameUI::Get()->frameStep, GameKit::kFrameSeconds, 1e-6);
    EXPECT_EQ(hero_->GetWorldPosition(), where);
    EXPECT_TRUE(hud_->pauseOpen);

    Press(c.closeWithStart);
    EXPECT_FALSE(hud_->pauseOpen);
    EXPECT_FALSE(Input().paused);
    EXPECT_TRUE(hero_->controlEnabled);
    EXPECT_EQ(SoundManager::Instance()->muted, c.muted);
    EXPECT_FALSE(MusicManager::Get()->IsPaused());
    ASSERT_TRUE(kit_.Step(2));
    EXPECT_GT(Input().gameTime, gameTime);
  }
  SoundManager::Instance()->SetMuted(false, true);
}

// The courtyard's welcome sign is a text region: its words show as an on-screen line of
// the real HUD, held while the hero stands in it and counting down once he has left.
TEST_F(KitHud, TheWelcomeSignShowsItsLineWhileTheHeroStandsInIt) {
  const std::string words = ToNarrow(GetLocalizedStrings().GetString("SIGN_COURTYARD_WELCOME", false));
  ASSERT_FALSE(words.empty());
  const auto shown = [&] {
    const std::vector<std::string> lines = kit_.OnScreenText();
    return std::find(lines.begin(), lines.end(), words) != lines.end();
  };
  ASSERT_FALSE(shown());
  const Vector3 start = hero_->GetWorldPosition();
  const auto move = [&](const Vector3& to) {
    const Vector3 from = hero_->GetWorldPosition();
    hero_->SetPosition(to);
    TorvaEngine::Instance()->GetRegionManager()->TestObject(hero_, from, hero_->GetWorldPosition(), false);
  };

  move(Vector3{4.0f, 1.0f, 6.0f});
  ASSERT_TRUE(kit_.StepUntil(shown, 10));
  EXPECT_TRUE(hud_->holdOnScreenText);
  EXPECT_TRUE(CoreServices::GetGameUi().HasOnScreenText("SIGN_COURTYARD_WELCOME"));
  ASSERT_TRUE(kit_.Step(600));
  EXPECT_TRUE(shown());

  move(start);
  ASSERT_TRUE(kit_.StepUntil([&] { return !hud_->holdOnScreenText; }, 10));
  const long left = kit_.Frames();
  ASSERT_TRUE(kit_.StepUntil([&] { return !shown(); }, 1200));
  EXPECT_GE(kit_.Frames() - left, 2 * 60);
}

// The game's subtitle calls reach the real HUD's queue as localized words.
TEST_F(KitHud, SubtitlesQueueTheirLocalizedWordsAndTimeOut) {
  GameUiInterface& game = CoreServices::GetGameUi();
  game.QueueSubtitle("SIGN_COURTYARD_WELCOME", 0.5f);
  game.QueueSubtitle("key_esc", 0.5f);
  EXPECT_EQ(kit_.Subtitles(), (std::vector<std::string>{
                                  ToNarrow(GetLocalizedStrings().GetString("SIGN_COURTYARD_WELCOME", false)), "Esc"}));
  game.DropSubtitle();
  EXPECT_EQ(kit_.Subtitles(), std::vector<std::string>{"Esc"});
  ASSERT_TRUE(kit_.StepUntil([&] { return kit_.Subtitles().empty(); }, 40));
}

// The hero's calls through the interface seam: a widget flies on and rests, takes his
// opacity while asked, and flies off once he is dead; the action prompt fades in and out.
TEST_F(KitHud, TheHerosWidgetCallsReachTheHudAndHisDeathSendsTheWidgetsOff) {
  auto* widget = new UINode();
  hud_->AddWidget("help", widget);
  GameUiInterface& game = CoreServices::GetGameUi();
  game.FlyOnWidget("help");
  game.FlyOnWidget("no such widget");
  EXPECT_GT(widget->remainingTime, 0.0f);
  ASSERT_TRUE(kit_.Step(150));
  EXPECT_EQ(*widget->GetPosition(), Vector3());

  game.SetWidgetFollowsHeroOpacity("help", true);
  hero_->SetParamInt(0, 77, false);
  ASSERT_TRUE(kit_.Step(1));
  EXPECT_EQ(widget->GetParamInt(0), 77u);
  game.SetWidgetFollowsHeroOpacity("help", false);
  ASSERT_TRUE(kit_.Step(1));
  EXPECT_EQ(widget->GetParamInt(0), 255u);

  // With control the hero hides the prompt himself while nothing is in reach to pick up.
  hero_->controlEnabled = false;
  game.ShowActionPrompt(u"PICK UP");
  ASSERT_TRUE(kit_.Step(15));
  EXPECT_EQ(hud_->promptText, u"PICK UP");
  EXPECT_FLOAT_EQ(hud_->promptAlpha, 1.0f);
  game.HideActionPrompt();
  ASSERT_TRUE(kit_.Step(15));
  EXPECT_FLOAT_EQ(hud_->promptAlpha, 0.0f);
  hero_->controlEnabled = true;
  game.ShowActionPrompt(u"PICK UP");
  ASSERT_TRUE(kit_.Step(15));
  EXPECT_FLOAT_EQ(hud_->promptAlpha, 0.0f);

  game.FlyOnWidget("help");
  hero_->StartDeath();
  ASSERT_TRUE(kit_.Step(1));
  ASSERT_LE(hero_->health, 0);
  EXPECT_EQ(widget->remainingTime, 0.0f);
  game.FlyOnWidget("help");
  ASSERT_TRUE(kit_.Step(1));
  EXPECT_EQ(widget->remainingTime, 0.0f);
}

// Clips carry their subtitles as events named by string keys: the HUD hears them from the
// animation cache while it lives, and a key without words queues nothing.
TEST_F(KitHud, AnimationEventsQueueTheirKeysWordsAsSubtitles) {
  auto* clips = dynamic_cast<AnimationCache*>(TorvaEngine::Instance()->GetAnimationCache());
  ASSERT_NE(clips, nullptr);
  const AnimationEventCallback callback = clips->GetEventCallback();
  ASSERT_NE(callback, nullptr);
  callback("key_esc", 2.0f);
  callback("no_such_key_anywhere", 2.0f);
  EXPECT_EQ(kit_.Subtitles(), std::vector<std::string>{"Esc"});
  ASSERT_FLOAT_EQ(hud_->GetSubtitles()[0].seconds, 2.0f);
  // Most sounds have no words: theirs is no missing text.
  EXPECT_EQ(GetLocalizedStrings().GetMisses().count("no_such_key_anywhere"), 0u);

  // The next level's HUD takes the callback over; with none it is gone.
  ASSERT_TRUE(kit_.ReturnToShop());
  ASSERT_TRUE(kit_.StepUntilLoaded());
  EXPECT_NE(kit_.Hud(), nullptr);
  EXPECT_EQ(clips->GetEventCallback(), callback);
}

// The core's fade flag is the HUD's: set by whoever starts a fade, cleared by the HUD once
// the fade is over (at once after a fade time of 0).
TEST_F(KitHud, TheCoresFadeFlagIsTheHudsAndAZeroFadeTimeClearsIt) {
  HudInterface& seam = CoreServices::GetHud();
  EXPECT_FALSE(seam.IsScreenFadeActive());
  seam.SetScreenFadeActive(true);
  hud_->fadeLevel = 1.0f;
  EXPECT_TRUE(hud_->fadeActive);
  EXPECT_TRUE(seam.IsScreenFadeActive());
  seam.SetFadeTime(0.0f);
  ASSERT_TRUE(kit_.Step(1));
  EXPECT_FALSE(seam.IsScreenFadeActive());
  EXPECT_FLOAT_EQ(hud_->fadeLevel, 0.0f);
}

}  // namespace
