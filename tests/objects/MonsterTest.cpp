/*
 * Drives a monster script by sending it messages directly and reading back what changed: health,
 * velocity, the reaction clip, the knockback fields, spawn requests, hits given to the hero and
 * the script stack. The fixture loads a small damage table into the critter manager, then builds
 * one crab whose script logs each message before handling it. A hit finds its numbers by the
 * critter's type name and the attack name, so a test steers the outcome by changing either one.
 * The last test leaves the monster aside and checks the shuffle bags.
 */
#include "objects/MonsterMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CritterTestSupport.h"
#include "foundation/TextData.h"
#include "objects/CritterManager.h"
#include "objects/HitInfo.h"
#include "objects/ShuffleBags.h"
#include "tools/animbuild/AnimBuilder.h"
#include "world/collision/CollisionHit.h"

namespace {

// Beads are counts per kind: the punch's 2/1/0 gives two "bead" and one "bead2", the death row's
// 1/0/2 one "bead" and two "bead3". An equal minimum and maximum pins the knockback to one speed
// that a test can compare exactly.
constexpr char kDamage[] =
    "[test] {"
    "  [crab] {"
    "    [punch] { damage = 1; knockbackmin = 1; knockbackmax = 1; beads = 2/1/0; }"
    "    [headslam] { damage = 5; knockbackmin = 2; knockbackmax = 2; }"
    "    [kick] { damage = 5; knockbackmin = 0; knockbackmax = 3; }"
    "    [spin] { damage = 5; knockbackmin = 3; knockbackmax = 1; }"
    "    [death] { knockbackmin = 4; knockbackmax = 4; beads = 1/0/2; motes = 3; }"
    "  }"
    "  [clam] { startHealth = 2; }"
    "}";

// Records the hits the monsters give the hero.
class BumpedHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  // Stores a copy of each hit, so the checks can read it after the call that delivered it has
  // returned.
  void ReceiveHit(TorvaScript* sender, const HitInfo& hit) override {
    senders.push_back(sender);
    hits.push_back(hit);
  }
  std::vector<TorvaScript*> senders;
  std::vector<HitInfo> hits;
};

// Remembers the messages it is sent before the base handles them.
class LoggingMonster : public MonsterMain {
 public:
  using MonsterMain::MonsterMain;
  // Logging before handling keeps cause ahead of effect: a message the monster sends itself while
  // handling another one lands after it, as "20 -1" follows "16 0" in the water test.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    log.push_back(std::to_string(number) + " " + std::to_string(argument.AsInt()));
    MonsterMain::HandleMessage(sender, number, argument);
  }
  std::vector<std::string> log;
};

// A "crab" with 3 of 3 health at the origin facing +z, radius 0.5, its lists holding
// one named clip each, and the damage table above in the manager.
class MonsterFixture : public critter_test::CritterFixture {
 protected:
  void SetUp() override {
    CritterFixture::SetUp();
    CoreServices::SetHero(&bumped);
    const std::unique_ptr<TextData> file = TextData::CreateFromText(kDamage, "damage");
    GetCritterManager()->GetDamageTable().Load(*file, "test");
    critter = MakeCritter("crab1", kCritterPlain);
    // The type name, not the node name "crab1", selects the damage rows, so a test can switch rows
    // just by renaming the type.
    critter->SetTypeName("crab");
    critter->SetRadius(0.5f);
    critter->health = critter->maxHealth = 3;
    monster = new LoggingMonster(critter);
    critter->AttachScript(monster);
    monster->punchReactionClips = {Clip("punch")};
    monster->spinReactionClips = {Clip("spin")};
    monster->headslamReactionClips = {Clip("headslam")};
    monster->handDeathClips = {Clip("handdeath")};
  }

  // The table sits in the manager, so it is emptied while the base fixture is still up; rows left
  // there could reach a later test.
  void TearDown() override {
    GetCritterManager()->GetDamageTable().Clear();
    CritterFixture::TearDown();
  }

