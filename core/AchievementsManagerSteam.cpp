/*
 * Turns game events into achievements and statistics on the client's service. Init starts the
 * service, registers the callbacks and requests the current statistics; Update then pumps the
 * callbacks, and the reply arrives in OnUserStatsReceived, which fills the local copies and opens
 * the gate that OnGameEvent and UnlockAchievement check. From then on an event either unlocks its
 * record or changes a statistic, which is written to the local copy and to the service together.
 */
#include "core/AchievementsManagerSteam.h"

#include <limits>

namespace {

// By event type.
constexpr const char* kAchievementNames[AchievementsManagerSteam::kAchievementCount] = {
    "ACHIEVEMENT_MONSTERKILL",
    "ACHIEVEMENT_ZUMBO_USED",
    "ACHIEVEMENT_DUSTBAGS",
    "ACHIEVEMENT_ALLSEEINGEYE",
    "ACHIEVEMENT_HOVERTIME",
    "ACHIEVEMENT_POWERSKULLS",
    "ACHIEVEMENT_TROLLEYRIDES",
    "ACHIEVEMENT_TRUMPETGOOD",
    "ACHIEVEMENT_BALLOONPARTS",
    "ACHIEVEMENT_WINZGC",
    "ACHIEVEMENT_OPENCRYPT",
    "ACHIEVEMENT_WINSAUSAGEFACTORY",
    "ACHIEVEMENT_JIMMYINGREDIENTS",
    "ACHIEVEMENT_CARNIVALALLGENERATORS",
    "ACHIEVEMENT_BIGPIGSQUASHED",
    "ACHIEVEMENT_MAINSTREETBLOWEDUP",
    "ACHIEVEMENT_CRYPTCITYTHROUGHTHEHOLE",
    "ACHIEVEMENT_DOLLYALLQUESTS",
    "ACHIEVEMENT_JIMMYWINRACE",
    "ACHIEVEMENT_EVILTADDOKILLED",
    "ACHIEVEMENT_CHOMPICUSKILLED",
    "ACHIEVEMENT_JANICEKILLED",
    "ACHIEVEMENT_WINRATRACERODEO",
    "ACHIEVEMENT_DOLLYKILLED",
    "ACHIEVEMENT_HANNAKILLED",
    "ACHIEVEMENT_VEXMOBOTKILLED",
    "ACHIEVEMENT_ALLZUMBOPOWERS",
    "ACHIEVEMENT_ALLDUSTBAGS",
    "ACHIEVEMENT_ALLSKULLPAGES",
    "ACHIEVEMENT_DEATHBYPIT",
    "ACHIEVEMENT_DEATHBYWATER",
    "ACHIEVEMENT_SQUAREVISITALLSHOPS",
    "ACHIEVEMENT_TRUMPETBAD",
    "ACHIEVEMENT_MONSTERKILLHIGH",
    "ACHIEVEMENT_BAKERSDOZEN",
    "ACHIEVEMENT_ZGCNOZUMBO",
    "ACHIEVEMENT_BUBBAGATORNOZUMBO",
    "ACHIEVEMENT_SPINATTACKKILLS",
    "ACHIEVEMENT_ZUMBOKILLS",
    "ACHIEVEMENT_ALLPOWERSKULLS",
    "ACHIEVEMENT_SWINGTIME",
};

// Indexed by Stat, so the order here must match the enum: kStatBakersDozen is 8 and takes the last
// name.
constexpr const char* kStatNames[AchievementsManagerSteam::kStatCount] = {
    "STAT_SPINATTACK_KILL",    "STAT_ZUMBOPOWER_KILL",   "STAT_COLLECTED_DUST_BAG",
    "STAT_HOVER_TIME",         "STAT_ALLDUSTBAGS_PCT",   "STAT_ALLZUMBOPOWERS_PCT",
    "STAT_ALLSKULLPAGES_PCT",  "STAT_ALLPOWERSKULLS_PCT", "STAT_BAKERSDOZEN",
};

// Hovering shorter than this earns nothing.
constexpr int32_t kHoverTimeNeeded = 10;

}  // namespace

