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

using BubbaState = BubbaGatorMain::State;

// Frame advances both clocks by this amount, so waits in the tests come out in whole thirtieths of
// a second.
constexpr float kBubbaStep = 1.0f / 30.0f;

// The hero as the monsters meet him: whether he can be hurt now, and the hits he gets.
class GatorHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  bool CanBeDamaged() const override { return damageable; }
  // Notes the hit as text, source first, and takes no health from the hero, so none of the gator's
  // attacks can kill him here.
  void ReceiveHit(TorvaScript*, const HitInfo& hit) override { hits.push_back(hit.source + " " + hit.attackKind); }
  // Tests clear this to keep the gator from noticing the hero. It is true again at the start of
  // each test, because gtest builds a new fixture for every one.
  bool damageable = true;
  std::vector<std::string> hits;
};

// A script that only has a name, to send the gator its death message.
class NamedScript final : public TorvaScript {
 public:
  // The script belongs to no node. It serves only as a message sender whose class name can be
  // read.
  explicit NamedScript(const std::string& name) : TorvaScript(nullptr) { SetClassName(name); }
};

// A gator of 10 health at the origin facing +z, 0.2 high with radius 0.12, made by the
// critter manager from its type as the level makes it; its lists hold one named clip
// each. The hero stands far away to the south and can be hurt. The generator is seeded.
class BubbaGator : public hero_test::HeroFixture {
 protected:
  // Runs the base fixture first, then fixes everything the gator's choices depend on: the random
  // state, the tuning, the damage table, the health and the clips. A failed ASSERT in here also
  // keeps the test body from running, so the tests use gator and script without checking them.
  void SetUp() override {
    HeroFixture::SetUp();
    CoreServices::SetHero(&gatorHero);
    // The random state is shared by the whole process. It has to be read before the next line
    // replaces it, so that TearDown can put it back.
    savedRandom_ = CoreSystem::Instance().GetRandomState();
    CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(7));
    const Globals& g = GetGlobals();
    // Filled by position, so the order must match the fields of Tuning: block percentage, chase
    // range, taunt range.
    savedTuning_ = {g.bubbagatorPctBlockFirst, g.bubbagatorChaseRange, g.bubbagatorTauntRange};
    GetGlobals().bubbagatorPctBlockFirst = 50;
    // The distances in the test tables are chosen around this range and the next: a hero 0.8 away
    // is chased, one 2.0 ahead is taunted, and one at 3.2 is left alone.
    GetGlobals().bubbagatorChaseRange = 1.0f;
    GetGlobals().bubbagatorTauntRange = 3.0f;
    const std::unique_ptr<TextData> damage = TextData::CreateFromText(
        "[test] { [bubbagator] { startHealth = 10; [punch1] { damage = 1; } [headslam] { damage = 2; } } }",
        "damage.tdf");
    // The section name must match the outer bracket of the text above, and the entry inside it the
    // type name given to SpawnCritter. A punch1 then costs 1 health and a headslam 2.
    manager.LoadDamageTable(*damage, "test");

