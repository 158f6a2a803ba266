// The achievements service on a recording client: start-up, the statistics
// arriving, the event table, and what never reaches the client.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/AchievementsManagerSteam.h"
#include "core/AchievementsTestSupport.h"
#include "platform/AchievementsService.h"
#include "platform/RecordingAchievementsService.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Strings = std::vector<std::string>;
using platform::AchievementsCallbackId::kUserAchievementStored;
using platform::AchievementsCallbackId::kUserStatsReceived;
using platform::AchievementsCallbackId::kUserStatsStored;

// Runs the real manager against a scripted client, so a test sets what the client holds and then
// reads back the calls the manager made. A test that needs the statistics goes through
// StartWithStats; the others call Init themselves to watch the steps before it.
class Achievements : public ::testing::Test {
 protected:
  // Started, with the statistics arrived as the client holds them, and the calls so far forgotten.
  void StartWithStats() {
    // An ASSERT here returns from this helper, not from the test that called it.
    ASSERT_TRUE(manager->Init());
    // The posted answer waits until Update runs the client's callbacks; posting alone does not
    // make HasStatsReceived true.
    client.PostStatsReceived(AchievementsManagerSteam::kGameId, platform::kAchievementsResultOk);
    manager->Update(0.016f);
    ASSERT_TRUE(manager->HasStatsReceived());
    client.ClearCalls();
  }

  // The calls that change something on the client.
  Strings Writes() const {
    // Matches by prefix, so SetAchievement and SetStat are kept in call order while reads and
    // RunCallbacks are left out. A test that must rule out reads too checks GetCalls instead.
    Strings out;
    for (const std::string& call : client.GetCalls()) {
      if (call.rfind("Set", 0) == 0 || call == "StoreStats") out.push_back(call);
    }
    return out;
  }

  // Declared before the manager so that it is destroyed after it: the manager takes its callbacks
  // off the client as it goes.
  platform::RecordingAchievementsService client;
  std::unique_ptr<AchievementsManagerSteam> manager = std::make_unique<AchievementsManagerSteam>(client);
};

TEST_F(Achievements, StartUpRegistersTheThreeCallbacksOnceAndAsksForTheStatistics) {
  EXPECT_TRUE(manager->Init());
  EXPECT_TRUE(manager->IsStarted());
  EXPECT_THAT(client.GetCalls(), ElementsAre("Init", "RegisterCallback 1101", "RegisterCallback 1102",
                                             "RegisterCallback 1103", "RequestCurrentStats"));
  // A second Init succeeds without a call to the client, so the callbacks are not registered
  // twice.
  client.ClearCalls();
  EXPECT_TRUE(manager->Init());
  EXPECT_THAT(client.GetCalls(), IsEmpty());

  // Destroying the manager must unregister all three callbacks, or the client would keep calling
  // into a dead object.
  manager.reset();
  for (int32_t id : {kUserStatsReceived, kUserStatsStored, kUserAchievementStored}) {
    EXPECT_EQ(client.GetRegistrationCount(id), 0u) << id;
  }
}

TEST_F(Achievements, NoRequestWithoutTheStatisticsInterfaceOrALoggedOnUser) {
  client.loggedOn = false;
  EXPECT_FALSE(manager->Init());  // started, but the statistics were not asked for
  EXPECT_TRUE(manager->IsStarted());
  EXPECT_THAT(client.CallsStartingWith("RequestCurrentStats"), IsEmpty());

  // Now the user is logged on but the interface is absent, which alone is enough to refuse. Once
  // both are there, RequestStats works without another Init.
  client.loggedOn = true;
  client.hasUserStats = false;
  EXPECT_FALSE(manager->RequestStats());
  client.hasUserStats = true;
  EXPECT_TRUE(manager->RequestStats());
}

// Init is tried once and fails, after which Update does not pump the client, so the posted answer
// stays undelivered and the event has nothing to act on.
TEST_F(Achievements, WithoutAClientNothingRunsAndEveryEventIsIgnored) {
  client.running = false;
  EXPECT_FALSE(manager->Init());
  EXPECT_FALSE(manager->IsStarted());
  client.PostStatsReceived(AchievementsManagerSteam::kGameId, platform::kAchievementsResultOk);
  manager->Update(0.016f);
  manager->OnGameEvent(0, 1);
  EXPECT_THAT(client.GetCalls(), ElementsAre("Init"));
  EXPECT_EQ(client.GetRegistrationCount(kUserStatsReceived), 0u);
}

