#pragma once

// The client that keeps the player's statistics and achievements: start-up,
// callbacks pumped on the caller's thread, user statistics and achievements,
// and crash dumps. No such client runs on this system, so the service the game
// gets reports "not running" and the game goes on as it does without one.

#include <cstdint>
#include <string>

namespace platform {

// The callbacks the game registers for, by the client's ids.
namespace AchievementsCallbackId {
constexpr int32_t kUserStatsReceived = 1101;
constexpr int32_t kUserStatsStored = 1102;
constexpr int32_t kUserAchievementStored = 1103;
}  // namespace AchievementsCallbackId

// The client's result code for success.
constexpr int32_t kAchievementsResultOk = 1;

// What one callback carries.
struct AchievementsCallbackData {
  int32_t id = 0;
  uint64_t gameId = 0;
  int32_t result = 0;
  std::string achievementName;  // user achievement stored only
};

// A handler bound to one callback id. The registrant keeps it alive until it
// unregisters it.
class AchievementsCallback {
 public:
  virtual ~AchievementsCallback() = default;
  virtual void Run(const AchievementsCallbackData& data) = 0;
};

class AchievementsService {
 public:
  virtual ~AchievementsService() = default;

  // False when no client is running.
  virtual bool Init() = 0;
  // Runs the pending callbacks of every registration, on the calling thread.
  virtual void RunCallbacks() = 0;
  virtual void RegisterCallback(AchievementsCallback* callback, int32_t id) = 0;
  virtual void UnregisterCallback(AchievementsCallback* callback) = 0;

  // Whether the user-statistics and the user interfaces are there.
  virtual bool HasUserStats() const = 0;
  virtual bool IsLoggedOn() const = 0;
  // Asks for the current statistics; they arrive as a user-stats-received callback.
  virtual bool RequestCurrentStats() = 0;
  virtual bool GetAchievement(const std::string& name, bool& achieved) = 0;
  // `key` is "name" or "desc"; empty text when unknown.
  virtual std::string GetAchievementDisplayAttribute(const std::string& name, const std::string& key) = 0;
  virtual bool GetStat(const std::string& name, int32_t& value) = 0;
  virtual bool SetStat(const std::string& name, int32_t value) = 0;
  virtual bool SetAchievement(const std::string& name) = 0;
  // Sends the statistics and achievements set since the last store.
  virtual bool StoreStats() = 0;
  virtual bool ResetAllStats(bool achievementsToo) = 0;

  // Crash dumps written through the client.
  virtual void SetCrashDumpComment(const std::string& comment) = 0;
  virtual void WriteCrashDump(uint32_t exceptionCode, void* exceptionInfo, uint32_t buildNumber) = 0;
};

// This system's service: no client, so Init fails, requests are refused and
// everything else is ignored; crash dumps do nothing.
class NullAchievementsService final : public AchievementsService {
 public:
  bool Init() override { return false; }
  void RunCallbacks() override {}
  void RegisterCallback(AchievementsCallback*, int32_t) override {}
  void UnregisterCallback(AchievementsCallback*) override {}
  bool HasUserStats() const override { return false; }
  bool IsLoggedOn() const override { return false; }
  bool RequestCurrentStats() override { return false; }
  bool GetAchievement(const std::string&, bool&) override { return false; }
  std::string GetAchievementDisplayAttribute(const std::string&, const std::string&) override { return {}; }
  bool GetStat(const std::string&, int32_t&) override { return false; }
  bool SetStat(const std::string&, int32_t) override { return false; }
  bool SetAchievement(const std::string&) override { return false; }
  bool StoreStats() override { return false; }
  bool ResetAllStats(bool) override { return false; }
  void SetCrashDumpComment(const std::string&) override {}
  void WriteCrashDump(uint32_t, void*, uint32_t) override {}
};

// The service of this system (the null one). Never destroyed, so objects torn
// down at exit may still unregister from it.
AchievementsService& GetAchievementsService();

}  // namespace platform
