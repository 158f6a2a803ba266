// What a whammy's skull does to its monster: the results' clips and models, the kill
// count of the cast, frozen monsters shattering or thawing, and monsters that lack
// what their result needs.

#include "player/WhammyResults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WhammyTestSupport.h"
#include "core/AchievementsTestSupport.h"
#include "objects/HitInfo.h"
#include "foundation/Strings.h"
#include "particles/TorvaParticleManager.h"

namespace {

using whammy_test::LoggingMonster;

class WhammyResults : public whammy_test::WhammyFixture {
 protected:
  Critter* NodeOf(const LoggingMonster* monster) const { return static_cast<Critter*>(monster->GetNode()); }

  // The result pushed by name, as the skull's arrival pushes it.
  void Push(LoggingMonster* monster, const std::string& result) {
    NodeOf(monster)->AttachScriptByName(result);
    ASSERT_EQ(TopClass(monster->GetNode()), ToLower(result));
  }

  static bool Killed(const LoggingMonster* monster) { return static_cast<Critter*>(monster->GetNode())->killDone; }
};

TEST_F(WhammyResults, EachKillOfACastCountsOnAndTheNextCastStartsAgain) {
  achievements_test::ScopedRecordingAchievements achievements;
  AddClip("squash_attack001", 0.2f, {{"monster_react_flatten", 0.05f}});
  AddModel("squash_base");
  whammy_test::g_deathRadius = 5.0f;
  // Nearer monsters get their skulls first; none has a flatten clip, so each stands 1.98 s.
  std::vector<LoggingMonster*> monsters = {AddMonster("near", Vector3(0.5f, 0.0f, 0.0f)),
                                           AddMonster("middle", Vector3(0.0f, 0.0f, 1.5f)),
                                           AddMonster("far", Vector3(-3.0f, 0.0f, 0.0f))};
  Cast("whammysquash");
  std::vector<int32_t> counts;
  std::vector<bool> seen(monsters.size(), false);
  for (int frame = 0; frame < 400 && counts.size() < monsters.size(); ++frame) {
    Frame();
    for (size_t i = 0; i < monsters.size(); ++i) {
      if (!seen[i] && Killed(monsters[i])) {
        seen[i] = true;
        counts.push_back(WhammyKillCount());
      }
    }
  }
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 3}));
  // Each told its own script of its death.
  for (const LoggingMonster* monster : monsters) EXPECT_EQ(monster->log.back(), "20 from whammyresultflattenmain");

  LoggingMonster* next = AddMonster("next", Vector3(0.5f, 0.0f, 0.5f));
  Cast("whammysquash");
  EXPECT_EQ(WhammyKillCount(), 0);
  Run(6.0f);
  EXPECT_TRUE(Killed(next));
  EXPECT_EQ(WhammyKillCount(), 1);
  // Each kill reported its place in its cast, and once more toward the total.
  EXPECT_EQ(achievements->AmountsOf(WhammyResultScript::kEventWhammyKill), (std::vector<int32_t>{1, 2, 3, 1}));
  EXPECT_EQ(achievements->AmountsOf(WhammyResultScript::kEventWhammyKillTotal), (std::vector<int32_t>{1, 1, 1, 1}));
}

TEST_F(WhammyResults, AFrozenMonsterHitShattersAndCountsAsAKill) {
  LoggingMonster* crab = AddMonster("crab", Vector3(1.0f, 0.0f, 0.0f));
  crab->frozenClips = {AddClip("crab_damagefrozen", 1.0f)};
  WhammyKillCount() = 0;
  Push(crab, "WhammyResultFrozenMain");
  Frame();
  EXPECT_EQ(NodeOf(crab)->GetAnimation()->GetClip(), crab->frozenClips.front());
  EXPECT_TRUE(NodeOf(crab)->GetAnimation()->IsLooping());
  // Messages other than a hit do not reach it.
  TorvaScript::Deliver(*NodeOf(crab)->GetScript(), nullptr, CritterMain::kMessageResume, 0);
  EXPECT_EQ(TopClass(crab->GetNode()), "whammyresultfrozenmain");

  HitInfo hit;
  hit.source = "taddo";
  hit.attackKind = "punch";
  TorvaScript::Deliver(*NodeOf(crab)->GetScript(), nullptr, MonsterMain::kMessageHit, &hit);
  EXPECT_TRUE(Killed(crab));
  EXPECT_EQ(WhammyKillCount(), 1);
  EXPECT_NE(TorvaParticleManager::Get()->FindEffect("monsterburst"), nullptr);
  EXPECT_EQ(crab->log, (std::vector<std::string>{"20 from whammyresultfrozenmain"}));
  // Kept after death with only its own script.
  EXPECT_EQ(NodeOf(crab)->GetScript(), crab);
  Run(0.1f);
}

