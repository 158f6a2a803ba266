#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "UiTestSupport.h"
#include "ui/UINode.h"

namespace {

using ui_test::UiFixture;

class UINodeTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    widget = std::make_unique<UINode>();
  }
  void TearDown() override {
    widget.reset();
    UiFixture::TearDown();
  }

  float Y() const { return widget->GetPosition()->y; }

  std::unique_ptr<UINode> widget;
};

// Whatever the frame rate, a widget launched from its off-screen place never shows past
// its rest point and rests there once UI_ZOOMON_TIME (2 s) has passed.
TEST_F(UINodeTest, FlyOnComesToRestAtTheOriginWithoutOvershoot) {
  for (const float dt : {1.0f / 60.0f, 1.0f / 30.0f, 0.1f, 0.25f, 0.5f}) {
    SCOPED_TRACE(dt);
    widget = std::make_unique<UINode>();
    EXPECT_EQ(*widget->GetPosition(), UINode::kDefaultOffset);
    EXPECT_FLOAT_EQ(widget->GetAcceleration().y, -2.0f * 225.0f / 4.0f);
    widget->FlyOn();
    EXPECT_FLOAT_EQ(widget->GetVelocity().y, 225.0f);
    float t = 0.0f;
    while (t < 2.0f - 1e-4f) {
      Frame(dt, dt, widget.get());
      t += dt;
      EXPECT_LE(Y(), 0.0f) << "at " << t;
    }
    EXPECT_EQ(*widget->GetPosition(), Vector3());
    EXPECT_GT(widget->remainingTime, 0.0f);
  }
  EXPECT_EQ(SoundsPlayed("intflyon"), 5);
}

// Shown for UI_ONSCREEN_TIME, then "intflyoff" and out on the game clock to its offset.
TEST_F(UINodeTest, AShownWidgetFliesOffAfterItsDisplayTimeAndRestsAtItsOffset) {
  // Steps of 1/8 s: 24 of them are exactly the display time.
  widget->FlyOn();
  for (int i = 0; i < 16; ++i) Frame(0.125f, 0.125f, widget.get());
  EXPECT_EQ(*widget->GetPosition(), Vector3());
  for (int i = 0; i < 7; ++i) Frame(0.125f, 0.125f, widget.get());
  EXPECT_GT(widget->remainingTime, 0.0f);
  Frame(0.125f, 0.125f, widget.get());
  EXPECT_EQ(widget->remainingTime, 0.0f);
  EXPECT_EQ(SoundsPlayed("intflyoff"), 1);
  // The first push is towards the screen.
  EXPECT_FLOAT_EQ(widget->GetVelocity().y, 112.5f * 0.1f);

  // Fly-off runs on the game clock: no game time, no movement.
  Frame(0.125f, 0.0f, widget.get());
  EXPECT_EQ(*widget->GetPosition(), Vector3());
  for (int i = 0; i < 40 && widget->remainingTime == 0.0f; ++i) Frame(0.125f, 0.125f, widget.get());
  EXPECT_EQ(widget->remainingTime, -1.0f);
  EXPECT_EQ(*widget->GetPosition(), UINode::kDefaultOffset);
  EXPECT_EQ(widget->GetVelocity(), Vector3());
}

TEST_F(UINodeTest, FlyOnWhileFlyingOffKeepsTheVelocityPlaysNoSoundAndSnapsHome) {
  widget->FlyOn();
  for (int i = 0; i < 24; ++i) Frame(0.125f, 0.125f, widget.get());
  ASSERT_EQ(widget->remainingTime, 0.0f);
  for (int i = 0; i < 6; ++i) Frame(0.125f, 0.125f, widget.get());
  ASSERT_EQ(widget->remainingTime, 0.0f);
  ASSERT_LT(Y(), -1.0f);
  const Vector3 velocity = widget->GetVelocity();
  const int flyOns = SoundsPlayed("intflyon");

  widget->FlyOn();
  EXPECT_EQ(widget->GetVelocity(), velocity);
  EXPECT_FLOAT_EQ(widget->remainingTime, 3.0f);
  EXPECT_EQ(SoundsPlayed("intflyon"), flyOns);
  // Its next step would carry it further out: it is back at its rest point.
  Frame(0.1f, 0.1f, widget.get());
  EXPECT_EQ(*widget->GetPosition(), Vector3());
}

