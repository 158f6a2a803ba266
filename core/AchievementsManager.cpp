/*
 * Hands out one process-wide service: an installed one takes precedence, otherwise a built-in
 * instance is made on demand. The base versions of the optional calls do nothing, so an
 * implementation overrides just what it supports.
 */
#include "core/AchievementsManager.h"

#include <utility>

#include "core/AchievementsManagerSteam.h"

namespace {

std::shared_ptr<AchievementsManager>& InstalledService() {
  static std::shared_ptr<AchievementsManager> installed;
  return installed;
}

}  // namespace

std::shared_ptr<AchievementsManager> AchievementsManager::GetInstance() {
  if (const std::shared_ptr<AchievementsManager>& installed = InstalledService()) return installed;
  // Installing a replacement leaves this instance alive, so a later null brings back the same
  // object with its state.
  static const std::shared_ptr<AchievementsManager> instance = std::make_shared<AchievementsManagerSteam>();
  return instance;
}

void AchievementsManager::Install(std::shared_ptr<AchievementsManager> service) {
  InstalledService() = std::move(service);
}

void AchievementsManager::Update(float) {}

bool AchievementsManager::RequestStats() { return false; }

void AchievementsManager::ResetAll() {}
