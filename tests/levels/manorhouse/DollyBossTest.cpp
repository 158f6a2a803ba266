// The doll boss driven alone: her timers, clip ends, events and messages are fired by
// hand; the arena around her is recording stand-ins.

#include "levels/manorhouse/boltroidbattle/DollyBossMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ManorTestSupport.h"
#include "core/Globals.h"
#include "levels/manorhouse/boltroidbattle/ArenaMessages.h"
#include "levels/manorhouse/boltroidbattle/DollyBossProjectiles.h"
#include "objects/CutsceneRegionMain.h"

namespace {

using manor_test::ManorFixture;
using switch_test::RecordingTarget;

std::vector<std::string> DollClips() {
  std::vector<std::string> names;
  for (int32_t action = 0; action < DollyBossMain::kActionCount; ++action) {
    for (int32_t level = 0; level < DollyBossMain::kLevels; ++level) {
      const std::string base = DollyBossMain::ClipBaseName(action, level);
      if (!base.empty()) names.push_back(base + "001");
    }
  }
  names.push_back("dollyBoss_death");
  return names;
}

class DollyBossTest : public ManorFixture {
 protected:
  std::vector<std::string> Clips() const override { return DollClips(); }
  std::vector<std::string> Sounds() const override {
    std::vector<std::string> names;
    for (int i = 1; i <= 7; ++i) names.push_back(FormatString("dolly_bm_%02d", i));
    for (int i = 4; i <= 7; ++i) names.push_back(FormatString("dolly_bm_dp_%02d", i));
    return names;
  }

  void SetUp() override {
    ManorFixture::SetUp();
    prelude = MakeRegion("Cutscene", "dollyPreludeCutscene");
    ASSERT_NE(prelude, nullptr);
    hero->SetPosition(Vector3(0.0f, 0.0f, 10.0f));  // placed by hand: out of her gun's range
    doll = MakeOn<DollyBossMain>("dollyboss", BoneModel("locator_ammoEmit", Vector3(0.0f, 0.1f, 0.1f)));
    hatch = Make<RecordingTarget>("entryhatch");
    for (int i = 0; i < 3; ++i) {
      switches[i] = Make<RecordingTarget>(arena::kSwitches[i]);
      pads[i] = Make<RecordingTarget>(arena::kPads[i]);
    }
  }

  void Begin() {
    TorvaScript::Deliver(*doll, nullptr, arena::kDollBattleBegins, 0);  // by hand: the prelude's end
  }
  std::string DollClip() const { return ClipOf(doll->GetNode()); }

