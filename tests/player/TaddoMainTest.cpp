// The hero's main script: its state changes, what a pushed script does to him, and the
// messages it takes.

#include <gtest/gtest.h>

#include "core/TaddoGameOptions.h"
#include "objects/HitInfo.h"
#include "player/HeroTestSupport.h"
#include "player/TaddoMain.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"

namespace {

class TaddoMainTest : public hero_test::HeroFixture {
 protected:
  void SetUp() override {
    HeroFixture::SetUp();
    hero = MakeHero();
    // Made by name, as the critter manager makes it.
    main = dynamic_cast<TaddoMain*>(ScriptManager::Instance().CreateScript("TaddoMain", hero));
    ASSERT_NE(main, nullptr);
    hero->AttachScript(main);
  }

  void TearDown() override {
    SetHover(false);
    HeroFixture::TearDown();
  }

  void SetHover(bool held) {
    if (InputManager* input = engine->GetInputManager()) {
      input->keyHeld[static_cast<size_t>(GetGameOptions().keyHover)] = held;
    }
  }

  Taddo* hero = nullptr;
  TaddoMain* main = nullptr;
};

TEST_F(TaddoMainTest, ANewHeroStandsIdleAndReady) {
  EXPECT_EQ(main->state, TaddoMain::kIdle);
  EXPECT_TRUE(hero->idleReady);
  EXPECT_EQ(hero->idleClipName, "taddo_idle01");
  EXPECT_GE(main->idleCountdown, 4);
  EXPECT_LT(main->idleCountdown, 11);
}

TEST_F(TaddoMainTest, TheFloatHalvesTheRunSpeedUntilItIsLeft) {
  const float run = hero->runSpeed;
  main->SetState(TaddoMain::kFloat);
  EXPECT_FLOAT_EQ(hero->runSpeed, 0.5f * run);
  EXPECT_NE(hero->fields.movesUsed & kMoveFloat, 0u);
  EXPECT_FALSE(hero->idleReady);
  // The same state again runs no entry: the speed stays halved once, not twice.
  main->SetState(TaddoMain::kFloat);
  EXPECT_FLOAT_EQ(hero->runSpeed, 0.5f * run);
  main->SetState(TaddoMain::kAirborne);
  EXPECT_FLOAT_EQ(hero->runSpeed, run);
}

TEST_F(TaddoMainTest, HoveringOnAfterAThrowKeepsTheThrow) {
  main->SetState(TaddoMain::kThrow);
  SetHover(true);
  main->SetState(TaddoMain::kFloat);
  EXPECT_EQ(main->state, TaddoMain::kThrow);
  SetHover(false);
  main->SetState(TaddoMain::kFloat);
  EXPECT_EQ(main->state, TaddoMain::kFloat);
}

TEST_F(TaddoMainTest, StatesMarkTheMovesUsedAndLeavingTheSlapEndsTheCombo) {
  main->SetState(TaddoMain::kDoubleJump);
  EXPECT_NE(hero->fields.movesUsed & kMoveDoubleJump, 0u);
  main->SetState(TaddoMain::kSlap);
  main->slapCount = 2;
  main->SetState(TaddoMain::kIdle);
  EXPECT_EQ(main->slapCount, 0);
  EXPECT_TRUE(hero->idleReady);
  hero->frozen = true;
  main->SetState(TaddoMain::kIdle);
  EXPECT_FALSE(hero->idleReady);
}

TEST_F(TaddoMainTest, ClipEndsMoveTheStatesOn) {
  struct Case {
    int32_t from;
    bool onGround;
    int32_t to;
  };
  const Case cases[] = {{TaddoMain::kJumpStart, false, TaddoMain::kAirborne},
                        {TaddoMain::kDoubleJump, false, TaddoMain::kAirborne},
                        {TaddoMain::kHurt, true, TaddoMain::kIdle},
                        {TaddoMain::kSpin, false, TaddoMain::kAirborne},
                        {TaddoMain::kSpin, true, TaddoMain::kIdle},
                        {TaddoMain::kHeadslamStart, false, TaddoMain::kHeadslamFall},
                        {TaddoMain::kAirborne, false, TaddoMain::kAirborne}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    main->SetState(c.from);
    hero->onGround = c.onGround;
    main->OnAnimationFinished();
    EXPECT_EQ(main->state, c.to);
  }
}

TEST_F(TaddoMainTest, AnAcceptedScriptStopsHimWhereHeStands) {
  main->SetState(TaddoMain::kRun);
  hero->currentSpeed = 0.8f;
  EXPECT_TRUE(main->AcceptScript("taddohang"));
  EXPECT_EQ(main->state, TaddoMain::kStopped);
  EXPECT_EQ(hero->currentSpeed, 0.0f);
  EXPECT_FALSE(hero->idleReady);
  EXPECT_TRUE(hero->handsFree);
}

TEST_F(TaddoMainTest, MessagesHitHimSendHimIdleAndNeverPauseHim) {
  std::unique_ptr<TextData> damage = TextData::CreateFromText("[test] { [frog] { [bite] { damage = 3; } } }", "d");
  manager.LoadDamageTable(*damage, "test");
  HitInfo bite;
  bite.source = "frog";
  bite.attackKind = "bite";
  main->HandleMessage(nullptr, TaddoMain::kMessageHit, &bite);
  EXPECT_EQ(hero->health, 9);
  EXPECT_EQ(main->state, TaddoMain::kHurt);
  // A number where a record should be is no record at all.
  main->HandleMessage(nullptr, TaddoMain::kMessageHit, 3);
  EXPECT_EQ(hero->health, 9);
  main->HandleMessage(nullptr, TaddoMain::kMessageGoIdle, 0);
  EXPECT_EQ(main->state, TaddoMain::kIdle);

  hero->pausable = true;
  main->HandleMessage(nullptr, TaddoShared::kMessagePause, 0);
  EXPECT_FALSE(main->IsPaused());
}

TEST_F(TaddoMainTest, AnIdleSettingWithMaxNotAboveMinCountsMin) {
  GetGlobals().taddoAmbientIdleMin = 6;
  GetGlobals().taddoAmbientIdleMax = 6;
  main->ResetIdleCountdown();
  EXPECT_EQ(main->idleCountdown, 6);
  GetGlobals().taddoAmbientIdleMax = 2;
  main->ResetIdleCountdown();
  EXPECT_EQ(main->idleCountdown, 6);
  GetGlobals().taddoAmbientIdleMin = 4;
  GetGlobals().taddoAmbientIdleMax = 11;
}

}  // namespace
