#pragma once

// An achievements service that records the game's events, installed in the built-in
// one's place for the life of a test.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/AchievementsManager.h"

namespace achievements_test {

class RecordingAchievements final : public AchievementsManager {
 public:
  using Event = std::pair<int32_t, int32_t>;  // type, amount

  bool Init() override { return true; }
  void OnGameEvent(int32_t type, int32_t amount) override { events.emplace_back(type, amount); }

  // The amounts reported for one type, in order.
  std::vector<int32_t> AmountsOf(int32_t type) const {
    std::vector<int32_t> amounts;
    for (const Event& event : events) {
      if (event.first == type) amounts.push_back(event.second);
    }
    return amounts;
  }

  std::vector<Event> events;
};

// Installs a recorder; the built-in service comes back when it goes.
class ScopedRecordingAchievements {
 public:
  ScopedRecordingAchievements() : recorder_(std::make_shared<RecordingAchievements>()) {
    AchievementsManager::Install(recorder_);
  }
  ~ScopedRecordingAchievements() { AchievementsManager::Install(nullptr); }
  ScopedRecordingAchievements(const ScopedRecordingAchievements&) = delete;
  ScopedRecordingAchievements& operator=(const ScopedRecordingAchievements&) = delete;

  RecordingAchievements& operator*() const { return *recorder_; }
  RecordingAchievements* operator->() const { return recorder_.get(); }

 private:
  std::shared_ptr<RecordingAchievements> recorder_;
};

}  // namespace achievements_test
