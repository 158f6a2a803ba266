/*
 * Drives an imp's script by hand through SetState, HandleMessage, OnTimer and Update, and checks
 * the state, health, size and clip that result. The fixture supplies the clip names and a damage
 * table, and the expected health numbers follow from that table. MakeImp builds the node step by
 * step and leaves it in imp, and Remove destroys it so that the next case of a loop starts afresh.
 * Random choices are made repeatable by seeding just before the draw, or are forced by setting a
 * chance to 0 or 100.
 */
#include "shared/Imp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CreatureTestSupport.h"
#include "core/Globals.h"
#include "core/RandomFloatInRange.h"
#include "objects/ShuffleBags.h"
#include "world/AnimationInstance.h"

namespace {

using creature_test::CreatureFixture;

class ImpFixture : public CreatureFixture {
 protected:
  std::vector<std::string> ClipNames() const override {
    return {"imp_idle",       "imp_ambientGrowl",   "imp_damageInjured", "imp_hop",
            "imp_headbutt",   "imp_attackslash",    "imp_blockstart",    "imp_blockhold",
            "imp_blockend",   "imp_damageflipkick", "imp_damagedeathpunch", "imp_damageheadslam",
            "imp_ambientDance"};
  }
  // An imp starts with 4 health and each listed hit costs 1, so one unblocked hit shows as a
  // difference of exactly 1.
  const char* DamageText() const override {
    return "[test] { [imp] { startHealth = 4;"
           " [punch1] { damage = 1; } [spin] { damage = 1; } [headslam] { damage = 1; } } }";
  }

  void SetUp() override {
    CreatureFixture::SetUp();
    // This is the knockback time that the block test expects to find on the hero after a blocked
    // hit.
    Tune(GetGlobals().taddoBlockKickback, 0.8f);
  }

  // An imp of the level at the point facing +z, its model's cylinder 0.2 high with
  // radius 0.1.
  ImpMain* MakeImp(const Vector3& at = Vector3()) {
    imp = new Critter();
    imp->SetName("imp1");
    imp->SetTypeName("imp");
    // The damage table must already be loaded here, since its startHealth becomes both the health
    // and the maximum.
    imp->health = imp->maxHealth = manager.GetDamageTable().GetStartHealth("imp");
    imp->SetHeight(0.2f);
    imp->SetRadius(0.1f);
    // The cylinder and the position are set before the script is attached: by the time this method
    // returns, the size test expects the one scaled and the other taken as home.
    imp->SetWorldPosition(at);
    Scene().AddNode(imp, 0);
    manager.RegisterCritter("imp1", imp);
    auto* script = new ImpMain(imp);
    imp->AttachScript(script);
    return script;
  }

  // Destroys the imp and flushes the scene's pending deletes, so that the next MakeImp can use the
  // name imp1 again. Treat imp and the script pointer as gone afterwards.
  void Remove() {
    imp->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }

  // The node of the latest MakeImp, which overwrites it, so call Remove before making another.
  Critter* imp = nullptr;
};

using Imp = ImpFixture;

TEST_F(Imp, ItIsSizedByTheVarianceCylinderIncludedAndStartsIdlingAtHome) {
  struct Case {
    float variance;
    float low;
    float high;
  };
  for (const Case& c : {Case{0.0f, 1.0f, 1.0f}, Case{0.2f, 0.8f, 1.2f}}) {
    SCOPED_TRACE(c.variance);
    Tune(GetGlobals().impSizeVariance, c.variance);
    // Both start outside the sizes allowed, which run from 0.8 to 1.2 at the widest, so the first
    // imp replaces them.
    float smallest = 2.0f;
    float largest = 0.0f;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      // The size is the first draw.
      Seed(seed);
      // The test makes the script's draw itself, then seeds again so that the script draws the
      // same number. A new draw placed before the size in the script would break this.
      const float expected = RandomFloatInRange(1.0f - c.variance, 1.0f + c.variance);
      Seed(seed);
      ImpMain* script = MakeImp(Vector3(1.0f, 0.0f, 2.0f));
      const float size = imp->GetScale()->x;
      EXPECT_FLOAT_EQ(size, expected);
      EXPECT_GE(size, c.low);
      EXPECT_LE(size, c.high);
      EXPECT_FLOAT_EQ(imp->GetScale()->y, size);
      EXPECT_FLOAT_EQ(imp->GetScale()->z, size);
      EXPECT_FLOAT_EQ(imp->GetRadius(), 0.1f * size);
      EXPECT_FLOAT_EQ(imp->GetHeight(), 0.2f * size);
      smallest = std::min(smallest, size);
      largest = std::max(largest, size);
      EXPECT_EQ(script->state, ImpMain::kStateIdle);
      EXPECT_GT(script->GetUpdateCount(), 0);
      EXPECT_FLOAT_EQ(script->home.x, 1.0f);
      EXPECT_FLOAT_EQ(script->home.z, 2.0f);
      EXPECT_FLOAT_EQ(imp->slopeLimit, GetGlobals().systemWallThreshold * 0.8f);
      Remove();
    }
    // The range is used, not only its middle.
    EXPECT_LT(smallest, 1.0f - c.variance * 0.5f + 1e-6f);
    // With a variance of 0.2 the smallest must fall below 0.9 and the largest rise above 1.1. The
    // 1e-6 lets a variance of 0 pass, where both are exactly 1.
    EXPECT_GT(largest, 1.0f + c.variance * 0.5f - 1e-6f);
  }
}

