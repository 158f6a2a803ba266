// The bubba gator beside a hero on a critter world: what it senses, how its attacks tire
// it, its block and bite, its injured idle, the hero's death and respawn, and which of
// its deaths count as killed without a whammy.

#include "shared/BubbaGatorMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "objects/HitInfo.h"
#include "player/HeroTestSupport.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "tools/animbuild/AnimBuilder.h"
#include "world/AnimationInstance.h"

namespace {

using State = BubbaGatorMain::State;

constexpr float kStep = 1.0f / 30.0f;

// The hero as the monsters meet him: whether he can be hurt now, and the hits he gets.
class GatorHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  bool CanBeDamaged() const override { return damageable; }
  void ReceiveHit(TorvaScript*, const HitInfo& hit) override { hits.push_back(hit.source + " " + hit.attackKind); }
  bool damageable = true;
  std::vector<std::string> hits;
};

// A script that only has a name, to send the gator its death message.
class NamedScript final : public TorvaScript {
 public:
  explicit NamedScript(const std::string& name) : TorvaScript(nullptr) { SetClassName(name); }
};

// A gator of 10 health at the origin facing +z, 0.2 high with radius 0.12, made by the
// critter manager from its type as the level makes it; its lists hold one named clip
// each. The hero stands far away to the south and can be hurt. The generator is seeded.
class BubbaGator : public hero_test::HeroFixture {
 protected:
  void SetUp() override {
    HeroFixture::SetUp();
    CoreServices::SetHero(&gatorHero);
    savedRandom_ = CoreSystem::Instance().GetRandomState();
    CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(7));
    const Globals& g = GetGlobals();
    savedTuning_ = {g.bubbagatorPctBlockFirst, g.bubbagatorChaseRange, g.bubbagatorTauntRange};
    GetGlobals().bubbagatorPctBlockFirst = 50;
    GetGlobals().bubbagatorChaseRange = 1.0f;
    GetGlobals().bubbagatorTauntRange = 3.0f;
    const std::unique_ptr<TextData> damage = TextData::CreateFromText(
        "[test] { [bubbagator] { startHealth = 10; [punch1] { damage = 1; } [headslam] { damage = 2; } } }",
        "damage.tdf");
    manager.LoadDamageTable(*damage, "test");

    hero = MakeHero();
    hero->health = hero->maxHealth = 12;
    hero->SetWorldPosition(Vector3(0.0f, 0.0f, -20.0f));
    gator = manager.SpawnCritter("gator1", "bubbagator", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
    ASSERT_NE(gator, nullptr);
    gator->SetHeight(0.2f);
    gator->SetRadius(0.12f);
    gator->health = gator->maxHealth = 10;
    script = dynamic_cast<BubbaGatorMain*>(gator->GetScript());
    ASSERT_NE(script, nullptr);
    for (ClipList* list : {&script->idleClips, &script->belchClips, &script->scratchClips, &script->injuredIdleClips,
                           &script->walkClips, &script->tailWindUpClips, &script->tailAttackClips,
                           &script->bellyWindUpClips, &script->bellyAttackClips, &script->tauntClips,
                           &script->breathingHardClips, &script->blockStartClips, &script->blockHoldClips,
                           &script->biteClips, &script->punchReactionClips, &script->headslamReactionClips,
                           &script->victoryClips}) {
      *list = {Clip("clip" + std::to_string(clips_.size()))};
    }
    script->idleClips = {Clip("idle")};
    script->injuredIdleClips = {Clip("injured")};
    script->HandleMessage(nullptr, BubbaGatorMain::kMessageLevelLoaded, 0);
  }

  void TearDown() override {
    CoreSystem::Instance().SetRandomState(savedRandom_);
    Globals& g = GetGlobals();
    g.bubbagatorPctBlockFirst = savedTuning_.pct;
    g.bubbagatorChaseRange = savedTuning_.chase;
    g.bubbagatorTauntRange = savedTuning_.taunt;
    HeroFixture::TearDown();
  }

  ClipHandle Clip(const std::string& name) {
    AnimBuilder builder;
    builder.duration = 1.0f;
    builder.tracks.resize(1);
    clips_.push_back(std::make_unique<AnimationClip>(name, builder.Build()));
    return ClipHandle(clips_.back().get());
  }