TEST_F(WhammyResults, AFrozenMonsterLeftAloneThawsAfterItsTimeAndFightsOn) {
  for (const bool withRecover : {true, false}) {
    SCOPED_TRACE(withRecover);
    LoggingMonster* crab = AddMonster(withRecover ? "crab" : "clam", Vector3(1.0f, 0.0f, 0.0f));
    crab->frozenClips = {AddClip("crab_damagefrozen", 1.0f)};
    if (withRecover) crab->frozenRecoverClips = {AddClip("crab_damagefrozenrecover", 0.5f)};
    NodeOf(crab)->SetDrawModeEnabled(true);
    Push(crab, "WhammyResultFrozenMain");
    Run(29.9f);
    EXPECT_EQ(TopClass(crab->GetNode()), "whammyresultfrozenmain");
    Run(0.2f);
    EXPECT_FALSE(NodeOf(crab)->IsDrawModeEnabled());
    if (withRecover) {
      EXPECT_EQ(NodeOf(crab)->GetAnimation()->GetClip(), crab->frozenRecoverClips.front());
      Run(0.6f);
    }
    EXPECT_EQ(NodeOf(crab)->GetScript(), crab);
    EXPECT_EQ(crab->log, (std::vector<std::string>{"10 from -"}));
    EXPECT_FALSE(Killed(crab));
  }
}

TEST_F(WhammyResults, ACutWithOnlyTheVerticalModelCutsVerticallyAndGivesTheModelBack) {
  const ModelHandle own = AddModel("crab_base");
  const ModelHandle vertical = AddModel("crab_cutvertical_base");
  // Enough monsters that both first choices of the draw come up.
  std::vector<LoggingMonster*> monsters;
  for (int i = 0; i < 8; ++i) {
    LoggingMonster* crab = AddMonster("crab" + std::to_string(i), Vector3(static_cast<float>(i), 0.0f, 2.0f));
    NodeOf(crab)->SetModel(own);
    crab->cutVerticalModel = vertical;
    crab->cutVerticalDeathClips = {AddClip("crab_cutvertical_death", 1.0f)};
    crab->cutHorizontalDeathClips = {AddClip("crab_cuthorizontal_death", 1.0f)};
    monsters.push_back(crab);
  }
  Frame();
  for (LoggingMonster* crab : monsters) Push(crab, "WhammyResultCutMain");
  Frame();
  for (LoggingMonster* crab : monsters) {
    EXPECT_EQ(NodeOf(crab)->GetModel(), vertical);
    EXPECT_EQ(NodeOf(crab)->GetAnimation()->GetClip(), crab->cutVerticalDeathClips.front());
  }
  Run(1.2f);
  for (LoggingMonster* crab : monsters) {
    EXPECT_TRUE(Killed(crab));
    // Kept after death: with its own model, not the halves.
    EXPECT_EQ(NodeOf(crab)->GetModel(), own);
  }
}

TEST_F(WhammyResults, AMonsterWithoutItsClipOrModelDiesAfterItsStandInTime) {
  const char* results[] = {"WhammyResultCutMain",        "WhammyResultCutHorizontalMain",
                           "WhammyResultCutVerticalMain", "WhammyResultDisintegrateMain",
                           "WhammyResultFlattenMain",     "WhammyResultJackhammerMain",
                           "WhammyResultTwisterMain",     "WhammyResultPokeMain",
                           "WhammyResultToxicMain"};
  std::vector<LoggingMonster*> monsters;
  for (const char* result : results) {
    LoggingMonster* crab = AddMonster(result, Vector3(0.0f, 0.0f, 2.0f));
    Push(crab, result);
    monsters.push_back(crab);
  }
  Run(1.9f);
  for (const LoggingMonster* crab : monsters) EXPECT_FALSE(Killed(crab)) << crab->GetNode()->GetName();
  Run(0.2f);
  for (const LoggingMonster* crab : monsters) EXPECT_TRUE(Killed(crab)) << crab->GetNode()->GetName();
}

TEST_F(WhammyResults, ABurstWithoutGibletsDiesInItsFirstFrame) {
  LoggingMonster* crab = AddMonster("crab", Vector3(0.0f, 0.0f, 2.0f));
  Push(crab, "WhammyResultBurstMain");
  Frame();
  EXPECT_TRUE(Killed(crab));
  EXPECT_NE(TorvaParticleManager::Get()->FindEffect("monsterburst"), nullptr);
}

TEST_F(WhammyResults, AReactionPlaysTheMonstersClipOnceThenEnds) {
  LoggingMonster* crab = AddMonster("crab", Vector3(0.0f, 0.0f, 2.0f));
  crab->pokedClips = {AddClip("crab_damagepoked", 0.5f)};
  Push(crab, "WhammyResultPokeMain");
  Frame();
  EXPECT_EQ(NodeOf(crab)->GetAnimation()->GetClip(), crab->pokedClips.front());
  EXPECT_FALSE(Killed(crab));
  Run(0.6f);
  EXPECT_TRUE(Killed(crab));
  EXPECT_NE(TorvaParticleManager::Get()->FindEffect("monsterburst"), nullptr);
}

}  // namespace
