/*
 * Puts the brackish crab and the crablets it throws through their state machines using short
 * animation clips, fixed damage values and tuned globals. A crab does nothing until the
 * level-loaded message turns it into a rock; a near hero then makes it stand, and from there it
 * wanders, idles, chases, attacks, blocks or goes back to being a rock. Tests either run that path
 * over time or force a state with SetState and look at the next reaction. Death releases the
 * crablets, which fly and bounce before they take up the same states.
 */
#include "shared/BrackishCrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "CreatureTestSupport.h"
#include "core/Globals.h"
#include "objects/ShuffleBags.h"
#include "world/AnimationInstance.h"

namespace {

using creature_test::CreatureFixture;
using creature_test::kStep;

constexpr char kCrabType[] = "BrackishCrab";

// Two aliases below give this one fixture two suite names, one for the crab and one for its
// crablets.
class CrabFixture : public CreatureFixture {
 protected:
  // The clips the crab's states play. Tests that check a playing clip compare its name in lower
  // case.
  std::vector<std::string> ClipNames() const override {
    return {"brackishCrab_rock",         "brackishCrab_stand",       "brackishCrab_sit",
            "brackishCrab_idle",         "brackishCrab_ambient",     "brackishCrab_walk",
            "brackishCrab_attackbackhandclub001", "brackishCrab_attackforwardslash",
            "brackishCrab_blockstart",   "brackishCrab_blockhold",   "brackishCrab_blockend",
            "brackishCrab_damageflipkick", "brackishCrab_damagedeathpunch", "brackishCrab_damageheadslam",
            "brackishCrab_victory"};
  }
  // With 3 health and 1 damage for each listed hit, a single hit hurts but does not kill; tests of
  // a lethal hit first lower the health to 1.
  const char* DamageText() const override {
    return "[test] { [BrackishCrab] { startHealth = 3;"
           " [punch1] { damage = 1; } [spin] { damage = 1; } [headslam] { damage = 1; } } }";
  }

  void SetUp() override {
    CreatureFixture::SetUp();
    Globals& g = GetGlobals();
    // The blocking test expects exactly this value as the hero's knockback time.
    Tune(g.taddoBlockKickback, 0.8f);
    Tune(g.systemGravity, 10.0f);
  }

  // A crab of the level at the point facing +z, 0.2 high with radius 0.1.
  BrackishCrabMain* MakeCrab(const Vector3& at = Vector3(), const Quaternion& rotation = Quaternion()) {
    // The fixture remembers only the newest crab, which Send and the tests' own checks rely on.
    crab = Spawn("crab1", kCrabType, at, rotation);
    crab->SetHeight(0.2f);
    crab->SetRadius(0.1f);
    auto* script = dynamic_cast<BrackishCrabMain*>(crab->GetScript());
    EXPECT_NE(script, nullptr);
    return script;
  }

  void PutHero(const Vector3& at) { heroNode->SetWorldPosition(at); }

  // The level has loaded: the crab starts as a rock.
  static void Load(BrackishCrabMain& script) { script.HandleMessage(nullptr, BrackishCrabMain::kMessageLevelLoaded, 0); }

  // Delivers the hit as a message and returns the health it cost, 0 for a blocked one. The script
  // must belong to the crab made last, since that node's health is read.
  int32_t Send(BrackishCrabMain& script, const HitInfo& hit) {
    const int32_t before = crab->health;
    script.HandleMessage(nullptr, MonsterMain::kMessageHit, &hit);
    return before - crab->health;
  }

  // Finds crablets by the start of their name, which the parent's name, "crab1", does not match.
  std::vector<Critter*> Crablets() const {
    std::vector<Critter*> found;
    manager.CollectCrittersByPrefix(found, "BrackishCrabJr", 0);
    return found;
  }