  std::string Playing() const {
    const auto instance = gator->GetAnimation();
    return instance && instance->GetClip() ? instance->GetClip()->name : "(none)";
  }

  // One frame: the game clock, the timed messages, then the gator's update.
  void Frame() {
    clock.step = kStep;
    clock.time += kStep;
    engine->GetInputManager()->gameTimeF += kStep;
    ScriptManager::Instance().DispatchTimedMessages();
    if (script->IsAlive() && !gator->killDone) script->Update();
  }
  void Wait(float seconds) {
    for (float t = 0.0f; t < seconds; t += kStep) Frame();
  }

  // The gator back at the origin facing +z in the state, the hero at the point.
  void Stage(int32_t state, const Vector3& heroAt) {
    gator->SetWorldPosition(Vector3());
    gator->SetRotation(Quaternion());
    gator->velocity = Vector3();
    hero->SetWorldPosition(heroAt);
    script->SetState(state);
  }

  void Hit(const std::string& source, const std::string& kind, int count = 1) {
    HitInfo hit;
    hit.source = source;
    hit.attackKind = kind;
    hit.blockable = count;
    script->HandleMessage(nullptr, MonsterMain::kMessageHit, &hit);
  }

  GatorHero gatorHero;
  achievements_test::ScopedRecordingAchievements achievements;
  Taddo* hero = nullptr;
  Critter* gator = nullptr;
  BubbaGatorMain* script = nullptr;

 private:
  struct Tuning {
    int32_t pct = 0;
    float chase = 0.0f;
    float taunt = 0.0f;
  };
  std::vector<std::unique_ptr<AnimationClip>> clips_;
  RandomState savedRandom_{};
  Tuning savedTuning_;
};

TEST_F(BubbaGator, IsMadeByItsTypeAndStartsIdleAtItsHome) {
  EXPECT_EQ(script->state, State::kIdle);
  EXPECT_EQ(Playing(), "idle");
  EXPECT_GT(script->GetUpdateCount(), 0);
  EXPECT_FLOAT_EQ(script->attackReach, 0.625f);
  EXPECT_FLOAT_EQ(script->speed, GetGlobals().bubbagatorSpeed);
  EXPECT_FLOAT_EQ(script->leashRadius, GetGlobals().bubbagatorLeashRadius);
}

