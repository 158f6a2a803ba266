#include "platform/RecordingAchievementsService.h"

#include <algorithm>

namespace platform {

bool RecordingAchievementsService::Init() {
  Record("Init");
  return running;
}

void RecordingAchievementsService::RunCallbacks() {
  Record("RunCallbacks");
  // Only what was pending when the pump started: a handler may post more.
  std::deque<AchievementsCallbackData> due;
  due.swap(pending_);
  for (const AchievementsCallbackData& data : due) {
    // A handler may unregister itself or others while this runs.
    const auto registrations = registrations_;
    for (const auto& [callback, id] : registrations) {
      const bool stillRegistered =
          std::find(registrations_.begin(), registrations_.end(), std::make_pair(callback, id)) != registrations_.end();
      if (id == data.id && stillRegistered) callback->Run(data);
    }
  }
}

void RecordingAchievementsService::RegisterCallback(AchievementsCallback* callback, int32_t id) {
  Record("RegisterCallback " + std::to_string(id));
  if (callback != nullptr) registrations_.emplace_back(callback, id);
}

void RecordingAchievementsService::UnregisterCallback(AchievementsCallback* callback) {
  for (auto it = registrations_.begin(); it != registrations_.end();) {
    if (it->first == callback) {
      Record("UnregisterCallback " + std::to_string(it->second));
      it = registrations_.erase(it);
    } else {
      ++it;
    }
  }
}

bool RecordingAchievementsService::RequestCurrentStats() {
  Record("RequestCurrentStats");
  return requestResult;
}

bool RecordingAchievementsService::GetAchievement(const std::string& name, bool& achieved) {
  Record("GetAchievement " + name);
  const auto found = achievements.find(name);
  if (found == achievements.end()) return false;
  achieved = found->second;
  return true;
}

std::string RecordingAchievementsService::GetAchievementDisplayAttribute(const std::string& name,
                                                                         const std::string& key) {
  Record("GetAchievementDisplayAttribute " + name + " " + key);
  const auto found = displayAttributes.find({name, key});
  return found != displayAttributes.end() ? found->second : std::string();
}

bool RecordingAchievementsService::GetStat(const std::string& name, int32_t& value) {
  Record("GetStat " + name);
  const auto found = stats.find(name);
  if (found == stats.end()) return false;
  value = found->second;
  return true;
}

bool RecordingAchievementsService::SetStat(const std::string& name, int32_t value) {
  Record("SetStat " + name + " " + std::to_string(value));
  stats[name] = value;
  return true;
}

bool RecordingAchievementsService::SetAchievement(const std::string& name) {
  Record("SetAchievement " + name);
  achievements[name] = true;
  return true;
}

bool RecordingAchievementsService::StoreStats() {
  Record("StoreStats");
  return storeResult;
}

bool RecordingAchievementsService::ResetAllStats(bool achievementsToo) {
  Record(std::string("ResetAllStats ") + (achievementsToo ? "1" : "0"));
  for (auto& entry : stats) entry.second = 0;
  if (achievementsToo) {
    for (auto& entry : achievements) entry.second = false;
  }
  return true;
}

void RecordingAchievementsService::SetCrashDumpComment(const std::string& comment) {
  Record("SetCrashDumpComment " + comment);
}

void RecordingAchievementsService::WriteCrashDump(uint32_t exceptionCode, void*, uint32_t buildNumber) {
  Record("WriteCrashDump " + std::to_string(exceptionCode) + " " + std::to_string(buildNumber));
}

void RecordingAchievementsService::PostStatsReceived(uint64_t gameId, int32_t result) {
  AchievementsCallbackData data;
  data.id = AchievementsCallbackId::kUserStatsReceived;
  data.gameId = gameId;
  data.result = result;
  PostCallback(data);
}

std::vector<std::string> RecordingAchievementsService::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& call : calls_) {
    if (call.compare(0, prefix.size(), prefix) == 0) out.push_back(call);
  }
  return out;
}

size_t RecordingAchievementsService::GetRegistrationCount(int32_t id) const {
  return static_cast<size_t>(std::count_if(registrations_.begin(), registrations_.end(),
                                           [id](const auto& entry) { return entry.second == id; }));
}

}  // namespace platform