  Critter* crab = nullptr;
};

using BrackishCrab = CrabFixture;

TEST_F(BrackishCrab, StaysInertUntilTheLevelLoadsThenWakesForANearHero) {
  BrackishCrabMain* script = MakeCrab(Vector3(1.0f, 0.0f, 1.0f));
  // Four units away, well within the alert radius of 6, so only the missing level-loaded message
  // keeps the crab inert.
  PutHero(Vector3(1.0f, 0.0f, 5.0f));
  Run(1.0f, {crab});
  EXPECT_EQ(script->state, -1);
  EXPECT_EQ(script->GetUpdateCount(), 0);

  // Moved before loading to show that home is taken when the level loads and not at spawning.
  crab->SetWorldPosition(Vector3(1.0f, 0.0f, 2.0f));
  Load(*script);
  EXPECT_EQ(script->state, BrackishCrabMain::kStateRock);
  EXPECT_GT(script->GetUpdateCount(), 0);
  EXPECT_FLOAT_EQ(script->home.z, 2.0f);
  Frame({crab});
  EXPECT_EQ(script->state, BrackishCrabMain::kStateStand);
  // The stand clip plays out into a wander.
  Run(0.6f, {crab});
  EXPECT_EQ(script->state, BrackishCrabMain::kStateWander);
}

TEST_F(BrackishCrab, ARockWakesOnlyForAHeroWithinTheAlertRadiusOfItsHome) {
  struct Case {
    float heroDistance;
    int32_t state;
  };
  for (const Case& c : {Case{5.9f, BrackishCrabMain::kStateStand}, Case{6.1f, BrackishCrabMain::kStateRock}}) {
    SCOPED_TRACE(c.heroDistance);
    BrackishCrabMain* script = MakeCrab();
    Load(*script);
    // Measured from the node's home, not from where the crab stands now.
    crab->SetWorldPosition(Vector3(0.0f, 0.0f, 3.0f));
    // For the first case the hero is 5.9 from home but about 6.6 from where the crab now stands,
    // so measuring from the crab would leave it a rock.
    PutHero(Vector3(c.heroDistance, 0.0f, 0.0f));
    Frame({crab});
    EXPECT_EQ(script->state, c.state);
    // The old crab is destroyed and flushed before the next case spawns another under the same
    // name.
    crab->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(BrackishCrab, CrabletsLeaveBackwardsFannedOutWithFourUpwards) {
  struct Case {
    int32_t count;
    std::vector<float> degrees;
  };
  // The angles are counted from straight backward in steps of 180 / count. Three crablets leave at
  // 60, 120 and 180 degrees; a single one leaves at 180, which is straight ahead. A count of zero
  // or less throws none.
  const Case cases[] = {{3, {60.0f, 120.0f, 180.0f}}, {1, {180.0f}}, {0, {}}, {-2, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Tune(GetGlobals().crabNumCrablets, c.count);
    // Facing +x: backward is -x.
    BrackishCrabMain* script = MakeCrab(Vector3(2.0f, 0.0f, 3.0f), Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f)));
    Load(*script);
    // Differs from the crab's position, so the checks can tell that crablets start where the crab
    // stands but inherit its home.
    script->home = Vector3(4.0f, 0.0f, 4.0f);
    script->HandleMessage(script, MonsterMain::kMessageDeath, 0);

    std::vector<float> degrees;
    for (Critter* crablet : Crablets()) {
      auto* jr = dynamic_cast<BrackishCrabJrMain*>(crablet->GetScript());
      ASSERT_NE(jr, nullptr);
      EXPECT_TRUE(jr->flying);
      EXPECT_GT(jr->GetUpdateCount(), 0);
      EXPECT_FALSE(crablet->keepAfterDeath);
      EXPECT_EQ(crablet->GetTypeName(), "BrackishCrabJr");
      EXPECT_FLOAT_EQ(jr->home.x, 4.0f);
      EXPECT_FLOAT_EQ(jr->home.z, 4.0f);
      EXPECT_NEAR(crablet->GetWorldPosition().x, 2.0f, 1e-5f);
      EXPECT_FLOAT_EQ(crablet->velocity.y, 4.0f);
      const Vector3 v = crablet->velocity;
      EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 1.0f, 1e-5f);
      // The crab faces +x, so -v.x is the cosine of the angle from backward at a horizontal speed
      // of 1. The clamp keeps rounding from pushing it outside the range of acos. Which side the
      // crablet leaves on is lost here.
      degrees.push_back(std::acos(std::clamp(-v.x, -1.0f, 1.0f)) * 180.0f / std::numbers::pi_v<float>);
    }
    // The order in which crablets are collected does not matter to the test.
    std::sort(degrees.begin(), degrees.end());
    ASSERT_EQ(degrees.size(), c.degrees.size());
    // Near 180 degrees acos magnifies rounding: an error of 6e-8 in the cosine already gives about
    // 0.02 degrees.
    for (size_t i = 0; i < degrees.size(); ++i) EXPECT_NEAR(degrees[i], c.degrees[i], 0.05f);
    // Left alive, these would be counted among the next case's crablets.
    for (Critter* crablet : Crablets()) crablet->Destroy();
    crab->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(BrackishCrab, ABlockTurnsAwayOnlyTheHerosBlockableHitsOtherThanTheHeadslam) {
  struct Case {
    int32_t state;
    const char* source;
    const char* kind;
    int blockable;
    bool blocked;
  };
  // Each unblocked row changes one thing that blocking needs: the kind of hit, its source, its
  // blockable flag or the crab's state. Ending a block no longer protects. The capitalised "Taddo"
  // shows that the source is matched without regard to case.
  const Case cases[] = {
      {BrackishCrabMain::kStateBlockStart, "taddo", "punch1", 1, true},
      {BrackishCrabMain::kStateBlockHold, "Taddo", "spin", 1, true},
      {BrackishCrabMain::kStateBlockHold, "taddo", "headslam", 1, false},
      {BrackishCrabMain::kStateBlockStart, "frog", "punch1", 1, false},
      {BrackishCrabMain::kStateBlockHold, "taddo", "punch1", 0, false},
      {BrackishCrabMain::kStateBlockEnd, "taddo", "punch1", 1, false},
      {BrackishCrabMain::kStateWander, "taddo", "punch1", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + " " + c.source + " " + c.kind + " " + std::to_string(c.blockable));
    BrackishCrabMain* script = MakeCrab();
    PutHero(Vector3(0.0f, 0.0f, 0.3f));
    // A blocked case leaves 0.8 here, which would fail a later unblocked one.
    heroNode->knockbackTime = 0.0f;
    Load(*script);
    // Forced only after loading, because loading puts the crab into the rock state.
    script->SetState(c.state);
    const int32_t taken = Send(*script, Hit(c.source, c.kind, c.blockable));
    if (c.blocked) {
      EXPECT_EQ(taken, 0);
      EXPECT_EQ(script->state, c.state);
      EXPECT_FLOAT_EQ(heroNode->knockbackTime, 0.8f);
      // Pushed away from the crab.
      EXPECT_GT(heroNode->knockback.z, 0.0f);
    } else {
      EXPECT_EQ(taken, 1);
      EXPECT_EQ(script->state, BrackishCrabMain::kStateDamage);
      EXPECT_FLOAT_EQ(heroNode->knockbackTime, 0.0f);
    }
    crab->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(BrackishCrab, ALethalHitWhileDyingDoesNotRestartTheDeathAndTheDeathThrowsCrablets) {
  BrackishCrabMain* script = MakeCrab();
  Load(*script);
  crab->health = 1;
  Send(*script, Hit("taddo", "punch1"));
  ASSERT_EQ(script->state, BrackishCrabMain::kStateDying);
  // Kept to compare the instance itself later: a restarted death would play the same clip in a new
  // one.
  const AnimationInstanceRef dying = crab->GetAnimation();
  ASSERT_TRUE(dying);
  EXPECT_EQ(creature_test::ClipName(dying->GetClip()), "brackishcrab_damagedeathpunch");
  Run(0.2f, {crab});

  Send(*script, Hit("taddo", "punch1"));
  EXPECT_EQ(script->state, BrackishCrabMain::kStateDying);
  EXPECT_EQ(crab->GetAnimation(), dying);
  // Crablets wait for the death clip to finish, and the second hit must not release them early.
  EXPECT_TRUE(Crablets().empty());

  Run(0.4f, {crab});
  EXPECT_TRUE(crab->killDone);
  EXPECT_TRUE(crab->TestFlags(TorvaSceneNode::kFlagHidden));
  // Exactly one message although two lethal hits landed, so the kill is reported once.
  EXPECT_EQ(heroService.messages, std::vector<int32_t>{Critter::kMessageMonsterKilled});
  EXPECT_EQ(Crablets().size(), 3u);
}

TEST_F(BrackishCrab, ALethalBlowThatIsNoHandAttackDiesAtOnce) {
  BrackishCrabMain* script = MakeCrab();
  Load(*script);
  crab->health = 1;
  Send(*script, Hit("taddo", "headslam"));
  // No frame is run in between: the death completes inside the hit message, without a dying clip.
  EXPECT_TRUE(crab->killDone);
  EXPECT_EQ(Crablets().size(), 3u);
}

TEST_F(BrackishCrab, TurnsBackIntoARockAfterIdlingWithTheHeroAwayAndActionResetsTheWait) {
  Globals& g = GetGlobals();
  // It idles the whole time.
  Tune(g.crabIdleTimeMin, 100.0f);
  Tune(g.crabIdleTimeMax, 100.0f);
  BrackishCrabMain* script = MakeCrab();
  Load(*script);
  // Half a unit beyond the alert radius of 6, so the wait runs.
  PutHero(Vector3(6.5f, 0.0f, 0.0f));
  script->SetState(BrackishCrabMain::kStateIdle);
  // The wait is 10 seconds: 9.9 leaves the crab idle, and the further 0.2 takes it past the limit.
  Run(9.9f, {crab});
  EXPECT_EQ(script->state, BrackishCrabMain::kStateIdle);
  Run(0.2f, {crab});
  EXPECT_EQ(script->state, BrackishCrabMain::kStateSit);
  Run(0.6f, {crab});
  EXPECT_EQ(script->state, BrackishCrabMain::kStateRock);

  // A hero within the alert radius keeps it waiting.
  script->SetState(BrackishCrabMain::kStateIdle);
  script->alertTime = 0.0f;
  PutHero(Vector3(5.5f, 0.0f, 0.0f));
  // Longer than the wait that sent it back before, so it is the near hero that keeps it idle.
  Run(11.0f, {crab});
  EXPECT_EQ(script->state, BrackishCrabMain::kStateIdle);
  EXPECT_FLOAT_EQ(script->alertTime, 0.0f);

  // Damage is entered below without a hit that would choose a reaction clip, so the test chooses
  // one first.
  script->reactionClip = TakeNextShuffledHandle(script->punchReactionClips);
  for (int32_t state : {BrackishCrabMain::kStateChase, BrackishCrabMain::kStateAttack,
                        BrackishCrabMain::kStateBlockStart, BrackishCrabMain::kStateDamage}) {
    SCOPED_TRACE(state);
    // Set to a value other than zero so that the reset by SetState shows.
    script->alertTime = 5.0f;
    script->SetState(state);
    EXPECT_FLOAT_EQ(script->alertTime, 0.0f);
  }
}

TEST_F(BrackishCrab, TheHerosDeathIsAVictoryExceptDuringAnAttackADamageOrTheDeath) {
  struct Case {
    int32_t state;
    bool victory;
  };
  const Case cases[] = {{BrackishCrabMain::kStateRock, true},    {BrackishCrabMain::kStateIdle, true},
                        {BrackishCrabMain::kStateWander, true},  {BrackishCrabMain::kStateChase, true},
                        {BrackishCrabMain::kStateBlockHold, true}, {BrackishCrabMain::kStateAttack, false},
                        {BrackishCrabMain::kStateDamage, false}, {BrackishCrabMain::kStateDying, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    BrackishCrabMain* script = MakeCrab();
    PutHero(Vector3(0.0f, 0.0f, 3.0f));
    Load(*script);
    // The dying state is entered without a lethal hit, so its clip must be chosen here.
    script->reactionClip = TakeNextShuffledHandle(script->handDeathClips);
    script->SetState(c.state);
    script->HandleMessage(nullptr, BrackishCrabMain::kMessageHeroDied, 0);
    if (!c.victory) {
      EXPECT_EQ(script->state, c.state);
      EXPECT_GT(script->GetUpdateCount(), 0);
    } else {
      EXPECT_EQ(script->state, BrackishCrabMain::kStateVictory);
      // Victory stops the script's updates, so the crab stays in it until the respawn message
      // starts them again and returns it to idle.
      EXPECT_EQ(script->GetUpdateCount(), 0);
      ASSERT_TRUE(crab->GetAnimation());
      EXPECT_EQ(creature_test::ClipName(crab->GetAnimation()->GetClip()), "brackishcrab_victory");
      // Facing the hero.
      EXPECT_NEAR(crab->GetForwardVector().z, 1.0f, 1e-4f);
      script->HandleMessage(nullptr, BrackishCrabMain::kMessageHeroRespawned, 0);
      EXPECT_EQ(script->state, BrackishCrabMain::kStateIdle);
      EXPECT_GT(script->GetUpdateCount(), 0);
    }
    crab->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(BrackishCrab, AHeroCloseInFrontIsStruckOrBlockedByTheBlockChance) {
  struct Case {
    const char* name;
    Vector3 hero;
    bool damageable;
    int32_t percent;
    int32_t state;
  };
  // A blow needs the hero in front, near and at a similar height: 0.3 ahead is struck, 0.3 behind,
  // 0.45 ahead or 0.151 up is chased. A hero who cannot be hurt leaves the crab idle.
  const Case cases[] = {
      {"never blocks", Vector3(0.0f, 0.0f, 0.3f), true, 0, BrackishCrabMain::kStateAttack},
      {"always blocks", Vector3(0.0f, 0.0f, 0.3f), true, 100, BrackishCrabMain::kStateBlockStart},
      {"behind", Vector3(0.0f, 0.0f, -0.3f), true, 0, BrackishCrabMain::kStateChase},
      {"beyond reach", Vector3(0.0f, 0.0f, 0.45f), true, 0, BrackishCrabMain::kStateChase},
      {"too high", Vector3(0.0f, 0.151f, 0.4f), true, 0, BrackishCrabMain::kStateChase},
      {"cannot be hurt", Vector3(0.0f, 0.0f, 0.3f), false, 0, BrackishCrabMain::kStateIdle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The roll is a remainder from 0 to 99 compared with this percentage, so 0 can never block and
    // 100 blocks whatever is drawn.
    Tune(GetGlobals().crabPctBlockFirst, c.percent);
    heroService.damageable = c.damageable;
    BrackishCrabMain* script = MakeCrab();
    PutHero(c.hero);
    Load(*script);
    script->SetState(BrackishCrabMain::kStateIdle);
    // One direct update gives one decision, before the crab has had time to move.
    script->Update();
    EXPECT_EQ(script->state, c.state);
    crab->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }

  // Half and half: the generator's next value modulo 100 decides.
  heroService.damageable = true;
  Tune(GetGlobals().crabPctBlockFirst, 50);
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    BrackishCrabMain* script = MakeCrab();
    PutHero(Vector3(0.0f, 0.0f, 0.3f));
    Load(*script);
    script->SetState(BrackishCrabMain::kStateIdle);
    // Seeded after the setup, which might draw numbers of its own. The test draws the first value
    // to predict the choice, then seeds again so the script gets the same one. This holds only
    // while the block roll is the first number the update draws.
    Seed(seed);
    const bool block = NextRandom() % 100u < 50u;
    Seed(seed);
    script->Update();
    EXPECT_EQ(script->state, block ? BrackishCrabMain::kStateBlockStart : BrackishCrabMain::kStateAttack);
    crab->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

using BrackishCrabJr = CrabFixture;

TEST_F(BrackishCrabJr, BouncesWithHalfItsSpeedAndLandsWhenABounceLeavesItNearlyStill) {
  // With a gravity of 1, one frame adds exactly kStep to the falling speed, which keeps the
  // expected bounce simple.
  Tune(GetGlobals().systemGravity, 1.0f);
  struct Case {
    float height;
    Vector3 velocity;
    bool lands;
  };
  // The first crablet drops from 0.001 at rest and rebounds with only kStep / 2, so it lands. The
  // second hits at 3 + kStep, rebounds at just over 1.5 and flies on, its sideways speed cut from
  // 1 to 0.5.
  const Case cases[] = {{0.001f, Vector3(0.0f, 0.0f, 0.0f), true}, {0.05f, Vector3(1.0f, -3.0f, 0.0f), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.velocity.y);
    Critter* crablet = Spawn("BrackishCrabJr", "BrackishCrabJr", Vector3(0.0f, c.height, 0.0f));
    auto* jr = dynamic_cast<BrackishCrabJrMain*>(crablet->GetScript());
    ASSERT_NE(jr, nullptr);
    crablet->velocity = c.velocity;
    Frame({crablet});
    const float falling = c.velocity.y - kStep;
    EXPECT_NEAR(crablet->velocity.y, -falling * 0.5f, 1e-4f);
    EXPECT_NEAR(crablet->velocity.x, c.velocity.x * 0.5f, 1e-4f);
    EXPECT_GE(crablet->GetWorldPosition().y, 0.0f);
    EXPECT_EQ(jr->flying, !c.lands);
    // A crablet has no state while it flies; landing puts it into the crab's stand state.
    EXPECT_EQ(jr->state, c.lands ? BrackishCrabMain::kStateStand : -1);
    crablet->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(BrackishCrabJr, AKillSurfaceInItsFlightRemovesIt) {
  // The tree is handed over together with its deleter, so its owner frees it.
  engine->SetWorldCollisionTree(CollisionTreeOwner(new CollisionBsp(collide_test::MakeFloor(0.0f, 50.0f, 0x401)),
                                                   [](CollisionBsp* p) { delete p; }));
  Critter* crablet = Spawn("BrackishCrabJr", "BrackishCrabJr", Vector3(0.0f, 0.05f, 0.0f));
  // Fetched before the frame that removes the crablet, so that script and node can be checked
  // separately.
  TorvaScript* script = crablet->GetScript();
  crablet->velocity = Vector3(0.0f, -3.0f, 0.0f);
  Frame({crablet});
  EXPECT_FALSE(script->IsAlive());
  EXPECT_FALSE(crablet->IsAlive());
}

}  // namespace
