#pragma once

// The process-wide achievements service. Game code reports events by type
// (the position of the achievement table) and amount; the implementation
// turns them into unlocked achievements and statistics on the player's
// client, and ignores them when no client runs.

#include <cstdint>
#include <memory>

class AchievementsManager : public std::enable_shared_from_this<AchievementsManager> {
 public:
  virtual ~AchievementsManager() = default;
  AchievementsManager(const AchievementsManager&) = delete;
  AchievementsManager& operator=(const AchievementsManager&) = delete;

  // The one service, made on the first call and released at exit, or the one installed.
  static std::shared_ptr<AchievementsManager> GetInstance();
  // Puts another service in the built-in one's place (tests record the events through
  // it); null puts the built-in one back. Main thread only.
  static void Install(std::shared_ptr<AchievementsManager> service);

  // Starts the service; false when it cannot run.
  virtual bool Init() = 0;
  // Per-frame work; the game update calls it once a frame.
  virtual void Update(float frameTime);
  virtual void OnGameEvent(int32_t type, int32_t amount) = 0;
  // Asks for the current statistics.
  virtual bool RequestStats();
  // Clears every statistic and achievement.
  virtual void ResetAll();

 protected:
  AchievementsManager() = default;
};
