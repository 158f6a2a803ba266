/*
 * Checks the helpers that creature scripts share: gathering clips by name, filling the reaction
 * lists, applying hits, playing and finishing a death, and making random choices. Most tests put a
 * logging monster on a spawned critter, call one helper and look at the monster, the critter and
 * the messages that came through. Seeding the generator again lets the random tests know the next
 * value before a choice draws it.
 */
#include "shared/CreaturePattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CreatureTestSupport.h"
#include "objects/ShuffleBags.h"
#include "world/AnimationInstance.h"

namespace {

using creature_test::CreatureFixture;

// Records every message before the monster base handles it.
class LoggingMonster final : public MonsterMain {
 public:
  using MonsterMain::MonsterMain;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    log.push_back(number);
    MonsterMain::HandleMessage(sender, number, argument);
  }
  std::vector<int32_t> log;
};

class CreaturePattern : public CreatureFixture {
 protected:
  std::vector<std::string> ClipNames() const override {
    // "bug003" is missing, so "bug004" is never reached.
    return {"bug001", "bug002", "bug004", "bug", "solo", "solo001", "pre", "kick", "kick001", "cheer"};
  }
  // A punch1 takes 1 and a headslam 5, so against 3 health the first wounds and the second kills.
  const char* DamageText() const override {
    return "[test] { [bug] { startHealth = 3; [punch1] { damage = 1; } [headslam] { damage = 5; } } }";
  }

  // Each call spawns a new critter and points both fields at the new pair, so a test that calls it
  // again must destroy the old critter first.
  LoggingMonster* MakeMonster() {
    critter = Spawn("bug1", "bug", Vector3());
    monster = new LoggingMonster(critter);
    critter->AttachScript(monster);
    return monster;
  }

  // Sorted, so the tests compare which clips are in a list and not their order.
  static std::vector<std::string> Names(const ClipList& list) {
    std::vector<std::string> names;
    for (const ClipHandle& clip : list) names.push_back(creature_test::ClipName(clip));
    std::sort(names.begin(), names.end());
    return names;
  }

  Critter* critter = nullptr;
  LoggingMonster* monster = nullptr;
};

