#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "scene/SceneNodeTestSupport.h"
#include "scene/TorvaScript.h"
#include "ui/HUDUI.h"
#include "ui/HudWidgets.h"

namespace {

using ui_test::UiFixture;

constexpr int kEscape = 0x1B;

class HudTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    MakeHud();
  }
  void Frames(int count, float dt = 0.125f) {
    for (int i = 0; i < count; ++i) Frame(dt, dt);
  }
  void PressEscape() {
    input->keyPressed[kEscape] = true;
    Frame(0.125f, 0.125f);
    input->keyPressed[kEscape] = false;
  }
  // Counter widgets of the HUD's registry names, shown.
  std::vector<UINode*> AddCounters() {
    std::vector<UINode*> counters;
    for (const char* name : HUDUI::kCounterWidgets) {
      auto* widget = new UINode();
      hud->AddWidget(name, widget);
      counters.push_back(widget);
    }
    return counters;
  }
};

TEST_F(HudTest, TheHudStartsWithNothingActiveAndFindsOnlyWhatItRegistered) {
  EXPECT_EQ(HUDUI::Get(), hud.get());
  EXPECT_EQ(CoreServices::GetCurrentHud(), static_cast<HUDUIBase*>(hud.get()));
  EXPECT_EQ(hud->FindWidget("HUD"), hud.get());
  EXPECT_EQ(hud->FindWidget("nothing"), nullptr);
  EXPECT_FALSE(hud->fadeActive || hud->pulseActive || hud->pauseDisabled || hud->holdOnScreenText ||
               hud->pauseOpen || hud->suppressed);
  EXPECT_EQ(hud->modalKind, 0);
  EXPECT_FLOAT_EQ(hud->GetHudCamera().fieldOfView, HUDUI::kCameraFieldOfView);
  // The camera at the origin looks down -Z; the inverse view takes its view back.
  EXPECT_EQ(*hud->GetHudCamera().GetPosition(), Vector3());
  const Vector3 forward = hud->GetHudCamera().GetForwardVector();
  EXPECT_NEAR(forward.z, -1.0f, 1e-6f);
  Matrix4 view;
  hud->GetHudCamera().GetViewMatrix(view);
  const Vector3 point{0.5f, -1.25f, -5.75f};
  const Vector3 back = hud->GetInverseHudView().TransformPoint(view.TransformPoint(point));
  EXPECT_NEAR(back.x, point.x, 1e-5f);
  EXPECT_NEAR(back.y, point.y, 1e-5f);
  EXPECT_NEAR(back.z, point.z, 1e-5f);

  auto* widget = new UINode();
  hud->AddWidget("lives", widget);
  EXPECT_EQ(hud->FindWidget("lives"), widget);
  EXPECT_EQ(widget->GetParent(), hud.get());
  widget->Destroy();
  EXPECT_EQ(hud->FindWidget("lives"), nullptr);
  hud.reset();
  EXPECT_EQ(HUDUI::Get(), nullptr);
  EXPECT_EQ(CoreServices::GetCurrentHud(), nullptr);
}

// While the controller message box is up, pulses, fades, text and the pause key stop;
// they carry on once it is gone.
TEST_F(HudTest, AModalBoxFreezesPulsesFadesTextAndThePauseKey) {
  hud->StartPulse(2.0f);
  hud->fadeActive = true;
  hud->fadeLevel = 1.0f;
  hud->SetFadeTime(2.0f);
  hud->AddOnScreenText(u"line", 0);
  hud->QueueSubtitle(u"words", 5.0f);
  hud->modalKind = 3;
  for (int i = 0; i < 8; ++i) PressEscape();
  EXPECT_FLOAT_EQ(hud->pulseLevel, 0.0f);
  EXPECT_FLOAT_EQ(hud->fadeLevel, 1.0f);
  EXPECT_FLOAT_EQ(hud->GetOnScreenLines()[0].timeLeft, 2.2f);
  EXPECT_FLOAT_EQ(hud->GetSubtitles()[0].seconds, 5.0f);
  EXPECT_FALSE(hud->pauseOpen);

  hud->modalKind = 0;
  PressEscape();
  EXPECT_FLOAT_EQ(hud->pulseLevel, 0.0625f);
  EXPECT_FLOAT_EQ(hud->fadeLevel, 0.9375f);
  EXPECT_FLOAT_EQ(hud->GetOnScreenLines()[0].timeLeft, 2.075f);
  EXPECT_FLOAT_EQ(hud->GetSubtitles()[0].seconds, 4.875f);
  EXPECT_TRUE(hud->pauseOpen);
}