TEST_F(BubbaGator, EveryThirdTailOrBellyAttackLeavesItOutOfBreathAndBitesDoNotCount) {
  struct Case {
    const char* label;
    std::vector<int32_t> attacks;  // each played to its end
    int32_t finalState;
    int32_t counter;
  };
  const Case cases[] = {
      {"one tail", {State::kTailAttack}, State::kIdle, 1},
      {"tail, belly, tail", {State::kTailAttack, State::kBellyAttack, State::kTailAttack}, State::kBreathingHard, 0},
      {"three bellies", {State::kBellyAttack, State::kBellyAttack, State::kBellyAttack}, State::kBreathingHard, 0},
      {"bites between", {State::kTailAttack, State::kBite, State::kBite, State::kBellyAttack}, State::kIdle, 2},
      {"the fourth after a rest", {State::kTailAttack, State::kTailAttack, State::kTailAttack, State::kBellyAttack},
       State::kIdle, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    script->exhaustion = 0;
    for (int32_t attack : c.attacks) {
      Stage(attack, Vector3(0.0f, 0.0f, -20.0f));
      script->OnAnimationFinished();
      if (script->state == State::kBreathingHard && attack != c.attacks.back()) script->OnAnimationFinished();
    }
    EXPECT_EQ(script->state, c.finalState);
    EXPECT_EQ(script->exhaustion, c.counter);
  }
  // Out of breath it idles again.
  Stage(State::kBreathingHard, Vector3(0.0f, 0.0f, -20.0f));
  script->OnAnimationFinished();
  EXPECT_EQ(script->state, State::kIdle);
}

TEST_F(BubbaGator, AttacksFarApartStillAddUp) {
  // The counted attacks do not expire: every third one tires it, however long between.
  gatorHero.damageable = false;
  for (int i = 0; i < 2; ++i) {
    Stage(State::kTailAttack, Vector3(0.0f, 0.0f, -20.0f));
    script->OnAnimationFinished();
    Wait(GetGlobals().bubbagatorExhaustedTime + 1.0f);
  }
  EXPECT_EQ(script->exhaustion, 2);
  Stage(State::kBellyAttack, Vector3(0.0f, 0.0f, -20.0f));
  script->OnAnimationFinished();
  EXPECT_EQ(script->state, State::kBreathingHard);
}

TEST_F(BubbaGator, AtHalfItsHealthOrBelowItIdlesInjured) {
  struct Case {
    int32_t health;
    const char* clip;
  };
  const Case cases[] = {{10, "idle"}, {6, "idle"}, {5, "injured"}, {1, "injured"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.health);
    gator->health = c.health;
    Stage(State::kIdle, Vector3(0.0f, 0.0f, -20.0f));
    EXPECT_EQ(Playing(), c.clip);
  }
  // An odd maximum halves down: 3 of 7 is injured, 4 is not.
  gator->maxHealth = 7;
  gator->health = 4;
  Stage(State::kIdle, Vector3(0.0f, 0.0f, -20.0f));
  EXPECT_EQ(Playing(), "idle");
  gator->health = 3;
  Stage(State::kIdle, Vector3(0.0f, 0.0f, -20.0f));
  EXPECT_EQ(Playing(), "injured");
}

TEST_F(BubbaGator, ABlockPushesTheHeroBackInsteadOfTakingHisPunchOrKick) {
  struct Case {
    const char* label;
    int32_t state;
    const char* source;
    const char* kind;
    int count;
    bool blocked;
  };
  const Case cases[] = {
      {"punch on block start", State::kBlockStart, "taddo", "punch1", 1, true},
      {"spin on block hold", State::kBlockHold, "taddo", "spin", 1, true},
      {"the source's case is ignored", State::kBlockHold, "TADDO", "punch1", 1, true},
      {"a headslam gets through", State::kBlockHold, "taddo", "headslam", 1, false},
      {"an unblockable hit gets through", State::kBlockStart, "taddo", "punch1", 0, false},
      {"another's hit is never blocked", State::kBlockHold, "frog", "punch1", 1, false},
      {"no block while idle", State::kIdle, "taddo", "punch1", 1, false},
      {"no block in the bite", State::kBite, "taddo", "punch1", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gator->health = 10;
    hero->knockbackTime = 0.0f;
    hero->knockback = Vector3();
    Stage(c.state, Vector3(0.0f, 0.0f, 0.3f));
    Hit(c.source, c.kind, c.count);
    if (c.blocked) {
      EXPECT_EQ(gator->health, 10);
      EXPECT_EQ(script->state, c.state);
      EXPECT_FLOAT_EQ(hero->knockbackTime, GetGlobals().taddoBlockKickback);
      // Away from the gator: (hero - gator) x 10.
      EXPECT_FLOAT_EQ(hero->knockback.z, 3.0f);
    } else {
      EXPECT_LT(gator->health, 10);
      EXPECT_EQ(script->state, State::kDamage);
      EXPECT_EQ(hero->knockbackTime, 0.0f);
    }
  }
}

TEST_F(BubbaGator, CloseInFrontItBlocksThenAlwaysBitesOrAttacksWithTailOrBelly) {
  struct Case {
    int32_t pct;
    std::vector<int32_t> allowed;
  };
  const Case cases[] = {
      {100, {State::kBlockStart}},
      {0, {State::kTailWindUp, State::kBellyWindUp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pct);
    GetGlobals().bubbagatorPctBlockFirst = c.pct;
    std::vector<int32_t> seen;
    for (uint64_t seed = 1; seed <= 16; ++seed) {
      CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(seed));
      Stage(State::kIdle, Vector3(0.0f, 0.0f, 0.4f));
      Frame();
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), script->state), c.allowed.end()) << script->state;
      if (std::find(seen.begin(), seen.end(), script->state) == seen.end()) seen.push_back(script->state);
    }
    // Over the seeds every allowed outcome comes up.
    EXPECT_EQ(seen.size(), c.allowed.size());
  }
  // Behind it, it does not strike.
  Stage(State::kIdle, Vector3(0.0f, 0.0f, -0.4f));
  Frame();
  EXPECT_EQ(script->state, State::kChase);

  // The block holds for its time, then the bite comes whatever the generator says.
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(seed));
    gatorHero.damageable = false;
    Stage(State::kBlockStart, Vector3(0.0f, 0.0f, 0.4f));
    script->OnAnimationFinished();
    EXPECT_EQ(script->state, State::kBlockHold);
    Wait(GetGlobals().bubbagatorBlockTime + 2.0f * kStep);
    EXPECT_EQ(script->state, State::kBite);
    script->OnAnimationFinished();
    EXPECT_EQ(script->state, State::kIdle);
  }
}