TEST_F(CreaturePattern, ClipListsTakeTheNumberedRunThenTheBareName) {
  struct Case {
    const char* base;
    std::vector<std::string> names;
  };
  // For "bug" the run takes 001 and 002 and stops at the missing 003, then the bare name is added,
  // which makes three. A name with no clips gives an empty list and no failure.
  const Case cases[] = {{"bug", {"bug", "bug001", "bug002"}},
                        {"solo", {"solo", "solo001"}},
                        {"cheer", {"cheer"}},
                        {"missing", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    ClipList list;
    CollectCreatureClips(list, c.base);
    EXPECT_EQ(Names(list), c.names);
  }
}

TEST_F(CreaturePattern, ReactionListsAreFilledFromTheirNamesAndNullNamesLeaveThemEmpty) {
  MakeMonster();
  CreatureReactionNames names;
  names.preDamage = "pre";
  names.spinKick = "kick";
  names.punch = "kick";
  names.headslam = "bug";
  names.victory = "cheer";
  // No model has this name, so the handle must stay empty while the other names still take effect.
  names.disintegrateModel = "nomodel";
  FillCreatureReactions(*monster, names);
  EXPECT_EQ(Names(monster->whammyHoldClips), (std::vector<std::string>{"pre"}));
  EXPECT_EQ(Names(monster->spinReactionClips), (std::vector<std::string>{"kick", "kick001"}));
  EXPECT_EQ(Names(monster->punchReactionClips), (std::vector<std::string>{"kick", "kick001"}));
  EXPECT_EQ(Names(monster->headslamReactionClips), (std::vector<std::string>{"bug", "bug001", "bug002"}));
  EXPECT_EQ(Names(monster->victoryClips), (std::vector<std::string>{"cheer"}));
  EXPECT_TRUE(monster->handDeathClips.empty());
  EXPECT_TRUE(monster->frozenClips.empty());
  EXPECT_TRUE(monster->gibletModels.empty());
  EXPECT_FALSE(monster->disintegrateModel);
}

TEST_F(CreaturePattern, AHitDamagesKillsOrFindsTheCreatureAlreadyDying) {
  struct Case {
    int32_t health;
    const char* kind;
    bool alreadyDying;
    CreatureHitResult result;
    int32_t healthAfter;
  };
  // Health is not held at zero: 3 - 5 leaves -2. A creature already dying still loses health, 0 -
  // 1 = -1, but the result tells the caller not to start its death again.
  const Case cases[] = {
      {3, "punch1", false, CreatureHitResult::kDamaged, 2},
      {1, "punch1", false, CreatureHitResult::kDying, 0},
      {3, "headslam", false, CreatureHitResult::kDying, -2},
      {1, "punch1", true, CreatureHitResult::kAlreadyDying, 0},
      {0, "punch1", true, CreatureHitResult::kAlreadyDying, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.health) + " " + c.kind);
    MakeMonster();
    critter->health = c.health;
    HitInfo hit = Hit("taddo", c.kind);
    EXPECT_EQ(ApplyCreatureHit(*monster, nullptr, &hit, c.alreadyDying), c.result);
    EXPECT_EQ(critter->health, c.healthAfter);
    // Destroyed and flushed before the next case, which spawns a critter under the same name.
    critter->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(CreaturePattern, TheDeathSendsTwentyExplodesAndKillsWithTheHeroTold) {
  MakeMonster();
  // No reaction clip has been chosen yet, so there is nothing to play, and the false result tells
  // the caller so.
  EXPECT_FALSE(PlayDyingClip(*monster));
  ClipList reactions;
  CollectCreatureClips(reactions, "cheer");
  monster->reactionClip = TakeNextShuffledHandle(reactions);
  ASSERT_TRUE(PlayDyingClip(*monster));
  ASSERT_TRUE(critter->GetAnimation());
  EXPECT_EQ(creature_test::ClipName(critter->GetAnimation()->GetClip()), "cheer");
  // A looping clip would never finish, and the death waits for its end.
  EXPECT_FALSE(critter->GetAnimation()->IsLooping());

  FinishCreatureDeath(*monster);
  // The whole log is compared, so the death message must arrive exactly once and with no other
  // beside it.
  EXPECT_EQ(monster->log, std::vector<int32_t>{MonsterMain::kMessageDeath});
  EXPECT_TRUE(critter->killDone);
  // Kept after death: hidden at home.
  EXPECT_TRUE(critter->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(heroService.messages, std::vector<int32_t>{Critter::kMessageMonsterKilled});
}

TEST_F(CreaturePattern, ClipsPlayAtTheRateWithItsSignAsTheDirection) {
  MakeMonster();
  ClipList list;
  CollectCreatureClips(list, "cheer");
  struct Case {
    bool reverse;
    float rate;
    float speed;
    bool forward;
  };
  // A rate other than zero decides the direction by its sign and overrules the reverse flag: true
  // with 0.5 still plays forward. At rate 0 there is no sign, and the flag decides.
  const Case cases[] = {{false, 2.0f, 2.0f, true}, {true, 0.5f, 0.5f, true}, {false, -1.0f, 1.0f, false},
                        {true, 0.0f, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    PlayClipAtRate(critter, list.front(), true, c.reverse, c.rate);
    ASSERT_TRUE(critter->GetAnimation());
    EXPECT_FLOAT_EQ(critter->GetAnimation()->GetRate(), c.speed);
    EXPECT_EQ(critter->GetAnimation()->IsForward(), c.forward);
  }
  // Without a critter the call must simply return.
  PlayClipAtRate(nullptr, list.front(), true, false, 1.0f);
}

TEST_F(CreaturePattern, RandomChoicesDrawTheNextValueModuloTheirRange) {
  for (uint64_t seed : {1u, 7u, 42u, 1000u, 123456u}) {
    SCOPED_TRACE(seed);
    Seed(seed);
    // Looks at the value this seed gives first. Seeding again before each choice makes that choice
    // draw the same value.
    const uint32_t value = NextRandom();
    for (int32_t percent : {0, 1, 50, 99, 100}) {
      Seed(seed);
      // The remainder runs from 0 to 99, so 0 percent never succeeds and 100 always does. A value
      // ending in 50 fails at 50 percent, since 50 is not below 50.
      EXPECT_EQ(PercentChance(percent), static_cast<int32_t>(value % 100u) < percent) << percent;
    }
    Seed(seed);
    EXPECT_EQ(ThreeWayChoice(), static_cast<int32_t>(value % 3u));
    Seed(seed);
    EXPECT_EQ(CoinFlip(), (value & 1u) != 0);
    // Each choice takes exactly one value.
    Seed(seed);
    PercentChance(50);
    ThreeWayChoice();
    // After two choices this must be the seed's third value. A choice that drew nothing, or drew
    // twice, would shift it.
    const uint32_t third = NextRandom();
    Seed(seed);
    NextRandom();
    NextRandom();
    EXPECT_EQ(third, NextRandom());
  }
}

}  // namespace
