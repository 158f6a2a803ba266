#pragma once

// A running client for tests: it records every call the game makes, keeps the
// statistics and achievements the game reads and writes, and delivers the
// callbacks a test posts at the next RunCallbacks.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/AchievementsService.h"

namespace platform {

class RecordingAchievementsService final : public AchievementsService {
 public:
  bool Init() override;
  void RunCallbacks() override;
  void RegisterCallback(AchievementsCallback* callback, int32_t id) override;
  void UnregisterCallback(AchievementsCallback* callback) override;
  bool HasUserStats() const override { return hasUserStats; }
  bool IsLoggedOn() const override { return loggedOn; }
  bool RequestCurrentStats() override;
  bool GetAchievement(const std::string& name, bool& achieved) override;
  std::string GetAchievementDisplayAttribute(const std::string& name, const std::string& key) override;
  bool GetStat(const std::string& name, int32_t& value) override;
  bool SetStat(const std::string& name, int32_t value) override;
  bool SetAchievement(const std::string& name) override;
  bool StoreStats() override;
  bool ResetAllStats(bool achievementsToo) override;
  void SetCrashDumpComment(const std::string& comment) override;
  void WriteCrashDump(uint32_t exceptionCode, void* exceptionInfo, uint32_t buildNumber) override;

  // Delivered to the registrations of its id at the next RunCallbacks.
  void PostCallback(const AchievementsCallbackData& data) { pending_.push_back(data); }
  void PostStatsReceived(uint64_t gameId, int32_t result);

  // Every call, oldest first, as "Name arguments" ("SetStat STAT_HOVER_TIME 3").
  const std::vector<std::string>& GetCalls() const { return calls_; }
  // The calls whose text starts with `prefix`.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  void ClearCalls() { calls_.clear(); }
  size_t GetRegistrationCount(int32_t id) const;

  // What the client holds: a statistic or achievement missing from these maps
  // is unknown, and reading it fails.
  std::map<std::string, int32_t> stats;
  std::map<std::string, bool> achievements;
  // (achievement, "name" or "desc") -> text.
  std::map<std::pair<std::string, std::string>, std::string> displayAttributes;

  bool running = true;
  bool hasUserStats = true;
  bool loggedOn = true;
  bool requestResult = true;
  bool storeResult = true;

 private:
  void Record(std::string call) { calls_.push_back(std::move(call)); }

  std::vector<std::string> calls_;
  std::vector<std::pair<AchievementsCallback*, int32_t>> registrations_;
  std::deque<AchievementsCallbackData> pending_;
};

}  // namespace platform