TEST_F(HudTest, AHudThatGoesWithItsPauseOpenLetsTheGameRunAgain) {
  PressEscape();
  ASSERT_TRUE(hud->pauseOpen);
  ASSERT_TRUE(input->IsPaused());
  hud.reset();
  EXPECT_FALSE(input->IsPaused());
  // The next level's HUD starts with its pause closed and the game running.
  MakeHud();
  EXPECT_FALSE(hud->pauseOpen);
  EXPECT_FALSE(input->IsPaused());
}

TEST_F(HudTest, APulseRisesFallsAndRestartsFromZero) {
  hud->StartPulse(0.5f);
  Frames(2);
  EXPECT_FLOAT_EQ(hud->pulseLevel, 0.5f);
  hud->StartPulse(0.5f);
  EXPECT_FLOAT_EQ(hud->pulseLevel, 0.0f);
  EXPECT_FLOAT_EQ(hud->pulseRate, 2.0f);
  Frames(5);
  EXPECT_FLOAT_EQ(hud->pulseLevel, 1.0f);
  EXPECT_FLOAT_EQ(hud->pulseRate, -2.0f);
  Frames(4);
  EXPECT_FLOAT_EQ(hud->pulseLevel, 0.0f);
  EXPECT_TRUE(hud->pulseActive);
  Frames(1);
  EXPECT_FALSE(hud->pulseActive);
}