AchievementsManagerSteam::AchievementsManagerSteam() : AchievementsManagerSteam(platform::GetAchievementsService()) {}

AchievementsManagerSteam::AchievementsManagerSteam(platform::AchievementsService& service) : service_(service) {
  // The identifiers are fixed from here on; texts and achieved flags stay at their defaults until
  // the statistics arrive.
  for (int32_t i = 0; i < kAchievementCount; ++i) achievements_[static_cast<size_t>(i)].apiName = kAchievementNames[i];
}

AchievementsManagerSteam::~AchievementsManagerSteam() {
  // The bindings are members of this object, so the service must let go of their addresses before
  // they are destroyed.
  if (started_) UnregisterCallbacks();
}

const char* AchievementsManagerSteam::GetAchievementApiName(int32_t index) {
  return index >= 0 && index < kAchievementCount ? kAchievementNames[index] : nullptr;
}

const char* AchievementsManagerSteam::GetStatName(Stat stat) {
  return stat >= 0 && stat < kStatCount ? kStatNames[stat] : nullptr;
}

const Achievement* AchievementsManagerSteam::GetAchievement(int32_t index) const {
  return index >= 0 && index < kAchievementCount ? &achievements_[static_cast<size_t>(index)] : nullptr;
}

bool AchievementsManagerSteam::Init() {
  // A repeated call neither starts the service again nor registers the bindings a second time.
  if (started_) return true;
  if (!service_.Init()) return false;
  started_ = true;
  // Registration comes before the request, so that the handler is in place when the reply is
  // delivered.
  RegisterCallbacks();
  return RequestStats();
}

void AchievementsManagerSteam::RegisterCallbacks() {
  // Drops the earlier registrations first, so that no binding is registered twice.
  if (callbacksRegistered_) UnregisterCallbacks();
  service_.RegisterCallback(&statsReceivedBinding_, platform::AchievementsCallbackId::kUserStatsReceived);
  service_.RegisterCallback(&statsStoredBinding_, platform::AchievementsCallbackId::kUserStatsStored);
  // This binding has a null handler, which Binding::Run checks, so the notification is accepted
  // and ignored.
  service_.RegisterCallback(&achievementStoredBinding_, platform::AchievementsCallbackId::kUserAchievementStored);
  callbacksRegistered_ = true;
}

void AchievementsManagerSteam::UnregisterCallbacks() {
  service_.UnregisterCallback(&statsReceivedBinding_);
  service_.UnregisterCallback(&statsStoredBinding_);
  service_.UnregisterCallback(&achievementStoredBinding_);
  callbacksRegistered_ = false;
}

void AchievementsManagerSteam::Update(float) {
  // The registered handlers depend on this pump: without it the reply to RequestStats would not be
  // handled and events would go on being dropped.
  if (started_) service_.RunCallbacks();
}

void AchievementsManagerSteam::OnGameEvent(int32_t type, int32_t amount) {
  // A negative type would index before the table.
  if (type < 0 || type >= kAchievementCount || !statsReceived_) return;
  // The case numbers are positions in kAchievementNames. Types with a case of their own feed a
  // statistic or need a minimum amount; the rest unlock their record at once. The AddToStat cases
  // treat the amount as an increment, the SendStat cases as the new total.
  switch (type) {
    case 2:
      AddToStat(kStatCollectedDustBag, amount);
      break;
    case 4:
      // The amount is the length of a single hover, not a running sum: 9 does nothing and 10
      // unlocks, however many shorter hovers came before.
      if (amount >= kHoverTimeNeeded) UnlockAchievement(achievements_[4]);
      break;
    case 26:
      SendStat(kStatAllZumboPowersPct, amount);
      break;
    case 27:
      SendStat(kStatAllDustBagsPct, amount);
      break;
    case 28:
      SendStat(kStatAllSkullPagesPct, amount);
      break;
    case 34:
      SendStat(kStatBakersDozen, amount);
      break;
    case 37:
      AddToStat(kStatSpinAttackKill, amount);
      break;
    case 38:
      AddToStat(kStatZumboPowerKill, amount);
      break;
    case 39:
      SendStat(kStatAllPowerSkullsPct, amount);
      break;
    default:
      // The amount is ignored here, and the range check at the top keeps the index inside the
      // array.
      UnlockAchievement(achievements_[static_cast<size_t>(type)]);
      break;
  }
}