    hero = MakeHero();
    hero->health = hero->maxHealth = 12;
    hero->SetWorldPosition(Vector3(0.0f, 0.0f, -20.0f));
    gator = manager.SpawnCritter("gator1", "bubbagator", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
    ASSERT_NE(gator, nullptr);
    gator->SetHeight(0.2f);
    gator->SetRadius(0.12f);
    // Set on the critter directly, so that half its health is 5 whatever the spawn gave it.
    gator->health = gator->maxHealth = 10;
    // The cast gives null if the manager attached another kind of script, and the assertion below
    // then stops the test before the pointer is used.
    script = dynamic_cast<BubbaGatorMain*>(gator->GetScript());
    ASSERT_NE(script, nullptr);
    // Each list gets a clip of its own, numbered by how many were made before it: clip0 for the
    // idles up to clip16 for the victory. With one clip in a list, a random pick from it has only
    // one result.
    for (ClipList* list : {&script->idleClips, &script->belchClips, &script->scratchClips, &script->injuredIdleClips,
                           &script->walkClips, &script->tailWindUpClips, &script->tailAttackClips,
                           &script->bellyWindUpClips, &script->bellyAttackClips, &script->tauntClips,
                           &script->breathingHardClips, &script->blockStartClips, &script->blockHoldClips,
                           &script->biteClips, &script->punchReactionClips, &script->headslamReactionClips,
                           &script->victoryClips}) {
      *list = {Clip("clip" + std::to_string(clips_.size()))};
    }
    // Two lists get readable names in place of their numbers, because tests compare what Playing
    // returns with "idle" and "injured".
    script->idleClips = {Clip("idle")};
    script->injuredIdleClips = {Clip("injured")};
    // Sent last, when the lists are filled, so that the idle it starts already finds its clip.
    script->HandleMessage(nullptr, BubbaGatorMain::kMessageLevelLoaded, 0);
  }

  // Puts back the process-wide random state and tuning. Without this, later tests in the same run
  // would inherit the seed and the ranges set here.
  void TearDown() override {
    CoreSystem::Instance().SetRandomState(savedRandom_);
    Globals& g = GetGlobals();
    g.bubbagatorPctBlockFirst = savedTuning_.pct;
    g.bubbagatorChaseRange = savedTuning_.chase;
    g.bubbagatorTauntRange = savedTuning_.taunt;
    HeroFixture::TearDown();
  }

  // Makes a clip of one second with a single track. The fixture owns it and the handle wraps a
  // plain pointer. When clips_ grows, only the unique_ptrs move and not the clips, so handles
  // given out earlier stay valid.
  ClipHandle Clip(const std::string& name) {
    AnimBuilder builder;
    builder.duration = 1.0f;
    builder.tracks.resize(1);
    clips_.push_back(std::make_unique<AnimationClip>(name, builder.Build()));
    return ClipHandle(clips_.back().get());
  }

  // Gives "(none)" both without an animation and without a clip, so a test fails with a readable
  // name instead of reading through null.
  std::string Playing() const {
    const auto instance = gator->GetAnimation();
    return instance && instance->GetClip() ? instance->GetClip()->name : "(none)";
  }

  // One frame: the game clock, the timed messages, then the gator's update.
  void Frame() {
    clock.step = kBubbaStep;
    clock.time += kBubbaStep;
    // The input manager keeps a game time of its own. It has to advance by the same step as the
    // clock, or timing read from the two would drift apart.
    engine->GetInputManager()->gameTimeF += kBubbaStep;
    // Messages that fall due in this frame go out before the update, so the gator acts on their
    // effect in the same frame.
    ScriptManager::Instance().DispatchTimedMessages();
    // A message just dispatched may have ended the script or killed the gator, so both are checked
    // before the update.
    if (script->IsAlive() && !gator->killDone) script->Update();
  }
  // Runs whole frames and so overshoots: Wait(0.05) runs two, since 0 and 0.033 are below 0.05 and
  // 0.067 is not.
  void Wait(float seconds) {
    for (float t = 0.0f; t < seconds; t += kBubbaStep) Frame();
  }

  // The gator back at the origin facing +z in the state, the hero at the point.
  void Stage(int32_t state, const Vector3& heroAt) {
    // Position, facing and speed are reset because one gator goes through all the cases of a
    // table, and an earlier chase or slide would otherwise shift the distances and angles of the
    // next case.
    gator->SetWorldPosition(Vector3());
    gator->SetRotation(Quaternion());
    gator->velocity = Vector3();
    hero->SetWorldPosition(heroAt);
    // The state comes last, so that entering it already sees the hero and the gator in their
    // places.
    script->SetState(state);
  }