  // The tests compare only the clip's name, so one empty track is enough content. The handle is
  // made from a raw pointer, which means the clip has to stay in clips_ for as long as a handle is
  // used.
  ClipHandle Clip(const std::string& name) {
    AnimBuilder builder;
    builder.duration = 1.0f;
    builder.tracks.resize(1);
    clips_.push_back(std::make_unique<AnimationClip>(name, builder.Build()));
    return ClipHandle(clips_.back().get());
  }

  static std::string Name(const ClipHandle& clip) { return clip ? clip->name : "(none)"; }

  // The HitInfo lives on this stack frame and travels as a pointer, so it is valid only until
  // HandleMessage returns.
  void Hit(const std::string& attack, float factor = 1.0f) {
    HitInfo info;
    info.source = "taddo";
    info.attackKind = attack;
    info.damageFactor = factor;
    monster->HandleMessage(nullptr, MonsterMain::kMessageHit, &info);
  }

  std::vector<std::string> SpawnedTypes() const {
    std::vector<std::string> out;
    for (const critter_test::SpawnRequest& spawn : manager.spawns) out.push_back(spawn.type);
    return out;
  }

  BumpedHero bumped;
  Critter* critter = nullptr;
  LoggingMonster* monster = nullptr;

 private:
  // Holding each clip through a unique_ptr keeps its address fixed when the vector grows, so
  // handles made earlier stay valid.
  std::vector<std::unique_ptr<AnimationClip>> clips_;
};

using MonsterHit = MonsterFixture;

