// The killer dillo beside a hero on a critter world: where he must stand for a roll or a
// bite, how a roll ends and moves its home, what sets off its explosion and whom that
// hurts, when it gloats over his death, and the level data it ignores.

#include "shared/KillerDilloMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "foundation/TextData.h"
#include "objects/HitInfo.h"
#include "player/HeroTestSupport.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "tools/animbuild/AnimBuilder.h"
#include "world/collision/CollisionHit.h"

namespace {

using DilloState = KillerDilloMain::State;

constexpr float kDilloStep = 1.0f / 30.0f;
constexpr float kDilloPi = 3.14159265f;

// The hero as the monsters meet him: whether he can be hurt now, and the hits he gets.
class DilloHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  bool CanBeDamaged() const override { return damageable; }
  void ReceiveHit(TorvaScript*, const HitInfo& hit) override { hits.push_back(hit.source + " " + hit.attackKind); }
  bool damageable = true;
  std::vector<std::string> hits;
};

// A dillo of 4 health at the origin facing +z, 0.1 high with radius 0.08, made by the
// critter manager from its type as the level makes it; its lists hold one clip each.
// The hero stands far away to the south and can be hurt. The generator is seeded.
class KillerDillo : public hero_test::HeroFixture {
 protected:
  void SetUp() override {
    HeroFixture::SetUp();
    CoreServices::SetHero(&dilloHero);
    savedRandom_ = CoreSystem::Instance().GetRandomState();
    CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(11));
    hero = MakeHero();
    hero->health = hero->maxHealth = 12;
    hero->SetWorldPosition(Vector3(0.0f, 0.0f, -20.0f));
    dillo = manager.SpawnCritter("dillo1", "killerdillo", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
    ASSERT_NE(dillo, nullptr);
    dillo->SetHeight(0.1f);
    dillo->SetRadius(0.08f);
    dillo->health = dillo->maxHealth = 4;
    script = dynamic_cast<KillerDilloMain*>(dillo->GetScript());
    ASSERT_NE(script, nullptr);
    for (ClipList* list : {&script->idleClips, &script->fidgetClips, &script->injuredIdleClips, &script->rollStartClips,
                           &script->rollClips, &script->biteWindUpClips, &script->biteStraightClips,
                           &script->biteLeftClips, &script->biteRightClips, &script->walkClips,
                           &script->victoryClips}) {
      *list = {Clip()};
    }
  }

  void TearDown() override {
    CoreSystem::Instance().SetRandomState(savedRandom_);
    HeroFixture::TearDown();
  }

  ClipHandle Clip() {
    AnimBuilder builder;
    builder.duration = 1.0f;
    builder.tracks.resize(1);
    clips_.push_back(std::make_unique<AnimationClip>("clip", builder.Build()));
    return ClipHandle(clips_.back().get());
  }

  // One frame: the game clock, the timed messages, then the dillo's update.
  void Frame() {
    clock.step = kDilloStep;
    clock.time += kDilloStep;
    engine->GetInputManager()->gameTimeF += kDilloStep;
    ScriptManager::Instance().DispatchTimedMessages();
    if (script->IsAlive() && !dillo->killDone) script->Update();
  }

  // The dillo at the point facing +z in the state, the hero at the point, at rest.
  void Stage(int32_t state, const Vector3& heroAt, const Vector3& dilloAt = Vector3()) {
    dillo->SetWorldPosition(dilloAt);
    dillo->SetRotation(Quaternion());
    dillo->velocity = Vector3();
    script->home = dilloAt;
    hero->SetWorldPosition(heroAt);
    script->SetState(state);
  }

  // A contact of the rolling dillo with a surface of that normal.
  void Contact(const Vector3& normal, TorvaSceneNode* other = nullptr) {
    CollisionHit hit;
    hit.flags = 1;
    hit.node = other;
    hit.plane = Vector4(normal.x, normal.y, normal.z, 0.0f);
    script->OnCollision(0, other, &hit);
  }

  static Vector3 AtAngle(float degrees, float distance) {
    const float a = degrees * kDilloPi / 180.0f;
    return Vector3(std::sin(a) * distance, 0.0f, std::cos(a) * distance);
  }

  DilloHero dilloHero;
  Taddo* hero = nullptr;
  Critter* dillo = nullptr;
  KillerDilloMain* script = nullptr;

 private:
  std::vector<std::unique_ptr<AnimationClip>> clips_;
  RandomState savedRandom_{};
};