void AchievementsManagerSteam::SendStat(Stat stat, int32_t value) {
  // The local copy is what AddToStat builds on, so it must change together with the service's
  // value; otherwise the next increment would start from an old total.
  stats_[static_cast<size_t>(stat)] = value;
  service_.SetStat(kStatNames[stat], value);
}

void AchievementsManagerSteam::AddToStat(Stat stat, int32_t amount) {
  // Held at the ends of the range rather than wrapping into nonsense.
  const int64_t sum = int64_t{stats_[static_cast<size_t>(stat)]} + amount;
  constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
  constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
  // With 2147483000 stored and 1000 added, the 64-bit sum 2147484000 is above kHigh, so 2147483647
  // is sent. The clamp comes before the cast, which therefore cannot change the value.
  SendStat(stat, static_cast<int32_t>(sum < kLow ? kLow : (sum > kHigh ? kHigh : sum)));
}

bool AchievementsManagerSteam::UnlockAchievement(const Achievement& record) {
  // OnGameEvent has checked this already, but the method is public and can be called directly.
  if (!statsReceived_) return false;
  service_.SetAchievement(record.apiName);
  // The result is that of the store request; the outcome reported later goes to OnUserStatsStored.
  return service_.StoreStats();
}

bool AchievementsManagerSteam::RequestStats() {
  // Needs both a statistics interface and a logged-on player; otherwise nothing is requested and
  // statsReceived_ keeps its value.
  if (!service_.HasUserStats() || !service_.IsLoggedOn()) return false;
  return service_.RequestCurrentStats();
}

void AchievementsManagerSteam::ResetAll() {
  service_.ResetAllStats(true);
  // Zeroed at once rather than when the reply comes, so that an AddToStat in between counts from
  // zero.
  stats_.fill(0);
  service_.StoreStats();
  // The reply runs OnUserStatsReceived again, which refreshes the achievement records as well as
  // the statistics.
  RequestStats();
}

void AchievementsManagerSteam::OnUserStatsReceived(const platform::AchievementsCallbackData& data) {
  // A reply for another game or a failed one returns before anything changes, so it neither opens
  // the gate nor overwrites values received earlier.
  if (data.gameId != kGameId) return;
  if (data.result != platform::kAchievementsResultOk) return;
  statsReceived_ = true;
  for (Achievement& record : achievements_) {
    service_.GetAchievement(record.apiName, record.achieved);
    record.displayName = service_.GetAchievementDisplayAttribute(record.apiName, "name");
    // Longer texts are cut to the limit: a name of 130 bytes keeps its first 127.
    if (record.displayName.size() > Achievement::kMaxDisplayName) record.displayName.resize(Achievement::kMaxDisplayName);
    record.description = service_.GetAchievementDisplayAttribute(record.apiName, "desc");
    if (record.description.size() > Achievement::kMaxDescription) record.description.resize(Achievement::kMaxDescription);
  }
  // Overwrites the local totals with the client's, so later increments continue from what the
  // player had already earned.
  for (int32_t i = 0; i < kStatCount; ++i) service_.GetStat(kStatNames[i], stats_[static_cast<size_t>(i)]);
}

// A failed store is not shown to the player.
void AchievementsManagerSteam::OnUserStatsStored(const platform::AchievementsCallbackData&) {}