TEST_F(Imp, AboutHalfOfTheImpsWearTheSecondSkin) {
  int32_t second = 0;
  constexpr int32_t kImps = 40;
  for (uint64_t seed = 1; seed <= kImps; ++seed) {
    Seed(seed);
    ImpMain* script = MakeImp();
    // The first skin is stored as no swap at all, so the map either sends "imp" to "imp2" or is
    // empty.
    const auto swap = script->textureSwaps.find("imp");
    if (swap != script->textureSwaps.end()) {
      EXPECT_EQ(swap->second, "imp2");
      ++second;
    } else {
      EXPECT_TRUE(script->textureSwaps.empty());
    }
    Remove();
  }
  // Of 40 imps, 11 to 29 may wear the second skin. The seeds are fixed, so the count does not vary
  // between runs.
  EXPECT_GT(second, kImps / 4);
  EXPECT_LT(second, kImps * 3 / 4);
}

TEST_F(Imp, ABlockTurnsAwayTheHerosBlockableHitsAndAlwaysEndsInAnAttack) {
  struct Case {
    int32_t state;
    const char* source;
    const char* kind;
    int blockable;
    bool blocked;
  };
  const Case cases[] = {
      {ImpMain::kStateBlockStart, "taddo", "punch1", 1, true},
      {ImpMain::kStateBlockHold, "TADDO", "spin", 1, true},
      {ImpMain::kStateBlockHold, "taddo", "headslam", 1, false},
      {ImpMain::kStateBlockStart, "imp", "punch1", 1, false},
      {ImpMain::kStateBlockHold, "taddo", "punch1", 0, false},
      {ImpMain::kStateBlockEnd, "taddo", "punch1", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + " " + c.source + " " + c.kind + " " + std::to_string(c.blockable));
    ImpMain* script = MakeImp();
    heroNode->SetWorldPosition(Vector3(0.0f, 0.0f, 0.3f));
    // The hero node is shared by the cases, so the knockback left by a blocked hit has to be
    // cleared.
    heroNode->knockbackTime = 0.0f;
    script->SetState(c.state);
    const int32_t before = imp->health;
    const HitInfo hit = Hit(c.source, c.kind, c.blockable);
    script->HandleMessage(nullptr, MonsterMain::kMessageHit, &hit);
    EXPECT_EQ(before - imp->health, c.blocked ? 0 : 1);
    EXPECT_EQ(script->state, c.blocked ? c.state : ImpMain::kStateDamage);
    EXPECT_FLOAT_EQ(heroNode->knockbackTime, c.blocked ? 0.8f : 0.0f);
    Remove();
  }

  // Out of the block it attacks, whatever the chances say.
  Tune(GetGlobals().impBlockTime, 0.5f);
  // Even with a certain block, the imp must go on to attack once the block has ended, not block
  // again.
  Tune(GetGlobals().impPctBlockFirst, 100);
  heroService.damageable = false;
  ImpMain* script = MakeImp();
  script->SetState(ImpMain::kStateBlockStart);
  std::vector<int32_t> states{script->state};
  for (int frame = 0; frame < 60; ++frame) {
    Frame({imp});
    // A state held over many frames is recorded once. The state is sampled after each frame, so
    // one entered and left within a frame would not show.
    if (script->state != states.back()) states.push_back(script->state);
  }
  // What follows the attack is left open. The min keeps the range valid if fewer than four states
  // were reached.
  EXPECT_EQ(std::vector<int32_t>(states.begin(), states.begin() + std::min<size_t>(states.size(), 4)),
            (std::vector<int32_t>{ImpMain::kStateBlockStart, ImpMain::kStateBlockHold, ImpMain::kStateBlockEnd,
                                  ImpMain::kStateAttack}));
}