TEST_F(HudTest, FadeRatesClearARunningFadeOverTheirTimeOrAtOnce) {
  struct Case {
    float seconds;
    int frames;
    float level;
    bool active;
  };
  const Case cases[] = {{2.0f, 8, 0.5f, true}, {1.0f, 8, 0.0f, false}, {0.0f, 1, 0.0f, false}, {-1.0f, 1, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    hud->fadeActive = true;
    hud->fadeLevel = 1.0f;
    hud->secondFadeLevel = 0.5f;
    hud->SetFadeTime(c.seconds);
    hud->SetSecondFadeTime(c.seconds);
    if (c.seconds <= 0.0f) {
      EXPECT_EQ(hud->fadeRate, std::numeric_limits<float>::lowest());
    }
    Frames(c.frames);
    EXPECT_FLOAT_EQ(hud->fadeLevel, c.level);
    EXPECT_EQ(hud->fadeActive, c.active);
    EXPECT_GE(hud->secondFadeLevel, 0.0f);
    EXPECT_LT(hud->secondFadeLevel, 0.5f);
  }
  // Without the fade, the rates do nothing: nothing here starts one.
  hud->fadeLevel = 1.0f;
  hud->SetFadeTime(1.0f);
  Frames(4);
  EXPECT_FLOAT_EQ(hud->fadeLevel, 1.0f);
  EXPECT_FALSE(hud->fadeActive);
}

TEST_F(HudTest, EscapeOpensAndClosesThePauseUnlessItIsDisabled) {
  hud->pauseDisabled = true;
  PressEscape();
  EXPECT_FALSE(hud->pauseOpen);
  EXPECT_EQ(SoundsPlayed("frontbutton"), 0);

  hud->pauseDisabled = false;
  input->keyPressed['A'] = true;
  PressEscape();
  EXPECT_TRUE(hud->pauseOpen);
  EXPECT_TRUE(input->paused);
  EXPECT_TRUE(input->IsPaused());
  // The key table is cleared so the press does not reach the menu too.
  EXPECT_FALSE(input->keyPressed['A']);
  EXPECT_EQ(SoundsPlayed("frontbutton"), 1);

  PressEscape();
  EXPECT_FALSE(hud->pauseOpen);
  EXPECT_FALSE(input->paused);
  EXPECT_EQ(SoundsPlayed("frontbutton"), 2);
}

// Opening the pause unmutes so menu sounds play; closing puts the mute back and shows the
// six counters again, and no other widget. No hero and no level are needed. (The help
// legend is not that other widget: opening the pause shows it.)
TEST_F(HudTest, ThePauseUnmutesThenRestoresTheMuteAndShowsTheCounters) {
  const std::vector<UINode*> counters = AddCounters();
  auto* other = new UINode();
  hud->AddWidget("marker", other);
  for (UINode* widget : counters) widget->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  other->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  for (const bool muted : {true, false}) {
    SCOPED_TRACE(muted);
    sound->SetMuted(muted, true);
    hud->OpenPause();
    EXPECT_FALSE(sound->muted);
    hud->OpenPause();
    hud->ClosePause();
    EXPECT_EQ(sound->muted, muted);
    hud->ClosePause();
    EXPECT_EQ(sound->muted, muted);
  }
  for (UINode* widget : counters) EXPECT_FALSE(widget->TestFlags(TorvaSceneNode::kFlagHidden)) << widget->GetName();
  EXPECT_TRUE(other->TestFlags(TorvaSceneNode::kFlagHidden));
}

TEST_F(HudTest, AHiddenHudOnlyRunsItsFades) {
  hud->SetHidden(true);
  EXPECT_TRUE(hud->IsHidden());
  hud->StartPulse(1.0f);
  hud->AddOnScreenText(u"line", 0);
  PressEscape();
  EXPECT_FLOAT_EQ(hud->pulseLevel, 0.125f);
  EXPECT_FLOAT_EQ(hud->GetOnScreenLines()[0].timeLeft, 2.2f);
  EXPECT_FALSE(hud->pauseOpen);
  hud->SetHidden(false);
  ui->visible = false;
  PressEscape();
  EXPECT_FALSE(hud->pauseOpen);
}

TEST_F(HudTest, TheActionPromptFadesInAndOut) {
  hud->ShowActionPrompt(u"pick up");
  hud->ShowActionPrompt(hud->promptText);
  EXPECT_EQ(hud->promptText, u"pick up");
  Frames(1);
  EXPECT_FLOAT_EQ(hud->promptAlpha, 0.5f);
  Frames(4);
  EXPECT_FLOAT_EQ(hud->promptAlpha, 1.0f);
  hud->promptShown = false;
  Frames(1);
  EXPECT_FLOAT_EQ(hud->promptAlpha, 0.5f);
}

TEST(SplitSeconds, GivesHoursMinutesAndSeconds) {
  struct Case {
    float seconds;
    int32_t h, m, s;
  };
  for (const Case& c : {Case{0.0f, 0, 0, 0}, Case{59.9f, 0, 0, 59}, Case{3661.0f, 1, 1, 1}, Case{86399.0f, 23, 59, 59},
                        Case{-5.0f, 0, 0, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}}) {
    int32_t h = -1, m = -1, s = -1;
    SplitSeconds(c.seconds, h, m, s);
    EXPECT_EQ(h, c.h) << c.seconds;
    EXPECT_EQ(m, c.m) << c.seconds;
    EXPECT_EQ(s, c.s) << c.seconds;
  }
}

// The HUD's nodes (its widgets and its own scene) wait for the deferred deletion like every
// other node; deleting the HUD deletes nothing of the main scene early.
TEST_F(HudTest, DeletingTheHudLeavesEveryDeletionToTheFlush) {
  EventLog log;
  auto* pending = new RecordingNode(&log, "main");
  engine->GetSceneManager()->GetRoot()->AddChild(pending);
  pending->Detach();
  pending->Destroy();
  ASSERT_TRUE(pending->IsPendingDelete());
  auto* icon = new RecordingNode(&log, "icon");
  hud->GetHudRoot()->AddChild(icon);
  auto* widget = new UINode();
  hud->AddWidget("lives", widget);

  hud.reset();
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(pending->IsPendingDelete());
  scene_delete_test::FlushSceneDeletes();
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (EventLog{"icon:deleted", "main:deleted"}));
}