TEST(AchievementsInstance, IsOneServiceThatDoesNotRunOnThisSystem) {
  const std::shared_ptr<AchievementsManager> first = AchievementsManager::GetInstance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(AchievementsManager::GetInstance(), first);
  // Equal only if the instance is itself owned by a shared_ptr.
  EXPECT_EQ(first->shared_from_this(), first);
  EXPECT_FALSE(first->Init());
  first->Update(0.016f);
  first->OnGameEvent(0, 1);
  EXPECT_FALSE(first->RequestStats());
}

// The inner block bounds the recorder's life: its destructor installs null, and GetInstance must
// then return the same built-in object as before, not a new one.
TEST(AchievementsInstance, AnInstalledServiceStandsInForTheBuiltInOneUntilRemoved) {
  const std::shared_ptr<AchievementsManager> builtIn = AchievementsManager::GetInstance();
  {
    achievements_test::ScopedRecordingAchievements recorder;
    EXPECT_EQ(AchievementsManager::GetInstance().get(), &*recorder);
    AchievementsManager::GetInstance()->OnGameEvent(3, 1);
    EXPECT_EQ(recorder->AmountsOf(3), std::vector<int32_t>{1});
  }
  EXPECT_EQ(AchievementsManager::GetInstance(), builtIn);
}

TEST_F(Achievements, ArrivingStatisticsFillTheRecordsAndTheRunningTotals) {
  client.achievements["ACHIEVEMENT_MONSTERKILL"] = true;
  client.achievements["ACHIEVEMENT_SWINGTIME"] = false;
  client.displayAttributes[{"ACHIEVEMENT_MONSTERKILL", "name"}] = "Monster Masher";
  // Longer than the record keeps: 300 characters are cut to 255 for a description, and the 200 of
  // the name below to 127.
  client.displayAttributes[{"ACHIEVEMENT_MONSTERKILL", "desc"}] = std::string(300, 'd');
  client.displayAttributes[{"ACHIEVEMENT_SWINGTIME", "name"}] = std::string(200, 'n');
  client.stats["STAT_SPINATTACK_KILL"] = 11;
  client.stats["STAT_BAKERSDOZEN"] = 13;
  StartWithStats();

  const Achievement* kill = manager->GetAchievement(0);
  ASSERT_NE(kill, nullptr);
  EXPECT_STREQ(kill->apiName, "ACHIEVEMENT_MONSTERKILL");
  EXPECT_TRUE(kill->achieved);
  EXPECT_EQ(kill->displayName, "Monster Masher");
  EXPECT_EQ(kill->description, std::string(255, 'd'));
  const Achievement* swing = manager->GetAchievement(40);
  ASSERT_NE(swing, nullptr);
  EXPECT_STREQ(swing->apiName, "ACHIEVEMENT_SWINGTIME");
  EXPECT_FALSE(swing->achieved);
  EXPECT_EQ(swing->displayName, std::string(127, 'n'));
  // The records run from 0 to 40; an index on either side gives null, not a neighbouring record.
  EXPECT_EQ(manager->GetAchievement(41), nullptr);
  EXPECT_EQ(manager->GetAchievement(-1), nullptr);

  EXPECT_EQ(manager->GetStatValue(AchievementsManagerSteam::kStatSpinAttackKill), 11);
  EXPECT_EQ(manager->GetStatValue(AchievementsManagerSteam::kStatBakersDozen), 13);
  // The client was given no value for this one, so its total reads 0.
  EXPECT_EQ(manager->GetStatValue(AchievementsManagerSteam::kStatHoverTime), 0);
}

// One event and the exact writes it must cause, in order. An empty list means the event must
// change nothing on the client.
struct EventCase {
  int32_t type;
  int32_t amount;
  Strings writes;
};

// An unlock is stored at once. The statistic cases below expect a SetStat with no StoreStats after
// it.
Strings Unlocks(const char* name) { return {std::string("SetAchievement ") + name, "StoreStats"}; }