TEST_F(Imp, ItBlocksOrAttacksAHeroCloseInFrontByTheChances) {
  struct Case {
    const char* name;
    Vector3 hero;
    int32_t blockPercent;
    int32_t slashPercent;
    int32_t state;
    bool slash;
  };
  // The block chance is settled first, and at 0 the slash chance picks the attack. Slash and
  // head-butt share kStateAttack and differ in the slash flag. At 0.61 the hero is too far, and at
  // -0.3 he is near enough but behind, so both are chased.
  const Case cases[] = {
      {"block", Vector3(0.0f, 0.0f, 0.3f), 100, 0, ImpMain::kStateBlockStart, false},
      {"slash", Vector3(0.0f, 0.0f, 0.3f), 0, 100, ImpMain::kStateAttack, true},
      {"head-butt", Vector3(0.0f, 0.0f, 0.3f), 0, 0, ImpMain::kStateAttack, false},
      {"out of range", Vector3(0.0f, 0.0f, 0.61f), 0, 0, ImpMain::kStateChase, false},
      {"behind", Vector3(0.0f, 0.0f, -0.3f), 0, 0, ImpMain::kStateChase, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tune(GetGlobals().impPctBlockFirst, c.blockPercent);
    Tune(GetGlobals().impChanceAttackSlash, c.slashPercent);
    ImpMain* script = MakeImp();
    heroNode->SetWorldPosition(c.hero);
    script->Update();
    EXPECT_EQ(script->state, c.state);
    EXPECT_EQ(script->slash, c.slash);
    Remove();
  }
}

TEST_F(Imp, AnIdleImpGrowlsOnAThirdOfItsTimersAndOtherwiseHopsOff) {
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    ImpMain* script = MakeImp();
    Seed(seed);
    // Repeats the timer's first draw from the same seed, so the test knows which way the imp will
    // go.
    const bool growl = NextRandom() % 3u == 0u;
    Seed(seed);
    script->OnTimer(ImpMain::kTimerWander);
    EXPECT_EQ(script->state, growl ? ImpMain::kStateGrowl : ImpMain::kStateHop);
    // A heading within a quarter turn of +z has a z of at least cos 90 degrees, which is 0. The
    // small tolerance takes up rounding.
    if (!growl) {
      // Within a quarter turn of its facing (+z).
      EXPECT_GE(script->heading.z, -1e-5f);
      EXPECT_EQ(script->mode, CritterMain::kModeWander);
    }
    Remove();
  }
}

TEST_F(Imp, AHitWhileDamagedDoesNotRestartTheReaction) {
  ImpMain* script = MakeImp();
  const HitInfo hit = Hit("taddo", "punch1");
  script->HandleMessage(nullptr, MonsterMain::kMessageHit, &hit);
  ASSERT_EQ(script->state, ImpMain::kStateDamage);
  const AnimationInstanceRef reaction = imp->GetAnimation();
  ASSERT_TRUE(reaction);
  EXPECT_EQ(creature_test::ClipName(reaction->GetClip()), "imp_damageflipkick");
  Run(0.2f, {imp});
  script->HandleMessage(nullptr, MonsterMain::kMessageHit, &hit);
  EXPECT_EQ(script->state, ImpMain::kStateDamage);
  // Comparing the instance, not the clip's name, shows that the reaction runs on and was not
  // started anew.
  EXPECT_EQ(imp->GetAnimation(), reaction);
  // The second hit still costs its 1, so 4 health less two hits leaves 2.
  EXPECT_EQ(imp->health, 2);

  // A lethal hit ends it: its death, once, with the hero told.
  imp->health = 1;
  script->HandleMessage(nullptr, MonsterMain::kMessageHit, &hit);
  EXPECT_EQ(script->state, ImpMain::kStateDying);
  script->HandleMessage(nullptr, MonsterMain::kMessageHit, &hit);
  Run(1.0f, {imp});
  EXPECT_TRUE(imp->killDone);
  // The second hit on the dying imp must not report the kill again, hence a single message.
  EXPECT_EQ(heroService.messages, std::vector<int32_t>{Critter::kMessageMonsterKilled});
}

TEST_F(Imp, TheHerosDeathIsAVictoryExceptDuringAnAttackADamageOrTheDeath) {
  struct Case {
    int32_t state;
    bool victory;
  };
  const Case cases[] = {{ImpMain::kStateIdle, true},     {ImpMain::kStateGrowl, true},
                        {ImpMain::kStateHop, true},      {ImpMain::kStateChase, true},
                        {ImpMain::kStateBlockHold, true}, {ImpMain::kStateAttack, false},
                        {ImpMain::kStateDamage, false},  {ImpMain::kStateDying, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ImpMain* script = MakeImp();
    heroNode->SetWorldPosition(Vector3(0.0f, 0.0f, 3.0f));
    // The states are entered without a hit here, so the test itself fills reactionClip, which a
    // hit has not set.
    script->reactionClip = TakeNextShuffledHandle(script->handDeathClips);
    script->SetState(c.state);
    script->HandleMessage(nullptr, ImpMain::kMessageHeroDied, 0);
    if (!c.victory) {
      EXPECT_EQ(script->state, c.state);
      EXPECT_GT(script->GetUpdateCount(), 0);
    } else {
      EXPECT_EQ(script->state, ImpMain::kStateVictory);
      EXPECT_EQ(script->GetUpdateCount(), 0);
      ASSERT_TRUE(imp->GetAnimation());
      // The fixture lists this clip as imp_ambientDance, but the name is compared in lower case.
      EXPECT_EQ(creature_test::ClipName(imp->GetAnimation()->GetClip()), "imp_ambientdance");
      script->HandleMessage(nullptr, ImpMain::kMessageHeroRespawned, 0);
      EXPECT_EQ(script->state, ImpMain::kStateIdle);
      EXPECT_GT(script->GetUpdateCount(), 0);
    }
    Remove();
  }
}

}  // namespace