  // Sends the hit straight to the script, without any collision. The count goes into blockable,
  // where 0 stands for a hit that cannot be blocked. The HitInfo lives on the stack and is valid
  // only during the call.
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
  // SetUp fills this by position, so a new field belongs at the end or needs the same change
  // there.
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
  EXPECT_EQ(script->state, BubbaState::kIdle);
  EXPECT_EQ(Playing(), "idle");
  // A count above zero means the script is being updated and can sense the hero. During the
  // victory the count is 0.
  EXPECT_GT(script->GetUpdateCount(), 0);
  EXPECT_FLOAT_EQ(script->attackReach, 0.625f);
  // Speed and leash are compared with the tuning rather than with fixed numbers, so changing the
  // tuning does not break the test.
  EXPECT_FLOAT_EQ(script->speed, GetGlobals().bubbagatorSpeed);
  EXPECT_FLOAT_EQ(script->leashRadius, GetGlobals().bubbagatorLeashRadius);
}

// Each case puts the gator straight into an attack and reports its clip as finished, without
// running frames. A finished tail or belly attack adds one to exhaustion. The third sends the
// gator to kBreathingHard and sets the counter back to 0, while a bite leaves the counter alone.
TEST_F(BubbaGator, EveryThirdTailOrBellyAttackLeavesItOutOfBreathAndBitesDoNotCount) {
  struct Case {
    const char* label;
    std::vector<int32_t> attacks;  // each played to its end
    int32_t finalState;
    int32_t counter;
  };
  // In the last case three tails count 1, 2 and then 0 with a rest. The rest is played out, and
  // the belly counts 1 again and ends in idle.
  const Case cases[] = {
      {"one tail", {BubbaState::kTailAttack}, BubbaState::kIdle, 1},
      {"tail, belly, tail", {BubbaState::kTailAttack, BubbaState::kBellyAttack, BubbaState::kTailAttack}, BubbaState::kBreathingHard, 0},
      {"three bellies", {BubbaState::kBellyAttack, BubbaState::kBellyAttack, BubbaState::kBellyAttack}, BubbaState::kBreathingHard, 0},
      {"bites between", {BubbaState::kTailAttack, BubbaState::kBite, BubbaState::kBite, BubbaState::kBellyAttack}, BubbaState::kIdle, 2},
      {"the fourth after a rest", {BubbaState::kTailAttack, BubbaState::kTailAttack, BubbaState::kTailAttack, BubbaState::kBellyAttack},
       BubbaState::kIdle, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The counter stays on the gator from case to case. The first one leaves it at 1, which would
    // tire the gator one attack early in the next.
    script->exhaustion = 0;
    for (int32_t attack : c.attacks) {
      Stage(attack, Vector3(0.0f, 0.0f, -20.0f));
      script->OnAnimationFinished();
      // Plays out a rest that comes before the last attack. The test compares the kind of attack
      // and not its position, so a case with a rest in the middle needs a last attack of another
      // kind.
      if (script->state == BubbaState::kBreathingHard && attack != c.attacks.back()) script->OnAnimationFinished();
    }
    EXPECT_EQ(script->state, c.finalState);
    EXPECT_EQ(script->exhaustion, c.counter);
  }
  // Out of breath it idles again.
  Stage(BubbaState::kBreathingHard, Vector3(0.0f, 0.0f, -20.0f));
  script->OnAnimationFinished();
  EXPECT_EQ(script->state, BubbaState::kIdle);
}

TEST_F(BubbaGator, AttacksFarApartStillAddUp) {
  // The counted attacks do not expire: every third one tires it, however long between.
  gatorHero.damageable = false;
  for (int i = 0; i < 2; ++i) {
    Stage(BubbaState::kTailAttack, Vector3(0.0f, 0.0f, -20.0f));
    script->OnAnimationFinished();
    // One second more than the exhausted time, so a counter that lapsed after that time would no
    // longer read 2 below.
    Wait(GetGlobals().bubbagatorExhaustedTime + 1.0f);
  }
  EXPECT_EQ(script->exhaustion, 2);
  Stage(BubbaState::kBellyAttack, Vector3(0.0f, 0.0f, -20.0f));
  script->OnAnimationFinished();
  EXPECT_EQ(script->state, BubbaState::kBreathingHard);
}

TEST_F(BubbaGator, AtHalfItsHealthOrBelowItIdlesInjured) {
  struct Case {
    int32_t health;
    const char* clip;
  };
  // Half of 10 is 5, so 6 is the lowest health that still idles normally and 5 the highest that
  // idles injured.
  const Case cases[] = {{10, "idle"}, {6, "idle"}, {5, "injured"}, {1, "injured"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.health);
    gator->health = c.health;
    // The gator goes from idle to idle here, and a new clip is expected all the same. Entering the
    // state it is already in must therefore start it afresh and read the health again.
    Stage(BubbaState::kIdle, Vector3(0.0f, 0.0f, -20.0f));
    EXPECT_EQ(Playing(), c.clip);
  }
  // An odd maximum halves down: 3 of 7 is injured, 4 is not.
  gator->maxHealth = 7;
  gator->health = 4;
  Stage(BubbaState::kIdle, Vector3(0.0f, 0.0f, -20.0f));
  EXPECT_EQ(Playing(), "idle");
  gator->health = 3;
  Stage(BubbaState::kIdle, Vector3(0.0f, 0.0f, -20.0f));
  EXPECT_EQ(Playing(), "injured");
}

// A block needs all of this at once: a blocking state, the hero as the source, a blockable hit and
// an attack other than a headslam. Each case that gets through breaks just one of these
// conditions.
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
      {"punch on block start", BubbaState::kBlockStart, "taddo", "punch1", 1, true},
      {"spin on block hold", BubbaState::kBlockHold, "taddo", "spin", 1, true},
      {"the source's case is ignored", BubbaState::kBlockHold, "TADDO", "punch1", 1, true},
      {"a headslam gets through", BubbaState::kBlockHold, "taddo", "headslam", 1, false},
      {"an unblockable hit gets through", BubbaState::kBlockStart, "taddo", "punch1", 0, false},
      {"another's hit is never blocked", BubbaState::kBlockHold, "frog", "punch1", 1, false},
      {"no block while idle", BubbaState::kIdle, "taddo", "punch1", 1, false},
      {"no block in the bite", BubbaState::kBite, "taddo", "punch1", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gator->health = 10;
    // Cleared for each case, because the push from an earlier blocked hit would otherwise still be
    // there when a later case expects none.
    hero->knockbackTime = 0.0f;
    hero->knockback = Vector3();
    // The hero stands 0.3 in front, which gives the push of 0.3 x 10 = 3.0 checked below.
    Stage(c.state, Vector3(0.0f, 0.0f, 0.3f));
    Hit(c.source, c.kind, c.count);
    if (c.blocked) {
      EXPECT_EQ(gator->health, 10);
      // A blocked hit does not interrupt the block either: the gator stays in the state it was in.
      EXPECT_EQ(script->state, c.state);
      EXPECT_FLOAT_EQ(hero->knockbackTime, GetGlobals().taddoBlockKickback);
      // Away from the gator: (hero - gator) x 10.
      EXPECT_FLOAT_EQ(hero->knockback.z, 3.0f);
    } else {
      // The loss depends on the kind of attack, 1 for a punch1 and 2 for a headslam, so only a
      // drop is checked.
      EXPECT_LT(gator->health, 10);
      EXPECT_EQ(script->state, BubbaState::kDamage);
      EXPECT_EQ(hero->knockbackTime, 0.0f);
    }
  }
}