// A script that asks for its timer again, with no delay, each time it fires: it fires once
// a dispatch.
class RepostingTimer final : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  void OnTimer(int32_t id) override {
    ++fired;
    PostTimedMessage(id, 0.0f, false);
  }
  int fired = 0;
};

// The timers are the whole game's: a frame fires them once, in the world's update, also
// while the HUD's own scene has nodes to update (an icon flying to its counter).
TEST_F(HudTest, AFrameFiresTheTimersOnceWhileTheHudSceneHasNodes) {
  hud->GetHudRoot()->AddChild(new UINode());  // placed by hand: a node in the HUD's scene alone
  // The game's frame: the world's update, then the HUD's late update.
  const auto frame = [&] {
    engine->GetSceneManager()->Update();
    Frame(0.125f, 0.125f);
  };
  RepostingTimer timer(nullptr);
  timer.PostTimedMessage(0, 0.0f, false);  // sent by hand: the timers' dispatch alone
  frame();
  const int first = timer.fired;
  for (int i = 1; i <= 3; ++i) {
    frame();
    EXPECT_EQ(timer.fired, first + i);
  }
}

}  // namespace

namespace {

// A widget class of the test's own, and the class registered under a name before the test.
class TestWidget final : public UINode {};

int g_opened = 0;
void OpenTestWidget(UINode& widget) {
  ++g_opened;
  widget.SetFlags(TorvaSceneNode::kFlagHidden, false, false);
}

class HudWidgetClassTest : public UiFixture {
 protected:
  void TearDown() override {
    hud.reset();
    for (const auto& [name, saved] : saved_) RegisterHudWidgetClass(name, saved);
    UiFixture::TearDown();
  }
  void Register(const std::string& name, HudWidgetOpener open = nullptr) {
    const HudWidgetClass* previous = FindHudWidgetClass(name);
    saved_.emplace_back(name, previous != nullptr ? *previous : HudWidgetClass{});
    RegisterHudWidgetClass(name, HudWidgetClass{&MakeHudWidget<TestWidget>, open});
  }
  std::vector<std::pair<std::string, HudWidgetClass>> saved_;
};

// The HUD makes the registered classes in its fixed order, children of itself; the pause
// widget starts hidden and the opening pause shows it through its class's opener.
TEST_F(HudWidgetClassTest, TheHudMakesTheRegisteredWidgetsInItsOrder) {
  Register("pause", &OpenTestWidget);
  Register("lives");
  Register("health");
  MakeHud();
  UINode* health = hud->FindUiWidget("health");
  UINode* lives = hud->FindUiWidget("lives");
  UINode* pause = hud->FindUiWidget("pause");
  ASSERT_NE(dynamic_cast<TestWidget*>(health), nullptr);
  ASSERT_NE(dynamic_cast<TestWidget*>(lives), nullptr);
  ASSERT_NE(dynamic_cast<TestWidget*>(pause), nullptr);
  EXPECT_EQ(health->GetName(), "health");
  const std::vector<TorvaSceneNode*>& children = hud->GetChildren();
  const auto at = [&](TorvaSceneNode* node) { return std::find(children.begin(), children.end(), node) - children.begin(); };
  EXPECT_LT(at(health), at(lives));
  EXPECT_LT(at(lives), at(pause));
  EXPECT_TRUE(pause->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(lives->TestFlags(TorvaSceneNode::kFlagHidden));

  const int opened = g_opened;
  hud->OpenPause();
  EXPECT_EQ(g_opened, opened + 1);
  EXPECT_FALSE(pause->TestFlags(TorvaSceneNode::kFlagHidden));
  hud->ClosePause();
  // Making them again leaves the ones there.
  hud->CreateWidgets();
  EXPECT_EQ(hud->FindUiWidget("health"), health);
}

}  // namespace
