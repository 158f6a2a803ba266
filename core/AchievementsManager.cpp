#include "core/AchievementsManager.h"

#include "core/AchievementsManagerSteam.h"

std::shared_ptr<AchievementsManager> AchievementsManager::GetInstance() {
  static const std::shared_ptr<AchievementsManager> instance = std::make_shared<AchievementsManagerSteam>();
  return instance;
}

void AchievementsManager::Update(float) {}

bool AchievementsManager::RequestStats() { return false; }

void AchievementsManager::ResetAll() {}