TEST_F(BubbaGator, CloseInFrontItBlocksThenAlwaysBitesOrAttacksWithTailOrBelly) {
  struct Case {
    int32_t pct;
    std::vector<int32_t> allowed;
  };
  // At 100 every seed must lead to a block and at 0 none may. What is left to chance at 0 is tail
  // or belly, and both have to turn up within the 16 seeds.
  const Case cases[] = {
      {100, {BubbaState::kBlockStart}},
      {0, {BubbaState::kTailWindUp, BubbaState::kBellyWindUp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pct);
    GetGlobals().bubbagatorPctBlockFirst = c.pct;
    std::vector<int32_t> seen;
    for (uint64_t seed = 1; seed <= 16; ++seed) {
      // Seeded before Stage, so that numbers drawn on entering idle also belong to this seed's
      // run.
      CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(seed));
      Stage(BubbaState::kIdle, Vector3(0.0f, 0.0f, 0.4f));
      Frame();
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), script->state), c.allowed.end()) << script->state;
      if (std::find(seen.begin(), seen.end(), script->state) == seen.end()) seen.push_back(script->state);
    }
    // Over the seeds every allowed outcome comes up.
    EXPECT_EQ(seen.size(), c.allowed.size());
  }
  // Behind it, it does not strike.
  Stage(BubbaState::kIdle, Vector3(0.0f, 0.0f, -0.4f));
  Frame();
  EXPECT_EQ(script->state, BubbaState::kChase);

  // The block holds for its time, then the bite comes whatever the generator says.
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(seed));
    // The bite must follow even with a hero who cannot be hurt, so the step from block to bite
    // does not depend on sensing him.
    gatorHero.damageable = false;
    Stage(BubbaState::kBlockStart, Vector3(0.0f, 0.0f, 0.4f));
    script->OnAnimationFinished();
    EXPECT_EQ(script->state, BubbaState::kBlockHold);
    // Two extra frames leave room for rounding in the summed frame times.
    Wait(GetGlobals().bubbagatorBlockTime + 2.0f * kBubbaStep);
    EXPECT_EQ(script->state, BubbaState::kBite);
    script->OnAnimationFinished();
    EXPECT_EQ(script->state, BubbaState::kIdle);
  }
}