// The client holds 5 of every statistic when the events come.
TEST_F(Achievements, EachEventTypeUnlocksAddsToOrSetsWhatTheTableSays) {
  // A start value other than 0 tells adding from setting: with 5 held, an added 1 gives 6, while a
  // set 60 gives 60 and not 65.
  for (int32_t stat = 0; stat < AchievementsManagerSteam::kStatCount; ++stat) {
    client.stats[AchievementsManagerSteam::GetStatName(static_cast<AchievementsManagerSteam::Stat>(stat))] = 5;
  }
  StartWithStats();
  // Type 4 has a threshold: 9 does nothing and 10 unlocks. Type 25 unlocks even with amount 0.
  // Types 26, 27, 28, 34 and 39 replace the total with the amount, while 37 and 38 add to it, 5 +
  // 1 = 6 and 5 + 2 = 7.
  const EventCase cases[] = {
      {0, 1, Unlocks("ACHIEVEMENT_MONSTERKILL")},
      {1, 1, Unlocks("ACHIEVEMENT_ZUMBO_USED")},
      {3, 1, Unlocks("ACHIEVEMENT_ALLSEEINGEYE")},
      {4, 9, {}},
      {4, 10, Unlocks("ACHIEVEMENT_HOVERTIME")},
      {5, 1, Unlocks("ACHIEVEMENT_POWERSKULLS")},
      {6, 1, Unlocks("ACHIEVEMENT_TROLLEYRIDES")},
      {7, 1, Unlocks("ACHIEVEMENT_TRUMPETGOOD")},
      {16, 1, Unlocks("ACHIEVEMENT_CRYPTCITYTHROUGHTHEHOLE")},
      {25, 0, Unlocks("ACHIEVEMENT_VEXMOBOTKILLED")},
      {29, 1, Unlocks("ACHIEVEMENT_DEATHBYPIT")},
      {30, 1, Unlocks("ACHIEVEMENT_DEATHBYWATER")},
      {33, 1, Unlocks("ACHIEVEMENT_MONSTERKILLHIGH")},
      {35, 1, Unlocks("ACHIEVEMENT_ZGCNOZUMBO")},
      {36, 1, Unlocks("ACHIEVEMENT_BUBBAGATORNOZUMBO")},
      {40, 1, Unlocks("ACHIEVEMENT_SWINGTIME")},
      {26, 60, {"SetStat STAT_ALLZUMBOPOWERS_PCT 60"}},
      {27, 61, {"SetStat STAT_ALLDUSTBAGS_PCT 61"}},
      {28, 62, {"SetStat STAT_ALLSKULLPAGES_PCT 62"}},
      {34, 13, {"SetStat STAT_BAKERSDOZEN 13"}},
      {39, 63, {"SetStat STAT_ALLPOWERSKULLS_PCT 63"}},
      {37, 1, {"SetStat STAT_SPINATTACK_KILL 6"}},
      {38, 2, {"SetStat STAT_ZUMBOPOWER_KILL 7"}},
  };
  // All cases share one manager, so totals carry over from case to case. No statistic appears
  // twice in the table, which keeps the starting 5 valid for each; a second case for the same one
  // would have to count from the first one's result.
  for (const EventCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " amount " << c.amount);
    client.ClearCalls();
    manager->OnGameEvent(c.type, c.amount);
    EXPECT_EQ(Writes(), c.writes);
  }
}

TEST_F(Achievements, DustBagsAddToTheTotalTheClientReturned) {
  client.stats["STAT_COLLECTED_DUST_BAG"] = 5;
  StartWithStats();
  manager->OnGameEvent(2, 1);
  manager->OnGameEvent(2, 1);
  // Checked on the full call list, so the second event must work from the manager's own total, 5 +
  // 1 = 6 and then 7, without reading the client again.
  EXPECT_THAT(client.GetCalls(), ElementsAre("SetStat STAT_COLLECTED_DUST_BAG 6", "SetStat STAT_COLLECTED_DUST_BAG 7"));
  EXPECT_EQ(manager->GetStatValue(AchievementsManagerSteam::kStatCollectedDustBag), 7);

  // A total at the top of the range stays there.
  manager->OnGameEvent(2, INT_MAX);
  // The event before took 7 + INT_MAX, which does not fit and was held at INT_MAX. One more must
  // not wrap round to a negative total.
  manager->OnGameEvent(2, 1);
  EXPECT_EQ(manager->GetStatValue(AchievementsManagerSteam::kStatCollectedDustBag), INT_MAX);
}

TEST_F(Achievements, TypesOutsideTheTableNeverReachTheClient) {
  StartWithStats();
  // 41 is the first number past the last type, 40. The negative ones would index before the table
  // if only the upper end were checked.
  for (int32_t type : {41, 42, 43, 44, 45, 46, INT_MAX, -1, -41, INT_MIN}) {
    manager->OnGameEvent(type, 100);
    EXPECT_THAT(client.GetCalls(), IsEmpty()) << type;
  }
}