// Damage is the record's value times the factor, cut to a whole number: 1 * 1.5 = 1.5 takes 1, and
// 3 becomes 2. A recorded hit may push health below zero, as 3 - 5 = -2, while an attack without a
// record sets it to 0. A kick that leaves the monster alive reacts with a clip from the punch
// list.
TEST_F(MonsterHit, DamageReactionAndKnockbackFollowTheAttack) {
  struct Case {
    const char* label;
    int32_t health;
    const char* attack;
    float factor;
    int32_t healthAfter;
    const char* reaction;
    float knockback;  // 0: none started
  };
  const Case cases[] = {
      // No "bite" record: the hit kills; not a hand attack, so no reaction is left.
      {"unknown attack kills", 3, "bite", 1.0f, 0, "(none)", 0.0f},
      {"1.5 on damage 1 takes 1", 3, "punch", 1.5f, 2, "punch", 1.0f},
      // "punch2" has no record of its own, but is a hand attack.
      {"a numbered punch is a hand attack", 3, "punch2", 1.0f, 0, "handdeath", 4.0f},
      // A hand kill: the death record's knockback and a death clip.
      {"punch kill", 1, "punch", 1.0f, 0, "handdeath", 4.0f},
      {"spin kill", 3, "spin", 1.0f, -2, "handdeath", 4.0f},
      // A head slam that kills clears the reaction and keeps its own knockback.
      {"head-slam kill", 3, "headslam", 1.0f, -2, "(none)", 2.0f},
      {"knockbackmin 0", 30, "kick", 1.0f, 25, "punch", 0.0f},
      {"knockbackmax below min", 30, "spin", 1.0f, 25, "spin", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    critter->health = critter->maxHealth = c.health;
    // The rows share one monster. Without this reset, a row that expects no clip or no knockback
    // would see what the row before it left behind.
    monster->reactionClip = ClipHandle();
    monster->knockbackTime = 0.0f;
    monster->knockbackSpeed = 0.0f;
    Hit(c.attack, c.factor);
    EXPECT_EQ(critter->health, c.healthAfter);
    EXPECT_EQ(Name(monster->reactionClip), c.reaction);
    // Speed and time go together: a knockback that starts sets half a second on the clock, and one
    // that doesn't leaves both at zero.
    EXPECT_EQ(monster->knockbackTime, c.knockback > 0.0f ? 0.5f : 0.0f);
    EXPECT_EQ(monster->knockbackSpeed, c.knockback);
  }
}

TEST_F(MonsterHit, APunchWithNoRecordKillsWithoutBeadsAndPicksADeathReaction) {
  // The table has a clam row but no punch inside it, so the attack counts as unknown and takes
  // health from 3 straight to 0.
  critter->SetTypeName("clam");
  Hit("punch");
  EXPECT_EQ(critter->health, 0);
  EXPECT_TRUE(manager.spawns.empty());
  EXPECT_EQ(Name(monster->reactionClip), "handdeath");
  // The clam's death record has no knockback.
  EXPECT_EQ(monster->knockbackTime, 0.0f);
}

TEST_F(MonsterHit, BeadsDropOnlyOnHitsThatLeaveItAlive) {
  // Health runs 3, 2, 1 over the first two punches. The third takes 1 * 10 and kills, so it drops
  // nothing although drops are switched on again.
  Hit("punch");
  EXPECT_EQ(SpawnedTypes(), (std::vector<std::string>{"bead", "bead", "bead2"}));
  manager.spawns.clear();
  monster->dropsOnHit = false;
  Hit("punch");
  EXPECT_TRUE(manager.spawns.empty());
  monster->dropsOnHit = true;
  Hit("punch", 10.0f);
  EXPECT_TRUE(manager.spawns.empty());
}

TEST_F(MonsterHit, AHitWithoutARecordIsIgnored) {
  monster->HandleMessage(nullptr, MonsterMain::kMessageHit, nullptr);
  // A plain integer must be told apart from a HitInfo pointer before anything is read through it.
  monster->HandleMessage(nullptr, MonsterMain::kMessageHit, 7);
  EXPECT_EQ(critter->health, 3);
  EXPECT_EQ(monster->reactionClip, ClipHandle());
}

TEST_F(MonsterHit, AHugeFactorSaturatesInsteadOfWrapping) {
  const int32_t max = std::numeric_limits<int32_t>::max();
  // 1 * 1e10 doesn't fit an int32_t, so the damage stops at the largest one. 3 - 2147483647 =
  // -2147483644 still fits.
  Hit("punch", 1e10f);
  EXPECT_EQ(critter->health, 3 - max);
  // A negative factor heals, at most to the maximum.
  critter->health = -5;
  Hit("punch", -1e10f);
  EXPECT_EQ(critter->health, 3);
  // Converting NaN to an integer is undefined in C++, so it can't take the same path as a large
  // factor. Here it costs no health.
  Hit("punch", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(critter->health, 3);
}

TEST_F(MonsterHit, DeathDropsBeadsAndMotesOnlyForItsOwnDeath) {
  // The argument decides the payout: -1, which the water test also sees in its log, drops nothing,
  // while 0 pays out the death row.
  monster->HandleMessage(nullptr, MonsterMain::kMessageDeath, -1);
  EXPECT_TRUE(manager.spawns.empty());
  monster->HandleMessage(nullptr, MonsterMain::kMessageDeath, 0);
  EXPECT_EQ(SpawnedTypes(),
            (std::vector<std::string>{"bead", "bead3", "bead3", "DustMote", "DustMote", "DustMote"}));
}

TEST_F(MonsterHit, FallingIntoWaterDiesWithMessage20AndIsKilled) {
  // Keeping the critter after its death lets the test read its flags once the kill is done.
  critter->keepAfterDeath = true;
  monster->HandleMessage(nullptr, MonsterMain::kMessageWater, 0);
  EXPECT_EQ(critter->health, 0);
  EXPECT_EQ(monster->log, (std::vector<std::string>{"16 0", "20 -1"}));
  EXPECT_TRUE(critter->killDone);
  EXPECT_TRUE(critter->TestFlags(TorvaSceneNode::kFlagHidden));
}

using MonsterHero = MonsterFixture;

TEST_F(MonsterHero, TouchingTheHeroBumpsHimOnlyWhileAlive) {
  Critter* hero = MakeHero();
  Critter* other = MakeCritter("rock");
  monster->OnCollidedBy(0, other, nullptr);
  EXPECT_TRUE(bumped.hits.empty());
  monster->OnCollidedBy(0, hero, nullptr);
  ASSERT_EQ(bumped.hits.size(), 1u);
  EXPECT_EQ(bumped.senders[0], monster);
  // The hit names the monster's type as its source, not its node name "crab1".
  EXPECT_EQ(bumped.hits[0].source, "crab");
  EXPECT_EQ(bumped.hits[0].attackKind, "bump");
  EXPECT_EQ(bumped.hits[0].damageFactor, 1.0f);
  EXPECT_EQ(bumped.hits[0].blockable, 1);
  // Contact counts from both sides, whether the hero runs into the monster or the monster into
  // him, and each one adds a hit.
  RefHandle<CollisionHit> hit = MakeNodeHit(hero, 0.5f);
  monster->OnCollision(0, hero, hit.Get());
  EXPECT_EQ(bumped.hits.size(), 2u);
  critter->health = 0;
  monster->OnCollidedBy(0, hero, nullptr);
  monster->OnCollision(0, hero, hit.Get());
  EXPECT_EQ(bumped.hits.size(), 2u);
}

TEST_F(MonsterHero, TheHeroSideComesFromTheFacingCones) {
  struct Case {
    Vector3 hero;
    float yaw;  // of the monster, radians about y
    int32_t side;
  };
  // Side 1 is straight ahead, 3 ahead towards +x and 2 ahead towards -x; 0 covers the rest. The
  // point (0.3, 0.3) is about 0.42 away, inside the radius of 0.5, so it gives 0 although it lies
  // on the same diagonal as the side 3 case. A yaw of a quarter turn swings +z round to +x, which
  // puts the hero at (5, 0, 0) straight ahead.
  const Case cases[] = {
      {{0.0f, 0.0f, 5.0f}, 0.0f, 1},   {{0.0f, 3.0f, -5.0f}, 0.0f, 0},  // straight behind
      {{3.5f, 0.0f, 3.5f}, 0.0f, 3},   {{-3.5f, 0.0f, 3.5f}, 0.0f, 2},
      {{5.0f, 0.0f, 0.0f}, 0.0f, 0},   {{0.3f, 0.0f, 0.3f}, 0.0f, 0},  // within the radius
      {{5.0f, 0.0f, 0.0f}, 1.5707964f, 1},
  };
  Critter* hero = MakeHero();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hero.x << " " << c.hero.z << " yaw " << c.yaw);
    hero->SetPosition(c.hero);
    critter->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), c.yaw));
    EXPECT_EQ(monster->ClassifyHeroSide(), c.side);
  }
}