TEST_F(BubbaGator, ItTauntsOnlyFromIdleWithTheHeroAheadAndChasesFromAnyIdleVariation) {
  struct Case {
    const char* label;
    int32_t state;
    Vector3 hero;
    int32_t next;
  };
  const Case cases[] = {
      {"ahead in taunt range", State::kIdle, {0.0f, 0.0f, 2.0f}, State::kTaunt},
      {"ahead at 40 degrees", State::kIdle, {1.2f, 0.0f, 1.5f}, State::kTaunt},
      {"ahead at 50 degrees", State::kIdle, {1.5f, 0.0f, 1.2f}, State::kIdle},
      {"behind", State::kIdle, {0.0f, 0.0f, -2.0f}, State::kIdle},
      {"beyond taunt range", State::kIdle, {0.0f, 0.0f, 3.2f}, State::kIdle},
      {"above it", State::kIdle, {0.0f, 0.5f, 2.0f}, State::kIdle},
      {"belching", State::kBelch, {0.0f, 0.0f, 2.0f}, State::kBelch},
      {"scratching", State::kScratch, {0.0f, 0.0f, 2.0f}, State::kScratch},
      {"wandering", State::kWander, {0.0f, 0.0f, 2.0f}, State::kWander},
      {"chase from idle", State::kIdle, {0.0f, 0.0f, 0.8f}, State::kChase},
      {"chase from a belch, behind", State::kBelch, {0.0f, 0.0f, -0.8f}, State::kChase},
      {"chase from a scratch", State::kScratch, {0.6f, 0.0f, -0.6f}, State::kChase},
      {"chase from a taunt", State::kTaunt, {0.0f, 0.0f, 0.9f}, State::kChase},
      {"no chase from too high", State::kBelch, {0.0f, 0.3f, -0.8f}, State::kBelch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Stage(c.state, c.hero);
    Frame();
    EXPECT_EQ(script->state, c.next);
  }
  // A hero who cannot be hurt is not noticed at all.
  gatorHero.damageable = false;
  Stage(State::kIdle, Vector3(0.0f, 0.0f, 0.8f));
  Frame();
  EXPECT_EQ(script->state, State::kIdle);
}

TEST_F(BubbaGator, TheChaseEndsBeyondItsRangeOrItsLeash) {
  Stage(State::kChase, Vector3(0.0f, 0.0f, 0.9f));
  Frame();
  EXPECT_EQ(script->state, State::kChase);
  hero->SetWorldPosition(gator->GetWorldPosition() + Vector3(0.0f, 0.0f, 1.2f));
  Frame();
  EXPECT_EQ(script->state, State::kWander);
  EXPECT_EQ(script->mode, CritterMain::kModeWander);
  // The override takes the tuning's place.
  script->chaseRangeOverride = 2.0f;
  Stage(State::kChase, Vector3(0.0f, 0.0f, 1.5f));
  Frame();
  EXPECT_EQ(script->state, State::kChase);
  script->HandleMessage(nullptr, CritterMain::kMessageTargetLost, 0);
  EXPECT_EQ(script->state, State::kWander);
  // Leaving the wander clears the steering mode.
  script->SetState(State::kBelch);
  EXPECT_EQ(script->mode, CritterMain::kModeNone);
}

TEST_F(BubbaGator, TheBellySlideFollowsTheClipsEvents) {
  gatorHero.damageable = false;
  Stage(State::kBellyAttack, Vector3(0.0f, 0.0f, -20.0f));
  script->OnAnimationEvent("slide", 1.0f, 0.0f, 0);
  EXPECT_TRUE(script->sliding);
  Frame();
  EXPECT_FLOAT_EQ(gator->velocity.z, 3.0f);
  script->OnAnimationEvent("slide", 0.0f, 1.0f, 0);
  EXPECT_FALSE(script->sliding);
  Frame();
  EXPECT_FLOAT_EQ(gator->velocity.z, 0.0f);
  // Outside the belly attack events change nothing.
  Stage(State::kTailAttack, Vector3(0.0f, 0.0f, -20.0f));
  script->OnAnimationEvent("slide", 1.0f, 0.0f, 0);
  EXPECT_FALSE(script->sliding);
}

TEST_F(BubbaGator, TheHerosDeathBringsVictoryExceptMidAttackAndHisRespawnResetsIt) {
  struct Case {
    int32_t state;
    bool victory;
  };
  const Case cases[] = {
      {State::kIdle, true},       {State::kWander, true},      {State::kChase, true},
      {State::kTailWindUp, true}, {State::kBlockHold, true},   {State::kTailAttack, false},
      {State::kBellyAttack, false}, {State::kBite, false},     {State::kDamage, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Stage(c.state, Vector3(0.0f, 0.0f, 2.0f));
    script->HandleMessage(nullptr, BubbaGatorMain::kMessageHeroDied, 0);
    EXPECT_EQ(script->state, c.victory ? State::kVictory : c.state);
    if (!c.victory) continue;
    EXPECT_EQ(script->GetUpdateCount(), 0);
    EXPECT_NE(Playing(), "(none)");
    // He respawns: it idles and senses again.
    script->HandleMessage(nullptr, BubbaGatorMain::kMessageRespawned, 0);
    EXPECT_EQ(script->state, State::kIdle);
    EXPECT_GT(script->GetUpdateCount(), 0);
  }
  // A respawn outside the victory changes nothing.
  Stage(State::kBelch, Vector3(0.0f, 0.0f, 2.0f));
  script->HandleMessage(nullptr, BubbaGatorMain::kMessageRespawned, 0);
  EXPECT_EQ(script->state, State::kBelch);
}

TEST_F(BubbaGator, OnlyADeathThatNoWhammyCausedCountsAsKilledWithoutOne) {
  NamedScript whammy("whammyresultfrozenmain");
  NamedScript other("headslamweaponmain");
  NamedScript capitalised("WhammyResultFrozenMain");
  struct Case {
    const char* label;
    TorvaScript* sender;
    std::vector<int32_t> counted;
  };
  const Case cases[] = {
      {"its own", script, {1}},
      {"a weapon's", &other, {1}},
      {"a whammy result's", &whammy, {}},
      // Registered names are lower case: this one is no whammy result.
      {"a capitalised name", &capitalised, {1}},
      {"no sender", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    achievements->events.clear();
    script->HandleMessage(c.sender, MonsterMain::kMessageDeath, 0);
    EXPECT_EQ(achievements->AmountsOf(BubbaGatorMain::kEventKilledWithoutWhammy), c.counted);
    // The monster's own death handling follows in every case.
    EXPECT_EQ(achievements->AmountsOf(MonsterMain::kEventMonsterKilled), std::vector<int32_t>{1});
  }
}

TEST_F(BubbaGator, ADrowningCountsAsKilledWithoutAWhammy) {
  script->HandleMessage(nullptr, MonsterMain::kMessageWater, 0);
  EXPECT_EQ(achievements->AmountsOf(BubbaGatorMain::kEventKilledWithoutWhammy), std::vector<int32_t>{1});
  EXPECT_TRUE(gator->killDone);
}

TEST_F(BubbaGator, ALethalHitEndsInOneDeath) {
  gator->health = 1;
  Stage(State::kIdle, Vector3(0.0f, 0.0f, 2.0f));
  Hit("taddo", "headslam");
  // No reaction clip for a headslam kill: it dies at once, once.
  EXPECT_TRUE(gator->killDone);
  EXPECT_EQ(achievements->AmountsOf(BubbaGatorMain::kEventKilledWithoutWhammy), std::vector<int32_t>{1});
  Hit("taddo", "headslam");
  EXPECT_EQ(achievements->AmountsOf(BubbaGatorMain::kEventKilledWithoutWhammy), std::vector<int32_t>{1});
}

}  // namespace