TEST_F(KillerDillo, DoesNothingUntilTheLevelHasLoadedThenWanders) {
  EXPECT_EQ(script->state, -1);
  EXPECT_GT(script->GetUpdateCount(), 0);
  // The hero right before it: it neither rolls nor bites, nor moves.
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 0.7f));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(script->state, -1);
  EXPECT_EQ(dillo->velocity.x, 0.0f);
  EXPECT_EQ(dillo->velocity.z, 0.0f);

  dillo->SetWorldPosition(Vector3(1.0f, 0.0f, 2.0f));
  script->HandleMessage(nullptr, KillerDilloMain::kMessageLevelLoaded, 0);
  EXPECT_EQ(script->state, DilloState::kWander);
  EXPECT_FLOAT_EQ(script->home.x, 1.0f);
  EXPECT_FLOAT_EQ(script->home.z, 2.0f);
  EXPECT_EQ(script->mode, CritterMain::kModeWander);
  EXPECT_FLOAT_EQ(script->speed, GetGlobals().killerdilloPatrolSpeed);
}

TEST_F(KillerDillo, WhereTheHeroStandsDecidesBetweenRollBiteAndApproach) {
  struct Case {
    const char* label;
    int32_t state;
    Vector3 hero;
    int32_t next;
  };
  const Case cases[] = {
      {"0.7 straight ahead rolls", DilloState::kIdle, {0.0f, 0.0f, 0.7f}, DilloState::kRollStart},
      {"0.15 beside the roll point rolls", DilloState::kWander, {0.15f, 0.0f, 0.7f}, DilloState::kRollStart},
      {"0.25 beside the roll point approaches", DilloState::kIdle, {0.25f, 0.0f, 0.7f}, DilloState::kApproach},
      {"0.3 straight ahead bites straight", DilloState::kIdle, AtAngle(0.0f, 0.3f), DilloState::kBiteWindUpStraight},
      {"0.3 at 24 degrees right bites straight", DilloState::kFidget, AtAngle(-24.0f, 0.3f), DilloState::kBiteWindUpStraight},
      // Its right axis is +x turned by its rotation.
      {"0.3 at 30 degrees to +x bites right", DilloState::kIdle, AtAngle(30.0f, 0.3f), DilloState::kBiteWindUpRight},
      {"0.3 at 30 degrees to -x bites left", DilloState::kFidget, AtAngle(-30.0f, 0.3f), DilloState::kBiteWindUpLeft},
      {"0.3 at 50 degrees bites", DilloState::kIdle, AtAngle(-50.0f, 0.3f), DilloState::kBiteWindUpLeft},
      {"0.3 at 56 degrees approaches", DilloState::kIdle, AtAngle(56.0f, 0.3f), DilloState::kApproach},
      {"0.3 behind approaches", DilloState::kIdle, AtAngle(180.0f, 0.3f), DilloState::kApproach},
      {"beyond the chase range", DilloState::kIdle, {0.0f, 0.0f, -1.8f}, DilloState::kIdle},
      {"above its height", DilloState::kIdle, {0.0f, 0.12f, 0.7f}, DilloState::kIdle},
      {"the approach ends beyond the range", DilloState::kApproach, {0.0f, 0.0f, -1.8f}, DilloState::kWander},
      {"no sensing in a bite", DilloState::kBiteStraight, {0.0f, 0.0f, 0.7f}, DilloState::kBiteStraight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Stage(c.state, c.hero);
    Frame();
    EXPECT_EQ(script->state, c.next);
  }
  // A hero who cannot be hurt is not noticed.
  dilloHero.damageable = false;
  Stage(DilloState::kIdle, Vector3(0.0f, 0.0f, 0.7f));
  Frame();
  EXPECT_EQ(script->state, DilloState::kIdle);
}

TEST_F(KillerDillo, ABiteWindsUpThenBitesOnItsSide) {
  struct Case {
    int32_t windUp;
    int32_t bite;
  };
  for (const Case& c : {Case{DilloState::kBiteWindUpStraight, DilloState::kBiteStraight},
                        Case{DilloState::kBiteWindUpLeft, DilloState::kBiteLeft},
                        Case{DilloState::kBiteWindUpRight, DilloState::kBiteRight}}) {
    SCOPED_TRACE(c.windUp);
    Stage(c.windUp, Vector3(0.0f, 0.0f, -20.0f));
    script->OnAnimationFinished();
    EXPECT_EQ(script->state, c.bite);
    script->OnAnimationFinished();
    EXPECT_EQ(script->state, DilloState::kIdle);
  }
}

TEST_F(KillerDillo, ARollEndsAfterItsTimeOrASecondAfterLosingTheHeroAndMovesItsHome) {
  struct Case {
    const char* label;
    float lostAt;  // seconds into the roll the steering loses him; below 0: never
    float endsAt;
  };
  const Case cases[] = {
      {"full roll", -1.0f, 2.0f},
      {"lost at 0.5 s", 0.5f, 1.5f},
      {"lost at 1.5 s", 1.5f, 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // He stands off to the side of its path, within its leash: the steering keeps him.
    Stage(DilloState::kRollStart, Vector3(0.6f, 0.0f, 1.0f));
    script->OnAnimationFinished();
    ASSERT_EQ(script->state, DilloState::kRolling);
    EXPECT_FLOAT_EQ(script->speed, GetGlobals().killerdilloRollSpeed);
    EXPECT_EQ(script->mode, CritterMain::kModeChase);
    float t = 0.0f;
    bool lost = false;
    while (script->state == DilloState::kRolling && t < 5.0f) {
      if (!lost && c.lostAt >= 0.0f && t >= c.lostAt) {
        script->HandleMessage(nullptr, CritterMain::kMessageTargetLost, 0);
        lost = true;
      }
      // It rolls on: the test moves it as a roll would.
      dillo->SetWorldPosition(Vector3(0.0f, 0.0f, t));
      Frame();
      t += kDilloStep;
    }
    EXPECT_NEAR(t, c.endsAt, 2.0f * kDilloStep);
    // It stopped where the roll took it, and that is its home now.
    EXPECT_NE(script->state, DilloState::kRolling);
    EXPECT_NEAR(script->home.z, t - kDilloStep, 1e-4f);
  }
}

TEST_F(KillerDillo, ASteepWallOrTheHeroSetsOffTheRollingDilloAndOnlyANearHeroIsHurt) {
  struct Case {
    const char* label;
    Vector3 normal;
    bool hitsHero;  // the contact is with the hero's node
    Vector3 heroAt;
    bool explodes;
    bool hurt;
  };
  const Case cases[] = {
      {"a wall, the hero far", {1.0f, 0.0f, 0.0f}, false, {0.0f, 0.0f, 3.0f}, true, false},
      // Its wall threshold is 50 degrees: cos 0.643.
      {"a 60 degree slope, the hero near", {0.866f, 0.5f, 0.0f}, false, {0.3f, 0.0f, 0.3f}, true, true},
      {"a 45 degree slope", {0.7071f, 0.7071f, 0.0f}, false, {0.0f, 0.0f, 0.3f}, false, false},
      {"the floor", {0.0f, 1.0f, 0.0f}, false, {0.0f, 0.0f, 0.3f}, false, false},
      {"the hero", {0.0f, 0.0f, -1.0f}, true, {0.0f, 0.0f, 0.15f}, true, true},
      {"the hero, just beyond the reach", {0.0f, 0.0f, -1.0f}, true, {0.0f, 0.0f, 0.51f}, true, false},
      {"the hero, above its height", {0.0f, 0.0f, -1.0f}, true, {0.0f, 0.11f, 0.2f}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A dillo of its own per case: an explosion kills it.
    Critter* node = manager.SpawnCritter("", "killerdillo", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
    ASSERT_NE(node, nullptr);
    node->SetHeight(0.1f);
    node->SetRadius(0.08f);
    node->slopeLimit = 50.0f * kDilloPi / 180.0f;
    script = dynamic_cast<KillerDilloMain*>(node->GetScript());
    ASSERT_NE(script, nullptr);
    dillo = node;
    dilloHero.hits.clear();
    Stage(DilloState::kRolling, c.heroAt);
    Contact(c.normal, c.hitsHero ? hero : nullptr);
    EXPECT_EQ(script->exploded, c.explodes);
    EXPECT_EQ(node->killDone, c.explodes);
    EXPECT_EQ(dilloHero.hits, c.hurt ? std::vector<std::string>{"killerdillo explode"} : std::vector<std::string>{});
  }
}

TEST_F(KillerDillo, ItExplodesOnceHoweverManyContactsTheMoveHad) {
  Stage(DilloState::kRolling, Vector3(0.0f, 0.0f, 0.15f));
  script->OnTouchHero(0, hero, nullptr);
  Contact(Vector3(0.0f, 0.0f, -1.0f), hero);
  Contact(Vector3(1.0f, 0.0f, 0.0f));
  script->HandleMessage(nullptr, KillerDilloMain::kMessageExplode, 0);
  EXPECT_EQ(dilloHero.hits, std::vector<std::string>{"killerdillo explode"});
  EXPECT_TRUE(dillo->killDone);
}

TEST_F(KillerDillo, OutsideTheRollAWallIsAWallAndTheHeroIsBumped) {
  Stage(DilloState::kWander, Vector3(0.0f, 0.0f, 0.15f));
  Contact(Vector3(1.0f, 0.0f, 0.0f));
  script->OnTouchHero(0, hero, nullptr);
  EXPECT_FALSE(script->exploded);
  EXPECT_FALSE(dillo->killDone);
  EXPECT_EQ(dilloHero.hits, std::vector<std::string>{"killerdillo bump"});
}

TEST_F(KillerDillo, TheHerosDeathBringsVictoryOnlyOutsideRollsBitesAndHurts) {
  struct Case {
    int32_t state;
    bool victory;
  };
  const Case cases[] = {
      {DilloState::kIdle, true},         {DilloState::kFidget, true},         {DilloState::kWander, true},
      {DilloState::kApproach, true},     {DilloState::kBiteWindUpStraight, true}, {DilloState::kBiteWindUpLeft, true},
      {DilloState::kBiteWindUpRight, true}, {DilloState::kRollStart, false},  {DilloState::kRolling, false},
      {DilloState::kBiteStraight, false}, {DilloState::kBiteLeft, false},     {DilloState::kBiteRight, false},
      {DilloState::kDamage, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Stage(c.state, Vector3(0.0f, 0.0f, 2.0f));
    script->HandleMessage(nullptr, KillerDilloMain::kMessageHeroDied, 0);
    EXPECT_EQ(script->state, c.victory ? DilloState::kVictory : c.state);
    if (!c.victory) continue;
    EXPECT_EQ(script->GetUpdateCount(), 0);
    script->HandleMessage(nullptr, KillerDilloMain::kMessageRespawned, 0);
    EXPECT_EQ(script->state, DilloState::kIdle);
    EXPECT_GT(script->GetUpdateCount(), 0);
  }
}

TEST_F(KillerDillo, AHitHurtsItItNeverBlocksAndALethalOneKillsItOnce) {
  const std::unique_ptr<TextData> damage =
      TextData::CreateFromText("[test] { [killerdillo] { [punch1] { damage = 1; } } }", "damage.tdf");
  manager.LoadDamageTable(*damage, "test");
  HitInfo punch;
  punch.source = "taddo";
  punch.attackKind = "punch1";
  for (int32_t state : {DilloState::kIdle, DilloState::kBiteWindUpStraight, DilloState::kRolling}) {
    SCOPED_TRACE(state);
    dillo->health = 4;
    Stage(state, Vector3(0.0f, 0.0f, 0.2f));
    script->HandleMessage(nullptr, MonsterMain::kMessageHit, &punch);
    EXPECT_EQ(dillo->health, 3);
    EXPECT_EQ(script->state, DilloState::kDamage);
    script->OnAnimationFinished();
    EXPECT_EQ(script->state, DilloState::kIdle);
  }
  dillo->health = 1;
  HitInfo slam = punch;
  slam.attackKind = "headslam";  // no record: all its health, and no reaction clip
  script->HandleMessage(nullptr, MonsterMain::kMessageHit, &slam);
  EXPECT_TRUE(dillo->killDone);
  EXPECT_FALSE(script->exploded);
}

TEST_F(KillerDillo, IgnoresThePatrolRadiusAndLeashOfItsLevelData) {
  const float patrol = script->patrolRadius;
  const float leash = script->leashRadius;
  const std::unique_ptr<TextData> data =
      TextData::CreateFromText("PatrolRadius = 7; Leash = 9;", "level");
  script->LoadVariables(*data);
  EXPECT_FLOAT_EQ(script->patrolRadius, patrol);
  EXPECT_FLOAT_EQ(script->leashRadius, leash);
  EXPECT_FLOAT_EQ(patrol, GetGlobals().killerdilloPatrolRadius);
  EXPECT_EQ(script->SaveVariables(), "");
}

}  // namespace