TEST_F(UINodeTest, ThePauseHoldsWidgetsOnScreenAndTheyLeaveATenthOfASecondAfterItCloses) {
  MakeHud();
  auto* held = new UINode();
  auto* away = new UINode();
  hud->AddChild(held);
  hud->AddChild(away);
  held->FlyOn();
  for (int i = 0; i < 25; ++i) Frame(0.1f, 0.1f);
  ASSERT_NEAR(held->remainingTime, 0.5f, 1e-4f);
  ASSERT_TRUE(away->IsOffScreen());

  hud->OpenPause();
  // Held, and an off-screen widget flies on, with the real-time step while the game
  // clock stands still.
  for (int i = 0; i < 50; ++i) Frame(0.1f, 0.1f);
  EXPECT_FLOAT_EQ(held->remainingTime, UINode::kPauseHoldSeconds);
  EXPECT_FLOAT_EQ(away->remainingTime, UINode::kPauseHoldSeconds);
  EXPECT_EQ(*away->GetPosition(), Vector3());

  hud->ClosePause();
  Frame(0.05f, 0.05f);
  EXPECT_GT(held->remainingTime, 0.0f);
  EXPECT_GT(away->remainingTime, 0.0f);
  Frame(0.05f, 0.05f);
  EXPECT_EQ(held->remainingTime, 0.0f);
  EXPECT_EQ(away->remainingTime, 0.0f);
}

// A dead hero sends every widget off and keeps them off; a widget without a hero, or with
// a zero offset, behaves as it would otherwise.
TEST_F(UINodeTest, WhileTheHeroIsDeadEveryWidgetFliesOff) {
  widget->FlyOn();
  Frame(0.1f, 0.1f, widget.get());
  hero->health = 0;
  Frame(0.1f, 0.1f, widget.get());
  EXPECT_EQ(widget->remainingTime, 0.0f);
  widget->FlyOn();
  Frame(0.1f, 0.1f, widget.get());
  EXPECT_EQ(widget->remainingTime, 0.0f);

  critters.SetHero(nullptr);
  widget->FlyOn();
  Frame(0.1f, 0.1f, widget.get());
  EXPECT_GT(widget->remainingTime, 0.0f);
}

TEST_F(UINodeTest, AWidgetWithAZeroOffsetNeverMoves) {
  widget->SetFlyInOffset(Vector3());
  EXPECT_EQ(widget->GetAcceleration(), Vector3());
  widget->FlyOn();
  for (int i = 0; i < 80; ++i) {
    Frame(0.125f, 0.125f, widget.get());
    EXPECT_EQ(*widget->GetPosition(), Vector3());
  }
  EXPECT_EQ(widget->remainingTime, 0.0f);
}

TEST_F(UINodeTest, AHiddenHudStopsFlyOnAndTheMotion) {
  MakeHud();
  hud->SetHidden(true);
  widget->FlyOn();
  EXPECT_TRUE(widget->IsOffScreen());
  EXPECT_EQ(SoundsPlayed("intflyon"), 0);
  hud->SetHidden(false);
  widget->FlyOn();
  hud->SetHidden(true);
  Frame(0.5f, 0.5f, widget.get());
  EXPECT_EQ(*widget->GetPosition(), UINode::kDefaultOffset);
}

TEST_F(UINodeTest, HideWhenOffScreenHidesTheSubtreeOffScreenAndShowsItOnFlyOn) {
  auto* child = new TorvaSceneNode(0);
  widget->AddChild(child);
  widget->hideWhenOffScreen = true;
  widget->FlyOn();
  for (int i = 0; i < 24; ++i) Frame(0.125f, 0.125f, widget.get());
  for (int i = 0; i < 40 && widget->remainingTime == 0.0f; ++i) Frame(0.125f, 0.125f, widget.get());
  ASSERT_TRUE(widget->IsOffScreen());
  EXPECT_TRUE(widget->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(child->TestFlags(TorvaSceneNode::kFlagHidden));
  widget->FlyOn();
  EXPECT_FALSE(widget->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(child->TestFlags(TorvaSceneNode::kFlagHidden));
  child->Detach();
  delete child;
}

TEST_F(UINodeTest, OpacityFollowsTheHeroOnlyWhileAsked) {
  hero->SetParamInt(0, 96, false);
  Frame(0.1f, 0.1f, widget.get());
  EXPECT_EQ(widget->GetParamInt(0), 255u);
  widget->followHeroOpacity = true;
  Frame(0.1f, 0.1f, widget.get());
  EXPECT_EQ(widget->GetParamInt(0), 96u);
}

}  // namespace