  RegionTrigger* prelude = nullptr;
  DollyBossMain* doll = nullptr;
  RecordingTarget* hatch = nullptr;
  RecordingTarget* switches[3] = {};
  RecordingTarget* pads[3] = {};
};

TEST_F(DollyBossTest, SheStartsHiddenOutOfCollisionAndShowsOnlyOnceThePreludeHasPlayed) {
  EXPECT_EQ(doll->state, DollyBossMain::kStateInactive);
  EXPECT_TRUE(Hidden(doll->GetNode()));
  EXPECT_FALSE(static_cast<CollidableNode*>(doll->GetNode())->IsCollisionEnabled());
  EXPECT_TRUE(doll->GetCritter()->pausable);
  TorvaScript::Deliver(*doll, nullptr, 6, 0);  // by hand: the zone load
  EXPECT_TRUE(Hidden(doll->GetNode()));
  dynamic_cast<CutsceneRegionMain*>(prelude->GetScript())->triggered = true;
  TorvaScript::Deliver(*doll, nullptr, 6, 0);  // by hand: as above, after the prelude
  EXPECT_FALSE(Hidden(doll->GetNode()));
  EXPECT_EQ(doll->state, DollyBossMain::kStateWaiting);
  Begin();
  EXPECT_EQ(doll->state, DollyBossMain::kStateIdle);
  EXPECT_EQ(DollClip(), "dollyboss_idle001");
}

TEST_F(DollyBossTest, TheAttackRollTauntsUpToTheChanceAndNeverWhileTheHeroCannotBeHurt) {
  struct Case {
    uint32_t random;
    float chance;
    bool damageable;
    int32_t state;
  };
  const Case cases[] = {
      {0, 50.0f, true, DollyBossMain::kStateTaunt},     {50, 50.0f, true, DollyBossMain::kStateTaunt},
      {51, 50.0f, true, DollyBossMain::kStateHeadSpin}, {99, 50.0f, true, DollyBossMain::kStateHeadSpin},
      {150, 50.0f, true, DollyBossMain::kStateTaunt},   {0, 50.0f, false, DollyBossMain::kStateHeadSpin},
      {89, 90.0f, true, DollyBossMain::kStateTaunt},    {91, 90.0f, true, DollyBossMain::kStateHeadSpin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DollyBossMain::RollAttack(c.random, c.chance, c.damageable), c.state) << c.random << " " << c.chance;
  }
  // While the hero is frozen every roll of the game's generator is the head spin.
  Begin();
  hero->frozen = true;
  for (int i = 0; i < 20; ++i) {
    doll->SetState(DollyBossMain::kStateIdle);
    doll->OnTimer(0);  // by hand: the idle's timer
    EXPECT_EQ(doll->state, DollyBossMain::kStateHeadSpin);
  }
}

TEST_F(DollyBossTest, TimerZeroIsLostInGunUpAndLowersTheGunInTheAttack) {
  Begin();
  doll->SetState(DollyBossMain::kStateGunUp);
  doll->OnTimer(0);  // by hand: a timer due now
  EXPECT_EQ(doll->state, DollyBossMain::kStateGunUp);
  doll->OnAnimationFinished();  // by hand: the gun is up
  EXPECT_EQ(doll->state, DollyBossMain::kStateGunAttack);
  doll->OnTimer(0);  // by hand: as above
  EXPECT_EQ(doll->state, DollyBossMain::kStateGunDown);
  doll->OnAnimationFinished();  // by hand: the gun is down
  EXPECT_EQ(doll->state, DollyBossMain::kStateIdle);
}

TEST_F(DollyBossTest, AHitWaitsTwoSecondsAHitInTheDamageRestartsItAndTheThirdBeatsHer) {
  Begin();
  auto* noscript = new TorvaScript(hero);
  noscript->SetClassName("noscript");
  hero->AttachScript(noscript);
  auto* over = new TorvaScript(hero);
  hero->AttachScript(over);
  hero->controlEnabled = false;
  TorvaScript::Deliver(*doll, nullptr, arena::kDollHit, 0);  // by hand: a train's crash
  EXPECT_EQ(doll->state, DollyBossMain::kStateHit);
  Run(1.9f, {doll});
  EXPECT_EQ(doll->injuryLevel, 0);
  Run(0.2f, {doll});
  EXPECT_EQ(doll->injuryLevel, 1);
  EXPECT_EQ(doll->state, DollyBossMain::kStateDamaged);
  EXPECT_EQ(DollClip(), "dollyboss_injured1_damage001");
  // Hit again in the damaged state: the two seconds start again, the level waits.
  Run(0.5f, {doll});
  TorvaScript::Deliver(*doll, nullptr, arena::kDollHit, 0);  // by hand: as above
  Run(1.9f, {doll});
  EXPECT_EQ(doll->injuryLevel, 1);
  Run(0.2f, {doll});
  EXPECT_EQ(doll->injuryLevel, 2);
  // The damage clip's end gives the hero back: only the crash's script comes off.
  doll->OnAnimationFinished();  // by hand: the damage clip's end
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(hero->GetScript(), over);
  EXPECT_FALSE(noscript->IsAlive());
  EXPECT_EQ(doll->state, DollyBossMain::kStateTaunt);
  // The third hit: the destruction cutscene takes over.
  TorvaScript::Deliver(*doll, nullptr, arena::kDollHit, 0);  // by hand: as above
  Run(2.1f, {doll});
  EXPECT_EQ(doll->injuryLevel, 2);
}

TEST_F(DollyBossTest, TheEndOfTheBattleClearsTheArenaLocksTheSwitchesAndReports) {
  Begin();
  auto* target = MakeOn<PoodleTargetMain>("poodletarget01", ModelHandle(), Vector3(2.0f, 0.0f, 0.0f));
  auto* farTarget = MakeOn<PoodleTargetMain>("poodletarget02", ModelHandle(), Vector3(9.0f, 0.0f, 0.0f));
  target->GetCritter()->SetRadius(0.1f);
  farTarget->GetCritter()->SetRadius(0.1f);
  Make<RecordingTarget>("dollyskirt");
  Make<RecordingTarget>("castle");
  Make<RecordingTarget>("poodlegrenade");
  TorvaScript::Deliver(*doll, nullptr, arena::kDollBattleOver, 0);  // by hand: the destruction's end
  EXPECT_FALSE(doll->IsAlive());
  for (const char* gone : {"poodletarget01", "dollyskirt", "castle", "poodlegrenade"}) {
    const Critter* critter = manager.FindCritter(gone);
    EXPECT_TRUE(critter == nullptr || !critter->IsAlive()) << gone;
  }
  EXPECT_TRUE(farTarget->GetNode()->IsAlive());
  EXPECT_EQ(CountDeliveries(hatch, 20), 1u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CountDeliveries(switches[i], arena::kSwitchLocked), 1u);
    EXPECT_EQ(CountDeliveries(pads[i], 20), 1u);
  }
  ASSERT_EQ(achievements->events.size(), 1u);
  EXPECT_EQ(achievements->events[0], std::make_pair(23, 1));
}

