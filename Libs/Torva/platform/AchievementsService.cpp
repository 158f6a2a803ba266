/*
 * Makes the process-wide service on first call and then keeps it.
 */
#include "platform/AchievementsService.h"

namespace platform {

AchievementsService& GetAchievementsService() {
  static AchievementsService* const service = new NullAchievementsService();
  return *service;
}

}  // namespace platform
