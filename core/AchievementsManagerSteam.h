#pragma once

// The achievements service on the player's client (platform/AchievementsService.h).
// An event's type is the position of its achievement record; some types unlock
// their record, others add to or set a statistic. Nothing reaches the client
// before the current statistics have arrived, and events from before then are
// lost.

#include <array>
#include <cstdint>
#include <string>

#include "core/AchievementsManager.h"
#include "platform/AchievementsService.h"

// One achievement: the client's identifier, the texts the client gives for it
// and whether the player has it.
struct Achievement {
  static constexpr size_t kMaxDisplayName = 127;
  static constexpr size_t kMaxDescription = 255;

  const char* apiName = "";
  std::string displayName;
  std::string description;
  bool achieved = false;
};

class AchievementsManagerSteam final : public AchievementsManager {
 public:
  static constexpr int32_t kAchievementCount = 41;
  static constexpr int32_t kStatCount = 9;
  // The program's identifier on the client; callbacks for other games are ignored.
  static constexpr uint64_t kGameId = 0x0001'5A54'0000'0C0Dull;

  // The statistics, in the client's order.
  enum Stat : int32_t {
    kStatSpinAttackKill = 0,
    kStatZumboPowerKill,
    kStatCollectedDustBag,
    kStatHoverTime,
    kStatAllDustBagsPct,
    kStatAllZumboPowersPct,
    kStatAllSkullPagesPct,
    kStatAllPowerSkullsPct,
    kStatBakersDozen,
  };

  // On this system's service.
  AchievementsManagerSteam();
  // On the given service, which must outlive the manager.
  explicit AchievementsManagerSteam(platform::AchievementsService& service);
  ~AchievementsManagerSteam() override;

  bool Init() override;
  // Pumps the client's callbacks once started.
  void Update(float frameTime) override;
  void OnGameEvent(int32_t type, int32_t amount) override;
  bool RequestStats() override;
  void ResetAll() override;

  // Sets the record's achievement and stores; false before the statistics arrived.
  bool UnlockAchievement(const Achievement& record);
  void OnUserStatsReceived(const platform::AchievementsCallbackData& data);
  void OnUserStatsStored(const platform::AchievementsCallbackData& data);

  bool IsStarted() const { return started_; }
  bool HasStatsReceived() const { return statsReceived_; }
  int32_t GetStatValue(Stat stat) const { return stats_[static_cast<size_t>(stat)]; }
  // Null outside 0..40.
  const Achievement* GetAchievement(int32_t index) const;

  static const char* GetAchievementApiName(int32_t index);
  static const char* GetStatName(Stat stat);

 private:
  // One registration, bound to a member handler.
  class Binding final : public platform::AchievementsCallback {
   public:
    using Handler = void (AchievementsManagerSteam::*)(const platform::AchievementsCallbackData&);
    Binding(AchievementsManagerSteam* owner, Handler handler) : owner_(owner), handler_(handler) {}
    void Run(const platform::AchievementsCallbackData& data) override {
      if (handler_ != nullptr) (owner_->*handler_)(data);
    }

   private:
    AchievementsManagerSteam* owner_ = nullptr;
    Handler handler_ = nullptr;
  };

  void RegisterCallbacks();
  void UnregisterCallbacks();
  void SendStat(Stat stat, int32_t value);
  void AddToStat(Stat stat, int32_t amount);

  platform::AchievementsService& service_;
  bool started_ = false;
  bool statsReceived_ = false;
  bool callbacksRegistered_ = false;
  std::array<int32_t, kStatCount> stats_{};
  std::array<Achievement, kAchievementCount> achievements_{};
  Binding statsReceivedBinding_{this, &AchievementsManagerSteam::OnUserStatsReceived};
  Binding statsStoredBinding_{this, &AchievementsManagerSteam::OnUserStatsStored};
  Binding achievementStoredBinding_{this, nullptr};
};