TEST_F(DollyBossTest, TheBlowupEventReadsItsRadiusAsACheckedNumber) {
  const std::pair<const char*, float> cases[] = {
      {"trigger_blowup2.5", 2.5f}, {"TRIGGER_BLOWUP1", 1.0f}, {"trigger_blowupabc", 0.0f},
      {"trigger_blowup-1", 0.0f},  {"trigger_blowup", 0.0f},  {"trigger_blowup2.5x", 0.0f},
      {"trigger_blow", 0.0f},      {"other2.5", 0.0f},        {"trigger_blowupnan", 0.0f},
  };
  for (const auto& [name, radius] : cases) EXPECT_FLOAT_EQ(DollyBossMain::BlowupRadius(name), radius) << name;
  // Dead, a blow-up of 2.5 reaches the target at 2 and not the one at 4.
  auto* nearTarget = Make<RecordingTarget>("PoodleTarget01", Vector3(2.0f, 0.0f, 0.0f));
  auto* farTarget = Make<RecordingTarget>("poodletarget02", Vector3(4.0f, 0.0f, 0.0f));
  auto* other = Make<RecordingTarget>("crate01", Vector3(1.0f, 0.0f, 0.0f));
  for (RecordingTarget* t : {nearTarget, farTarget, other}) t->GetCritter()->SetRadius(0.1f);
  TorvaScript::Deliver(*doll, nullptr, arena::kDollDies, 0);  // by hand: the destruction's first step
  EXPECT_EQ(doll->state, DollyBossMain::kStateDead);
  EXPECT_EQ(DollClip(), "dollyboss_death");
  for (const char* name : {"trigger_blowupabc", "trigger_blowup-1", "trigger_blowup"}) {
    doll->OnAnimationEvent(name, 1.0f, 0.0f, 0);  // by hand: the death clip's events
  }
  EXPECT_TRUE(nearTarget->log.empty());
  doll->OnAnimationEvent("trigger_blowup2.5", 1.0f, 0.0f, 0);  // by hand: as above
  EXPECT_EQ(nearTarget->log.size(), 1u);
  EXPECT_TRUE(farTarget->log.empty());
  EXPECT_TRUE(other->log.empty());
}