TEST_F(MonsterHero, KnockbackPushesAwayFromTheHeroAndStopsAfterHalfASecond) {
  Critter* hero = MakeHero();
  hero->SetPosition(Vector3(4.0f, 0.0f, 0.0f));
  // Starting a knockback turns the monster to face the hero, so the push away from him runs along
  // -x here.
  monster->StartKnockback(4.0f);
  EXPECT_NEAR(critter->GetForwardVector().x, 1.0f, 1e-3f);
  clock.step = 0.1f;
  critter->velocity.y = -1.0f;
  monster->UpdateKnockback();
  // The step comes off the time before the speed is worked out: 0.5 - 0.1 = 0.4 seconds left, and
  // 4 * 0.4 / 0.5 = 3.2. The vertical speed is left alone, so a fall carries on during the push.
  EXPECT_NEAR(critter->velocity.x, -3.2f, 1e-3f);
  EXPECT_NEAR(critter->velocity.z, 0.0f, 1e-3f);
  EXPECT_EQ(critter->velocity.y, -1.0f);
  // 0.45 is more than the 0.4 seconds left, so the time must stop at zero and not go negative, and
  // the sideways push ends with it.
  clock.step = 0.45f;
  monster->UpdateKnockback();
  EXPECT_EQ(monster->knockbackTime, 0.0f);
  EXPECT_EQ(critter->velocity.x, 0.0f);
  EXPECT_EQ(critter->velocity.y, -1.0f);
}