// Each case runs a single frame from a staged state, so next is what the gator decides at its
// first look at the hero.
TEST_F(BubbaGator, ItTauntsOnlyFromIdleWithTheHeroAheadAndChasesFromAnyIdleVariation) {
  struct Case {
    const char* label;
    int32_t state;
    Vector3 hero;
    int32_t next;
  };
  // The two angled cases are both 1.92 away and differ only in direction, 38.7 and 51.3 degrees
  // off its facing, so the edge of its view lies between these. A hero 0.8 ahead is within both
  // ranges, and there the chase wins over the taunt.
  const Case cases[] = {
      {"ahead in taunt range", BubbaState::kIdle, {0.0f, 0.0f, 2.0f}, BubbaState::kTaunt},
      {"ahead at 40 degrees", BubbaState::kIdle, {1.2f, 0.0f, 1.5f}, BubbaState::kTaunt},
      {"ahead at 50 degrees", BubbaState::kIdle, {1.5f, 0.0f, 1.2f}, BubbaState::kIdle},
      {"behind", BubbaState::kIdle, {0.0f, 0.0f, -2.0f}, BubbaState::kIdle},
      {"beyond taunt range", BubbaState::kIdle, {0.0f, 0.0f, 3.2f}, BubbaState::kIdle},
      {"above it", BubbaState::kIdle, {0.0f, 0.5f, 2.0f}, BubbaState::kIdle},
      {"belching", BubbaState::kBelch, {0.0f, 0.0f, 2.0f}, BubbaState::kBelch},
      {"scratching", BubbaState::kScratch, {0.0f, 0.0f, 2.0f}, BubbaState::kScratch},
      {"wandering", BubbaState::kWander, {0.0f, 0.0f, 2.0f}, BubbaState::kWander},
      {"chase from idle", BubbaState::kIdle, {0.0f, 0.0f, 0.8f}, BubbaState::kChase},
      {"chase from a belch, behind", BubbaState::kBelch, {0.0f, 0.0f, -0.8f}, BubbaState::kChase},
      {"chase from a scratch", BubbaState::kScratch, {0.6f, 0.0f, -0.6f}, BubbaState::kChase},
      {"chase from a taunt", BubbaState::kTaunt, {0.0f, 0.0f, 0.9f}, BubbaState::kChase},
      {"no chase from too high", BubbaState::kBelch, {0.0f, 0.3f, -0.8f}, BubbaState::kBelch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Stage(c.state, c.hero);
    Frame();
    EXPECT_EQ(script->state, c.next);
  }
  // A hero who cannot be hurt is not noticed at all.
  gatorHero.damageable = false;
  // The table above has this same placing end in a chase, so only the hero's being out of harm's
  // way can keep it idle.
  Stage(BubbaState::kIdle, Vector3(0.0f, 0.0f, 0.8f));
  Frame();
  EXPECT_EQ(script->state, BubbaState::kIdle);
}

TEST_F(BubbaGator, TheChaseEndsBeyondItsRangeOrItsLeash) {
  Stage(BubbaState::kChase, Vector3(0.0f, 0.0f, 0.9f));
  Frame();
  EXPECT_EQ(script->state, BubbaState::kChase);
  // Placed relative to the gator, because the chase frame before may have moved it. The distance
  // of 1.2 is then just over the range of 1.0.
  hero->SetWorldPosition(gator->GetWorldPosition() + Vector3(0.0f, 0.0f, 1.2f));
  Frame();
  EXPECT_EQ(script->state, BubbaState::kWander);
  EXPECT_EQ(script->mode, CritterMain::kModeWander);
  // The override takes the tuning's place.
  script->chaseRangeOverride = 2.0f;
  // At 1.5 the hero is outside the tuning's 1.0 but inside the override's 2.0, so the chase goes
  // on only if the override is the one used.
  Stage(BubbaState::kChase, Vector3(0.0f, 0.0f, 1.5f));
  Frame();
  EXPECT_EQ(script->state, BubbaState::kChase);
  // The message ends the chase although the hero is still within range. It is sent directly here
  // instead of leading the gator away from its home.
  script->HandleMessage(nullptr, CritterMain::kMessageTargetLost, 0);
  EXPECT_EQ(script->state, BubbaState::kWander);
  // Leaving the wander clears the steering mode.
  script->SetState(BubbaState::kBelch);
  EXPECT_EQ(script->mode, CritterMain::kModeNone);
}

TEST_F(BubbaGator, TheBellySlideFollowsTheClipsEvents) {
  gatorHero.damageable = false;
  Stage(BubbaState::kBellyAttack, Vector3(0.0f, 0.0f, -20.0f));
  // The slide starts with 1 and 0 as the two numbers and ends with them swapped. The flag follows
  // the event at once, while the speed is checked after the next frame.
  script->OnAnimationEvent("slide", 1.0f, 0.0f, 0);
  EXPECT_TRUE(script->sliding);
  Frame();
  // The gator faces +z, so its slide of 3 shows in z alone.
  EXPECT_FLOAT_EQ(gator->velocity.z, 3.0f);
  script->OnAnimationEvent("slide", 0.0f, 1.0f, 0);
  EXPECT_FALSE(script->sliding);
  Frame();
  EXPECT_FLOAT_EQ(gator->velocity.z, 0.0f);
  // Outside the belly attack events change nothing.
  Stage(BubbaState::kTailAttack, Vector3(0.0f, 0.0f, -20.0f));
  script->OnAnimationEvent("slide", 1.0f, 0.0f, 0);
  EXPECT_FALSE(script->sliding);
}

TEST_F(BubbaGator, TheHerosDeathBringsVictoryExceptMidAttackAndHisRespawnResetsIt) {
  struct Case {
    int32_t state;
    bool victory;
  };
  // An attack under way and the damage reaction run on when the hero dies. A wind-up and a block
  // are not attacks yet and give way to the victory.
  const Case cases[] = {
      {BubbaState::kIdle, true},       {BubbaState::kWander, true},      {BubbaState::kChase, true},
      {BubbaState::kTailWindUp, true}, {BubbaState::kBlockHold, true},   {BubbaState::kTailAttack, false},
      {BubbaState::kBellyAttack, false}, {BubbaState::kBite, false},     {BubbaState::kDamage, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Stage(c.state, Vector3(0.0f, 0.0f, 2.0f));
    script->HandleMessage(nullptr, BubbaGatorMain::kMessageHeroDied, 0);
    EXPECT_EQ(script->state, c.victory ? BubbaState::kVictory : c.state);
    // Without a victory there is nothing for the respawn to undo.
    if (!c.victory) continue;
    // The victorious gator gets no updates, so it needs the respawn message to start sensing
    // again.
    EXPECT_EQ(script->GetUpdateCount(), 0);
    // The victory clip only has a number for a name, so it is enough that something plays.
    EXPECT_NE(Playing(), "(none)");
    // He respawns: it idles and senses again.
    script->HandleMessage(nullptr, BubbaGatorMain::kMessageRespawned, 0);
    EXPECT_EQ(script->state, BubbaState::kIdle);
    EXPECT_GT(script->GetUpdateCount(), 0);
  }
  // A respawn outside the victory changes nothing.
  Stage(BubbaState::kBelch, Vector3(0.0f, 0.0f, 2.0f));
  script->HandleMessage(nullptr, BubbaGatorMain::kMessageRespawned, 0);
  EXPECT_EQ(script->state, BubbaState::kBelch);
}

TEST_F(BubbaGator, OnlyADeathThatNoWhammyCausedCountsAsKilledWithoutOne) {
  // These scripts differ only in their names, so the class name of the sender must be what decides
  // the cases.
  NamedScript whammy("whammyresultfrozenmain");
  NamedScript other("headslamweaponmain");
  NamedScript capitalised("WhammyResultFrozenMain");
  struct Case {
    const char* label;
    TorvaScript* sender;
    // The amounts expected for the event: {1} is one report of 1, and an empty list means no
    // report at all.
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
    // One gator goes through all the deaths, so the record must be emptied or the amounts would
    // pile up.
    achievements->events.clear();
    script->HandleMessage(c.sender, MonsterMain::kMessageDeath, 0);
    EXPECT_EQ(achievements->AmountsOf(BubbaGatorMain::kEventKilledWithoutWhammy), c.counted);
    // The monster's own death handling follows in every case.
    EXPECT_EQ(achievements->AmountsOf(MonsterMain::kEventMonsterKilled), std::vector<int32_t>{1});
  }
}

TEST_F(BubbaGator, ADrowningCountsAsKilledWithoutAWhammy) {
  // The sender is null as in the last case above, but this is the water message and not the death
  // message, and the drowning does count.
  script->HandleMessage(nullptr, MonsterMain::kMessageWater, 0);
  EXPECT_EQ(achievements->AmountsOf(BubbaGatorMain::kEventKilledWithoutWhammy), std::vector<int32_t>{1});
  EXPECT_TRUE(gator->killDone);
}

TEST_F(BubbaGator, ALethalHitEndsInOneDeath) {
  // One health against a headslam of 2 makes the first hit lethal.
  gator->health = 1;
  Stage(BubbaState::kIdle, Vector3(0.0f, 0.0f, 2.0f));
  Hit("taddo", "headslam");
  // No reaction clip for a headslam kill: it dies at once, once.
  EXPECT_TRUE(gator->killDone);
  EXPECT_EQ(achievements->AmountsOf(BubbaGatorMain::kEventKilledWithoutWhammy), std::vector<int32_t>{1});
  // The record is not cleared before this second hit, so a dead gator that reported again would
  // give {1, 1}.
  Hit("taddo", "headslam");
  EXPECT_EQ(achievements->AmountsOf(BubbaGatorMain::kEventKilledWithoutWhammy), std::vector<int32_t>{1});
}

}  // namespace