TEST_F(DollyBossTest, SheTurnsAndTiltsTowardsTheHeroWithinHerLimitsAndNeverGoesNaN) {
  Begin();
  const Globals& globals = GetGlobals();
  // The reversed range of the lowest aim still gives its default.
  EXPECT_FLOAT_EQ(globals.dollybossMinPitchAngle, -75.0f);
  hero->SetPosition(Vector3(1.0f, -10.0f, 0.0f));  // placed by hand: far below and to her side
  for (int i = 0; i < 300; ++i) Frame({doll});
  const Vector3 forward = doll->GetNode()->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  ASSERT_TRUE(forward.IsFinite());
  EXPECT_NEAR(std::atan2(forward.x, forward.z), std::atan2(1.0f, 0.0f), 0.02f);
  // Aimed down as far as her lowest aim allows, not straight at him.
  EXPECT_NEAR(std::asin(forward.y), -75.0f * 3.14159265f / 180.0f, 0.02f);
  // The hero exactly where she stands: nothing turns, nothing breaks.
  hero->SetPosition(doll->GetNode()->GetWorldPosition() - Vector3(0.0f, 0.5f * hero->GetHeight(), 0.0f));  // by hand
  Frame({doll});
  EXPECT_TRUE(doll->GetNode()->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).IsFinite());
  // Within gun range she raises it.
  hero->SetPosition(Vector3(0.0f, 0.0f, 1.0f));  // placed by hand: in front of her
  doll->SetState(DollyBossMain::kStateIdle);
  Frame({doll});
  EXPECT_EQ(doll->state, DollyBossMain::kStateGunUp);
}

TEST_F(DollyBossTest, AnEmptyClipFamilyPlaysNothing) {
  for (auto& level : doll->clips) {
    for (auto& list : level) list.clear();
  }
  Begin();
  doll->SetState(DollyBossMain::kStateTaunt);
  doll->SetState(DollyBossMain::kStateDamaged);
  EXPECT_EQ(doll->state, DollyBossMain::kStateDamaged);
}

TEST_F(DollyBossTest, TheTauntSaysOneLineAtATimeWithItsSubtitle) {
  Begin();
  doll->SetState(DollyBossMain::kStateTaunt);
  doll->OnAnimationEvent("taunt", 1.0f, 0.0f, 0);  // by hand: the taunt clip's event
  doll->OnAnimationEvent("giggle", 1.0f, 0.0f, 0);  // by hand: still speaking, no second line
  ASSERT_EQ(ui.subtitles.size(), 1u);
  EXPECT_EQ(ui.subtitles[0].first.rfind("dolly_bm_dp_0", 0), 0u) << ui.subtitles[0].first;
}

TEST_F(DollyBossTest, TheGunFiresBulletsAndThePoodleAttackGrenadesOnRisingEvents) {
  Begin();
  doll->SetState(DollyBossMain::kStateGunAttack);
  doll->OnAnimationEvent("fire", 1.0f, 0.0f, 0);  // by hand: the gun clip's event
  doll->OnAnimationEvent("fire", 0.0f, 1.0f, 0);  // by hand: falling, nothing
  std::vector<Critter*> bullets;
  manager.CollectCrittersByPrefix(bullets, "bullet", 0);
  ASSERT_EQ(bullets.size(), 1u);
  EXPECT_NE(dynamic_cast<BulletMain*>(bullets[0]->GetScript()), nullptr);
  doll->SetState(DollyBossMain::kStatePoodleAttack);
  doll->OnAnimationEvent("throw", 1.0f, 0.0f, 0);  // by hand: the poodle clip's event
  std::vector<Critter*> grenades;
  manager.CollectCrittersByPrefix(grenades, "poodlegrenade", 0);
  ASSERT_EQ(grenades.size(), 1u);
  EXPECT_NE(dynamic_cast<PoodleGrenadeMain*>(grenades[0]->GetScript()), nullptr);
  EXPECT_GT(grenades[0]->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).y, 0.99f);
  // The hero frozen: no grenade.
  hero->frozen = true;
  doll->OnAnimationEvent("throw", 1.0f, 0.0f, 0);  // by hand: as above
  grenades.clear();
  manager.CollectCrittersByPrefix(grenades, "poodlegrenade", 0);
  EXPECT_EQ(grenades.size(), 1u);
}

}  // namespace