using MonsterWhammy = MonsterFixture;

TEST_F(MonsterWhammy, HoldIsRefusedWhenDeadOrHidden) {
  critter->health = 0;
  monster->HandleMessage(nullptr, MonsterMain::kMessageWhammyHold, 0);
  EXPECT_EQ(critter->GetScript(), monster);
  critter->health = 3;
  // Health is back at 3, so only the hidden flag can be the reason for this refusal.
  critter->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  monster->HandleMessage(nullptr, MonsterMain::kMessageWhammyHold, 0);
  EXPECT_EQ(critter->GetScript(), monster);
}

TEST_F(MonsterWhammy, TwoHoldsNeedTwoResumes) {
  monster->HandleMessage(nullptr, MonsterMain::kMessageWhammyHold, 0);
  monster->HandleMessage(nullptr, MonsterMain::kMessageWhammyHold, 0);
  // Each hold pushes a waiter of its own, so the stack is the monster plus two.
  ASSERT_EQ(critter->GetScriptStack().size(), 3u);
  EXPECT_EQ(critter->GetScript()->GetClassName(), "waitforwhammymain");
  // The waiter swallows anything else.
  critter->GetScript()->HandleMessage(nullptr, MonsterMain::kMessageHit, 0);
  EXPECT_EQ(monster->log.size(), 2u);
  // A resume removes just the top waiter. The last one hands control back to the monster, which
  // then gets the resume itself and logs it as "10 0".
  critter->GetScript()->HandleMessage(nullptr, CritterMain::kMessageResume, 0);
  EXPECT_NE(critter->GetScript(), monster);
  EXPECT_EQ(critter->GetScript()->GetClassName(), "waitforwhammymain");
  critter->GetScript()->HandleMessage(nullptr, CritterMain::kMessageResume, 0);
  EXPECT_EQ(critter->GetScript(), monster);
  EXPECT_EQ(monster->log.back(), "10 0");
}

using MonsterClips = MonsterFixture;

// Kinds outside the known ones, such as 0 and 14, give an empty handle, and so does kind 13, whose
// list has no clips.
TEST_F(MonsterClips, KindsPickTheirListsAndOthersGiveNothing) {
  EXPECT_EQ(Name(monster->PickClip(1)), "spin");
  EXPECT_EQ(Name(monster->PickClip(2)), "punch");
  EXPECT_EQ(Name(monster->PickClip(3)), "headslam");
  EXPECT_EQ(Name(monster->PickClip(0)), "(none)");
  EXPECT_EQ(Name(monster->PickClip(14)), "(none)");
  EXPECT_EQ(Name(monster->PickClip(13)), "(none)");  // an empty list
  EXPECT_FALSE(monster->GetClip(3));
  EXPECT_FALSE(monster->GetClip(4));
  EXPECT_FALSE(monster->GetClip(-1));
}

TEST(ShuffleBags, TakingCyclesEveryEntryAndAnEmptyBagGivesNull) {
  std::deque<std::shared_ptr<int>> bag;
  EXPECT_EQ(TakeNextShuffledHandle(bag), nullptr);
  for (int i = 0; i < 5; ++i) bag.push_back(std::make_shared<int>(i));
  ShuffleHandles(bag);
  ASSERT_EQ(bag.size(), 5u);
  // The draws are random, so the loop checks only what must hold whichever entry is drawn.
  for (int round = 0; round < 20; ++round) {
    const std::shared_ptr<int> taken = TakeNextShuffledHandle(bag);
    ASSERT_NE(taken, nullptr);
    // The taken entry goes to the back; nothing is lost or doubled.
    EXPECT_EQ(bag.back(), taken);
    int seen = 0;
    // Each value sets its own bit, so 0 to 4 together make 0x1F, and a lost entry would leave a
    // gap.
    for (const auto& entry : bag) seen |= 1 << *entry;
    EXPECT_EQ(seen, 0x1F);
  }
}

}  // namespace