TEST_F(Achievements, EventsBeforeTheStatisticsArriveAreDroppedNotReplayed) {
  ASSERT_TRUE(manager->Init());
  manager->OnGameEvent(0, 1);
  manager->OnGameEvent(2, 1);
  // The records exist before the statistics do, so GetAchievement can be dereferenced here, but
  // unlocking one is refused.
  EXPECT_FALSE(manager->UnlockAchievement(*manager->GetAchievement(3)));
  client.PostStatsReceived(AchievementsManagerSteam::kGameId, platform::kAchievementsResultOk);
  manager->Update(0.016f);
  // The second frame would catch events that were queued and sent one frame after the answer
  // arrived.
  manager->Update(0.016f);
  EXPECT_TRUE(manager->HasStatsReceived());
  EXPECT_THAT(Writes(), IsEmpty());
}

TEST_F(Achievements, StatisticsForAnotherGameOrThatFailedAreIgnored) {
  ASSERT_TRUE(manager->Init());
  // Each row breaks one condition: the first two carry the wrong game with a good result, the last
  // two the right game with a result other than OK.
  const struct {
    uint64_t gameId;
    int32_t result;
  } ignored[] = {
      {AchievementsManagerSteam::kGameId + 1, platform::kAchievementsResultOk},
      {0, platform::kAchievementsResultOk},
      {AchievementsManagerSteam::kGameId, 2},
      {AchievementsManagerSteam::kGameId, 0},
  };
  for (const auto& c : ignored) {
    client.PostStatsReceived(c.gameId, c.result);
    manager->Update(0.016f);
    EXPECT_FALSE(manager->HasStatsReceived()) << c.gameId << " " << c.result;
  }
  // A refused answer must not even be read from: no statistic or achievement is fetched.
  EXPECT_THAT(client.CallsStartingWith("Get"), IsEmpty());
  manager->OnGameEvent(0, 1);
  EXPECT_THAT(Writes(), IsEmpty());
}

TEST_F(Achievements, ResetClearsTheClientAndTheTotalsAndAsksAgain) {
  client.stats["STAT_SPINATTACK_KILL"] = 40;
  StartWithStats();
  manager->ResetAll();
  EXPECT_THAT(client.GetCalls(), ElementsAre("ResetAllStats 1", "StoreStats", "RequestCurrentStats"));
  // The total drops from 40 to 0 at once, before any answer to the new request has come.
  EXPECT_EQ(manager->GetStatValue(AchievementsManagerSteam::kStatSpinAttackKill), 0);
  client.ClearCalls();
  // Events are still accepted while that request is open, and count from the cleared total: 0 + 1
  // = 1.
  manager->OnGameEvent(37, 1);
  EXPECT_THAT(client.GetCalls(), ElementsAre("SetStat STAT_SPINATTACK_KILL 1"));
}

// Before Init, Update must leave the client alone. Afterwards each frame makes exactly one
// RunCallbacks call.
TEST_F(Achievements, UpdatePumpsTheClientOnlyOnceStarted) {
  manager->Update(0.016f);
  EXPECT_THAT(client.GetCalls(), IsEmpty());
  ASSERT_TRUE(manager->Init());
  client.ClearCalls();
  manager->Update(0.016f);
  EXPECT_THAT(client.GetCalls(), ElementsAre("RunCallbacks"));
}

// The service used where no client exists: one shared object whose calls fail without side
// effects, so callers need no null check.
TEST(AchievementsNullService, ReportsNotRunningAndRefusesEverything) {
  platform::AchievementsService& service = platform::GetAchievementsService();
  EXPECT_EQ(&service, &platform::GetAchievementsService());
  EXPECT_FALSE(service.Init());
  EXPECT_FALSE(service.HasUserStats());
  EXPECT_FALSE(service.RequestCurrentStats());
  int32_t value = 7;
  EXPECT_FALSE(service.GetStat("STAT_HOVER_TIME", value));
  // A failed read leaves the caller's variable as it was.
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(service.SetAchievement("ACHIEVEMENT_MONSTERKILL"));
  EXPECT_FALSE(service.StoreStats());
  // These two return nothing to check; the test passes if they come back, even with a null
  // argument.
  service.SetCrashDumpComment("comment\n");
  service.WriteCrashDump(0xC0000005u, nullptr, 0);
}

}  // namespace
