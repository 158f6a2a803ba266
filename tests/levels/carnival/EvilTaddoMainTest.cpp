// The evil hero's fight: the ring's band and its one hit, rings by hits taken, the pause by
// health, where he appears, waiting for his wave, bounces outside his open window, the
// controller held weakly, a ring whose effect did not load, and his defeat.

#include "levels/carnival/houseomirrors/EvilTaddoMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "core/HeroInterface.h"
#include "foundation/TextData.h"
#include "levels/carnival/EvilTaddoTestSupport.h"

namespace {

using evil_taddo_test::EvilTaddoFixture;
using evil_taddo_test::RingValue;

// Each test puts the boss on a node of his own, forces a state or sends him a message, runs the
// clock with Frames, then reads his state, rings, health and what the hero or controller received.
// Rings take their radius from RingValue, one number shared by all of them, so a test moves a ring
// by setting it between frames. bossNode and Frames follow only the boss made last. Loops that
// build a boss for each case therefore kill him, destroy his node and flush the deletions before
// the next case.
class EvilTaddoMainTest : public EvilTaddoFixture {};

TEST_F(EvilTaddoMainTest, ARingHitsOnceOnlyInItsBandAndWithinHalfAUnitOfHeight) {
  // Radius 3 (1.5 times his scale of 2): the band is 1 < d < 3.
  struct Case {
    Vector3 hero;
    bool hit;
  };
  // With the hero 2 or 2.9 away the ring hits. 0.5 lies inside the inner edge and 3.5 beyond the
  // outer one. A height of 0.6 misses at a distance that otherwise hits, while -0.45 hits, so
  // height counts the same above and below.
  const Case cases[] = {
      {{0.0f, 0.0f, 2.0f}, true},   {{0.0f, 0.4f, 2.9f}, true},  {{0.0f, 0.0f, 0.5f}, false},
      {{0.0f, 0.0f, 3.5f}, false},  {{0.0f, 0.6f, 2.0f}, false}, {{1.5f, -0.45f, 0.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hero.x << " " << c.hero.y << " " << c.hero.z);
    // The hero service is shared by all the cases, so hits left from the last one would spoil the
    // exact comparison below.
    heroService.hits.clear();
    heroNode->SetPosition(c.hero);
    // The ring is made at radius 0 and has to survive that. The same 0 ends it further down, after
    // it has been at 1.5, so zero means "over" only for a ring that has already grown.
    RingValue() = 0.0f;
    EvilTaddoMain* boss = MakeEngagedBoss(EvilTaddoMain::kWhammyAttack);
    Frames(0.2f);
    ASSERT_EQ(boss->rings.size(), 1u);
    RingValue() = 1.5f;
    // The hero stands in the ring for a second: at most one hit.
    Frames(1.0f);
    // The whole list is compared, so a second hit from the same ring fails the case just as a
    // missing one does.
    EXPECT_EQ(heroService.hits, c.hit ? std::vector<std::string>{"eviltaddo whammy"} : std::vector<std::string>{});
    // Shrunk to nothing, the ring ends and the attack with it.
    RingValue() = 0.0f;
    Frames(0.1f);
    EXPECT_TRUE(boss->rings.empty());
    EXPECT_EQ(boss->state, EvilTaddoMain::kRecovering);
    boss->Kill();
    bossNode->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(EvilTaddoMainTest, EachRingOfAnAttackHitsAgain) {
  heroNode->SetPosition(Vector3(0.0f, 0.0f, 2.0f));
  RingValue() = 1.5f;
  EvilTaddoMain* boss = MakeEngagedBoss(EvilTaddoMain::kWhammyAttack);
  // MakeEngagedBoss has already entered the attack with no hits taken, which gives one ring. The
  // count is changed first and the state entered again, so that this attack is one of two rings.
  boss->hitCount = 1;
  boss->SetState(EvilTaddoMain::kWhammyAttack);
  // Two rings a second apart, both hitting him where he stands.
  Frames(2.0f);
  EXPECT_EQ(heroService.hits.size(), 2u);
}

TEST_F(EvilTaddoMainTest, RingsOfAnAttackComeByTheHitsTaken) {
  struct Case {
    int32_t hits;
    size_t afterFirstFrames;
    size_t afterThreeSeconds;
    // Seconds from the start of the attack by which the second ring is expected, or 0 where the
    // attack has only one ring.
    float secondRingBy;
  };
  // 1 ring with none (or three) taken; 2 one second apart after one; 3 half a second apart after two.
  const Case cases[] = {{0, 1, 1, 0.0f}, {1, 1, 2, 1.2f}, {2, 1, 3, 0.7f}, {3, 1, 1, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hits);
    EvilTaddoMain* boss = MakeBoss();
    boss->engaged = true;
    boss->hitCount = c.hits;
    boss->EnableUpdate();
    boss->SetState(EvilTaddoMain::kWhammyAttack);
    // The first ring is triggered on the first update and made 0.1 s later.
    Frames(0.2f);
    EXPECT_EQ(boss->rings.size(), c.afterFirstFrames);
    if (c.secondRingBy > 0.0f) {
      // Brackets the second ring. For 1.2 the clock stands at 0.2 + 0.9 = 1.1 s with one ring,
      // then at 1.25 s with two. For 0.7 the two checks fall at 0.6 s and 0.75 s.
      Frames(c.secondRingBy - 0.2f - 0.1f);
      EXPECT_EQ(boss->rings.size(), 1u);
      Frames(0.15f);
      EXPECT_EQ(boss->rings.size(), 2u);
    }
    Frames(3.0f);
    // The radius stays 0 throughout this test, so no ring grows and none ends. The size is
    // therefore the number of rings made so far.
    EXPECT_EQ(boss->rings.size(), c.afterThreeSeconds);
    EXPECT_EQ(LiveRingEffects(), c.afterThreeSeconds);
    boss->Kill();
    // Passing false also counts effects that were released to fade out, so Kill has to remove them
    // outright and not just let go of them.
    EXPECT_EQ(LiveRingEffects(false), 0u);
    bossNode->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(EvilTaddoMainTest, TheVulnerablePauseFollowsTheThirdsOfHisHealth) {
  struct Case {
    int32_t health;
    int32_t maxHealth;
    float seconds;
  };
  // Thirds by integer division: 10 / 3 = 3, so 7 is above two thirds.
  const Case cases[] = {{9, 9, 5.0f}, {7, 9, 5.0f}, {6, 9, 3.5f}, {4, 9, 3.5f},
                        {3, 9, 2.0f}, {1, 9, 2.0f}, {7, 10, 5.0f}, {6, 10, 3.5f}};
  // The limits belong to the lower step: of 9, two thirds is 6 and one third is 3, so 6 gives 3.5
  // s and 3 gives 2 s.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.health << "/" << c.maxHealth);
    EvilTaddoMain* boss = MakeBoss();
    bossNode->health = c.health;
    bossNode->maxHealth = c.maxHealth;
    boss->engaged = true;
    boss->SetState(EvilTaddoMain::kVulnerable);
    // The two checks stand 0.05 s before and 0.05 s after the expected end, so a pause that is too
    // short fails as well as one too long.
    Frames(c.seconds - 0.05f);
    EXPECT_EQ(boss->state, EvilTaddoMain::kVulnerable);
    Frames(0.1f);
    EXPECT_EQ(boss->state, EvilTaddoMain::kSummoningRing);
    EXPECT_TRUE(boss->summonNext);
    boss->Kill();
    bossNode->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(EvilTaddoMainTest, HeNeverAppearsTwiceRunningAtTheSameMirrorAndReachesThemAll) {
  // A fixed seed makes the 300 draws the same on every run, so the check that all five places were
  // reached cannot fail by chance.
  Seed(11);
  EvilTaddoMain* boss = MakeBoss();
  for (int32_t i = 0; i < 5; ++i) {
    // The x of each place is three times its index, so index 4 stands at 12. The position check in
    // the loop below can then tell whether he stands at the place he reports.
    const Vector3 at(static_cast<float>(i) * 3.0f, 0.0f, -4.0f);
    // The argument points at a local that is gone after this pass, so the boss has to copy the
    // position and not keep the pointer.
    boss->HandleMessage(nullptr, EvilTaddoMain::kMessageAddAppearPosition, &at);
  }
  ASSERT_EQ(boss->appearPositions.size(), 5u);
  std::set<int32_t> seen;
  int32_t last = -1;
  for (int32_t i = 0; i < 300; ++i) {
    boss->SetState(EvilTaddoMain::kAppearing);
    const int32_t index = boss->lastAppearIndex;
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 5);
    EXPECT_NE(index, last);
    EXPECT_FLOAT_EQ(bossNode->GetWorldPosition().x, static_cast<float>(index) * 3.0f);
    seen.insert(index);
    last = index;
  }
  EXPECT_EQ(seen.size(), 5u);
  // He turns to face the hero, level.
  const Vector3 facing = bossNode->GetForwardVector();
  const Vector3 toHero = heroNode->GetWorldPosition() - bossNode->GetWorldPosition();
  // A positive dot product only shows that the hero is somewhere in front of him, within 90
  // degrees, not that he is aimed at exactly.
  EXPECT_GT(facing.x * toHero.x + facing.z * toHero.z, 0.0f);
  EXPECT_NEAR(facing.y, 0.0f, 1e-5f);
}

TEST_F(EvilTaddoMainTest, WithoutAppearPositionsHeStaysAndWithOneHeUsesIt) {
  EvilTaddoMain* boss = MakeBoss(Vector3(1.0f, 0.0f, 1.0f));
  boss->HandleMessage(nullptr, EvilTaddoMain::kMessageClearAppearPositions, 0);
  boss->SetState(EvilTaddoMain::kAppearing);
  EXPECT_FLOAT_EQ(bossNode->GetWorldPosition().x, 1.0f);
  EXPECT_EQ(boss->lastAppearIndex, -1);
  const Vector3 only(-2.0f, 0.0f, 3.0f);
  boss->HandleMessage(nullptr, EvilTaddoMain::kMessageAddAppearPosition, &only);
  // With a single place the rule against repeating the last one has to give way, or he would have
  // nowhere to appear.
  for (int32_t i = 0; i < 3; ++i) {
    boss->SetState(EvilTaddoMain::kAppearing);
    EXPECT_EQ(boss->lastAppearIndex, 0);
    EXPECT_FLOAT_EQ(bossNode->GetWorldPosition().x, -2.0f);
  }
  // A plain number is no position.
  boss->HandleMessage(nullptr, EvilTaddoMain::kMessageAddAppearPosition, 5);
  EXPECT_EQ(boss->appearPositions.size(), 1u);
}

TEST_F(EvilTaddoMainTest, VanishedHeWaitsForTheWaveTheFightsPauseAndALivingHero) {
  EvilTaddoMain* boss = MakeEngagedBoss(EvilTaddoMain::kVanishing);
  boss->summonKind = EvilTaddoMain::kWaveCrabs;
  // One living crab of the current wave is enough to hold him back after his fade is over.
  Critter* crablet = Spawn("crabjrhom", "", Vector3(5.0f, 0.0f, 0.0f));
  ASSERT_NE(crablet, nullptr);
  Frames(1.5f);
  EXPECT_EQ(boss->fade, 0.0f);
  EXPECT_EQ(boss->state, EvilTaddoMain::kVanishing);
  // The pause and the hero's death are both in place before another frame runs, so killing the
  // crab never leaves him free to appear. The blocks are then lifted one by one: the resume alone
  // changes nothing, and the hero's health lets him through.
  boss->HandleMessage(nullptr, EvilTaddoMain::kMessagePause, 0);
  crablet->Kill(false);
  heroNode->health = 0;
  Frames(0.2f);
  EXPECT_EQ(boss->state, EvilTaddoMain::kVanishing);
  boss->HandleMessage(nullptr, EvilTaddoMain::kMessageResume, 0);
  Frames(0.2f);
  EXPECT_EQ(boss->state, EvilTaddoMain::kVanishing);
  heroNode->health = 3;
  Frames(0.1f);
  EXPECT_EQ(boss->state, EvilTaddoMain::kAppearing);
}

TEST_F(EvilTaddoMainTest, PunchesOutsideHisOpenWindowOnlyBounceTheHero) {
  const float gravity = heroNode->GetGravity();
  for (const int32_t state : {EvilTaddoMain::kBeforeAttack, EvilTaddoMain::kPinAttack, EvilTaddoMain::kWhammyAttack,
                              EvilTaddoMain::kSummoningRing, EvilTaddoMain::kVanishing, EvilTaddoMain::kAppearing}) {
    SCOPED_TRACE(state);
    EvilTaddoMain* boss = MakeEngagedBoss(state);
    // The hero is 5 away from the boss at the origin, so the direction is (0.6, 0, 0.8) and a push
    // of 2 gives 1.2 along x and 1.6 along z.
    heroNode->SetPosition(Vector3(3.0f, 0.0f, 4.0f));
    // The hero is shared by the cases, and the last punch left his timer at 0.5. Unless it is
    // cleared, the next punch would do nothing.
    heroNode->hitTimer = 0.0f;
    heroNode->velocity = Vector3();
    SendHit(boss, "punch1");
    EXPECT_EQ(bossNode->health, 3);
    EXPECT_EQ(boss->state, state);
    EXPECT_NEAR(heroNode->velocity.x, 2.0f * 0.6f, 1e-4f);
    EXPECT_NEAR(heroNode->velocity.y, 0.2f * gravity, 1e-4f);
    EXPECT_NEAR(heroNode->velocity.z, 2.0f * 0.8f, 1e-4f);
    EXPECT_FLOAT_EQ(heroNode->hitTimer, 0.5f);
    // While his hit timer runs, nothing at all.
    heroNode->velocity = Vector3();
    SendHit(boss, "punch1");
    EXPECT_EQ(heroNode->velocity, Vector3());
    boss->Kill();
    bossNode->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(EvilTaddoMainTest, ABounceFromHisVeryPointPushesAlongHisFacing) {
  EvilTaddoMain* boss = MakeEngagedBoss(EvilTaddoMain::kAppearing, Vector3(1.0f, 0.0f, 1.0f));
  // The turn comes after the state is entered because appearing can itself turn him towards the
  // hero.
  bossNode->SetRotation(Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f)));
  // With both at one point there is no direction between them, and normalising a zero vector would
  // give values that are not finite. The push of 2 then goes along his facing, here +x.
  heroNode->SetPosition(bossNode->GetWorldPosition());
  SendHit(boss, "punch1");
  EXPECT_TRUE(heroNode->velocity.IsFinite());
  EXPECT_NEAR(heroNode->velocity.x, 2.0f, 1e-4f);
  EXPECT_NEAR(heroNode->velocity.z, 0.0f, 1e-4f);
}

TEST_F(EvilTaddoMainTest, HitsInHisOpenWindowHurtHimUntilHeDies) {
  EvilTaddoMain* boss = MakeEngagedBoss(EvilTaddoMain::kVulnerable);
  SendHit(boss, "punch1");
  EXPECT_EQ(bossNode->health, 2);
  EXPECT_EQ(boss->hitCount, 1);
  EXPECT_EQ(boss->state, EvilTaddoMain::kDamaged);
  // The open states are set by hand between hits instead of waiting for the damage clips.
  // Recovering counts as open just as the vulnerable pause does.
  boss->SetState(EvilTaddoMain::kRecovering);
  SendHit(boss, "headslam");
  EXPECT_EQ(boss->state, EvilTaddoMain::kDamaged);
  boss->SetState(EvilTaddoMain::kVulnerable);
  SendHit(boss, "punch1");
  EXPECT_EQ(bossNode->health, 0);
  EXPECT_EQ(boss->state, EvilTaddoMain::kDying);
  // Three hits took his health from 3 to 0, yet the count stands at 2, so hitCount cannot be used
  // as a measure of health lost.
  EXPECT_EQ(boss->hitCount, 2);
  // Not engaged, he takes nothing.
  EvilTaddoMain* idle = MakeBoss();
  idle->SetState(EvilTaddoMain::kVulnerable);
  SendHit(idle, "punch1");
  EXPECT_EQ(idle->state, EvilTaddoMain::kVulnerable);
}

TEST_F(EvilTaddoMainTest, ADestroyedControllerIsSeenAsGone) {
  EvilTaddoMain* boss = MakeBoss();
  auto* regionNode = new Critter();
  regionNode->SetName("region");
  Scene().AddNode(regionNode, 0);
  auto* controller = new evil_taddo_test::RecordingController(regionNode);
  regionNode->AttachScript(controller);
  boss->HandleMessage(nullptr, EvilTaddoMain::kMessageSetController, controller);
  EXPECT_EQ(boss->GetController(), controller);
  boss->HandleMessage(nullptr, EvilTaddoMain::kMessageStart, 0);
  EXPECT_EQ(boss->state, EvilTaddoMain::kIntroEntrance);
  // The taunt (shorter than the 3 s entrance) is over by the time he stands there.
  Frames(3.1f);
  EXPECT_EQ(boss->state, EvilTaddoMain::kSummoningRing);
  EXPECT_TRUE(boss->engaged);
  // The exact list fixes the order as well: the controller hears that the intro was shown before
  // it hears that the taunt ended.
  EXPECT_EQ(controller->heard, (std::vector<int32_t>{EvilTaddoMain::kTellIntroShown, EvilTaddoMain::kTellTauntEnded}));
  regionNode->Destroy();
  scene_delete_test::FlushSceneDeletes();
  // The boss must answer null here and not a stale pointer, since the controller's node can be
  // destroyed while he lives on.
  EXPECT_EQ(boss->GetController(), nullptr);
  // His defeat would tell the controller: nothing is there to hear it.
  boss->SetState(EvilTaddoMain::kDying);
  Frames(4.0f);
  EXPECT_FALSE(boss->IsAlive());
  // A plain number is no controller.
  EvilTaddoMain* other = MakeBoss();
  other->HandleMessage(nullptr, EvilTaddoMain::kMessageSetController, 7);
  EXPECT_EQ(other->GetController(), nullptr);
}

TEST_F(EvilTaddoMainTest, ARingWhoseEffectDidNotLoadHasEndedAndItsWaveComes) {
  // The manager has no effects to load: every ring is made without an emitter.
  EvilTaddoMain::SetEmitterValueReader(nullptr);
  ASSERT_TRUE(locators != nullptr);
  const std::unique_ptr<TextData> world = TextData::CreateFromText(
      "[Locators]{ [locator_monstercentera]{ Location = 2 0 0; K = 0 0 1; }"
      " [locator_monstercenterb]{ Location = -2 0 0; K = 1 0 0; } }",
      "world");
  locators->ReadLocators(*world, nullptr);
  EvilTaddoMain* boss = MakeEngagedBoss(EvilTaddoMain::kSummoningRing);
  Frames(0.3f);
  // A ring without an emitter has no radius to report. It has to count as ended at once, or he
  // would wait for it forever and the wave would never come.
  EXPECT_TRUE(boss->rings.empty());
  EXPECT_EQ(boss->summonKind, EvilTaddoMain::kWaveFrogs);
  EXPECT_FALSE(boss->summonNext);
  EXPECT_EQ(boss->state, EvilTaddoMain::kVanishing);
  // Seven creatures asked for; only the two locators that exist give one.
  std::vector<Critter*> frogs;
  manager.CollectCrittersByPrefix(frogs, "froghom", 0);
  EXPECT_EQ(frogs.size(), 2u);
  // This count is what keeps him vanished until the wave is dead, so it must follow the creatures
  // really made, not the seven asked for.
  EXPECT_EQ(boss->CountWaveCreatures(), 2);
}

TEST_F(EvilTaddoMainTest, ARespawnSendsHimAwayAndTheBeginRegionBringsHimBackWithoutAnIntro) {
  heroNode->SetPosition(Vector3(0.0f, 0.0f, 2.0f));
  RingValue() = 1.5f;
  EvilTaddoMain* boss = MakeEngagedBoss(EvilTaddoMain::kWhammyAttack);
  Frames(0.2f);
  ASSERT_EQ(LiveRingEffects(), 1u);
  boss->HandleMessage(nullptr, EvilTaddoMain::kMessageRespawn, 0);
  EXPECT_EQ(boss->state, EvilTaddoMain::kVanishing);
  EXPECT_FALSE(boss->engaged);
  EXPECT_TRUE(boss->rings.empty());
  EXPECT_EQ(LiveRingEffects(false), 0u);
  Frames(1.1f);
  // A vanished boss who is engaged goes on to appear. Here the respawn has disengaged him, so the
  // end of the same fade leads into hiding.
  EXPECT_EQ(boss->state, EvilTaddoMain::kHidden);
  EXPECT_TRUE(bossNode->TestFlags(TorvaSceneNode::kFlagHidden));
  boss->HandleMessage(nullptr, EvilTaddoMain::kMessageStart, 0);
  // From hiding the start message leads straight to an appearance, while a boss still waiting for
  // his first start gets the entrance.
  EXPECT_EQ(boss->state, EvilTaddoMain::kAppearing);
  EXPECT_TRUE(boss->engaged);
  // The next appearance opens with a summoning ring.
  Frames(1.1f);
  EXPECT_EQ(boss->state, EvilTaddoMain::kSummoningRing);
}

TEST_F(EvilTaddoMainTest, HisDefeatPlaysTheDeathCameraAndTellsTheController) {
  EvilTaddoMain* boss = MakeEngagedBoss(EvilTaddoMain::kVulnerable);
  auto* regionNode = new Critter();
  Scene().AddNode(regionNode, 0);
  auto* controller = new evil_taddo_test::RecordingController(regionNode);
  regionNode->AttachScript(controller);
  boss->HandleMessage(nullptr, EvilTaddoMain::kMessageSetController, controller);
  bossNode->health = 1;
  SendHit(boss, "punch1");
  EXPECT_EQ(boss->state, EvilTaddoMain::kDying);
  // No frame has run since the punch, so the event is reported by the killing hit itself, and only
  // once.
  EXPECT_EQ(achievements->events, (std::vector<std::pair<int32_t, int32_t>>{{19, 1}}));
  EXPECT_EQ(ToLower(GetCameraManager()->GetCurrentName()), "etaddodeathcam");
  EXPECT_TRUE(heroNode->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(heroNode->controlEnabled);
  // The death clip (0.5 s), then a 3 s fade.
  Frames(0.6f);
  EXPECT_EQ(boss->state, EvilTaddoMain::kDeathFade);
  // The clock reaches 3.1 s here, short of 0.5 + 3 = 3.5 s, and 3.7 s after the next run. He must
  // still be alive at the first and gone at the second.
  Frames(2.5f);
  EXPECT_TRUE(boss->IsAlive());
  Frames(0.6f);
  EXPECT_FALSE(boss->IsAlive());
  EXPECT_EQ(controller->heard, std::vector<int32_t>{EvilTaddoMain::kTellDefeated});
  EXPECT_EQ(GetCameraManager()->FindCamera("ETADDODEATHCAM"), nullptr);
  EXPECT_FALSE(heroNode->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(heroNode->controlEnabled);
}

TEST_F(EvilTaddoMainTest, HisHighlightIsOffExactlyWhileHeCanBeHurtOrIsDying) {
  EvilTaddoMain* boss = MakeBoss();
  struct Case {
    int32_t state;
    bool on;
  };
  // The order of the cases matters, since one boss goes through them all. Vanishing appears twice
  // with different answers because it keeps whatever the state before it set: off after
  // recovering, on after the summoning ring.
  const Case cases[] = {{EvilTaddoMain::kWhammyAttack, true}, {EvilTaddoMain::kRecovering, false},
                        {EvilTaddoMain::kVanishing, false},   {EvilTaddoMain::kSummoningRing, true},
                        {EvilTaddoMain::kVanishing, true},    {EvilTaddoMain::kVulnerable, false},
                        {EvilTaddoMain::kDamaged, false},     {EvilTaddoMain::kAppearing, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    boss->SetState(c.state);
    EXPECT_EQ(bossNode->IsDrawModeEnabled(), c.on);
    EXPECT_FALSE(bossNode->GetForceGlow());
  }
  EXPECT_FLOAT_EQ(bossNode->GetScale()->x, 2.0f);
  // The pulse: 0.0005 + sin^2(3 t) x (0.01 - 0.0005).
  for (const double t : {0.0, 0.25, std::numbers::pi / 6.0, 1.0}) {
    SCOPED_TRACE(t);
    clock.time = t;
    const double s = std::sin(3.0 * t);
    EXPECT_NEAR(bossNode->GetGlowThickness(), 0.0005 + s * s * 0.0095, 1e-6);
  }
}

// The hero's service that a ring's hit leaves without health.
class EvilTaddoLethalHero final : public HeroInterface {
 public:
  explicit EvilTaddoLethalHero(Critter* hero) : hero_(hero) {}
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  // The damage in the hit is ignored, so the first ring to touch him kills him whatever the damage
  // table says.
  void ReceiveHit(TorvaScript*, const HitInfo&) override { hero_->health = 0; }

 private:
  // Borrowed from the fixture and not deleted here.
  Critter* hero_;
};

TEST_F(EvilTaddoMainTest, ARingThatKillsTheHeroEndsTheAttackInACelebration) {
  EvilTaddoLethalHero lethal(heroNode);
  // This service lives on the test's stack while the global keeps a pointer to it, so the
  // fixture's own service has to be put back before the test returns.
  CoreServices::SetHero(&lethal);
  heroNode->SetPosition(Vector3(0.0f, 0.0f, 2.0f));
  RingValue() = 1.5f;
  EvilTaddoMain* boss = MakeEngagedBoss(EvilTaddoMain::kWhammyAttack);
  // Two hits taken make this an attack of three rings, so two are still to come when the first one
  // kills the hero.
  boss->hitCount = 2;
  boss->SetState(EvilTaddoMain::kWhammyAttack);
  Frames(0.2f);
  EXPECT_EQ(boss->state, EvilTaddoMain::kCelebrating);
  EXPECT_TRUE(boss->rings.empty());
  // Both counters have to be cleared when he starts to celebrate, or a ring still due could appear
  // in the middle of it.
  EXPECT_EQ(boss->whammiesLeft, 0);
  EXPECT_EQ(boss->ringsPending, 0);
  // The other two rings never come.
  Frames(2.0f);
  EXPECT_TRUE(boss->rings.empty());
  EXPECT_EQ(boss->state, EvilTaddoMain::kCelebrating);
  CoreServices::SetHero(&heroService);
  // The respawn sends him away and, not engaged, into hiding.
  boss->HandleMessage(nullptr, EvilTaddoMain::kMessageRespawn, 0);
  // With the hero healthy again nothing else holds the boss back, so it is being disengaged that
  // sends him into hiding and not to an appearance.
  heroNode->health = 3;
  Frames(1.1f);
  EXPECT_EQ(boss->state, EvilTaddoMain::kHidden);
}

TEST_F(EvilTaddoMainTest, StartCountsOnlyWhileHeIsHiddenOrWaiting) {
  for (const int32_t state : {EvilTaddoMain::kBeforeAttack, EvilTaddoMain::kSummoningRing, EvilTaddoMain::kVulnerable,
                              EvilTaddoMain::kVanishing, EvilTaddoMain::kCelebrating}) {
    SCOPED_TRACE(state);
    EvilTaddoMain* boss = MakeEngagedBoss(state);
    boss->HandleMessage(nullptr, EvilTaddoMain::kMessageStart, 0);
    // No frames run between the message and this check, so any change of state could only come
    // from the message. A start during the fight must not begin it over again.
    EXPECT_EQ(boss->state, state);
    boss->Kill();
    bossNode->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

}  // namespace
