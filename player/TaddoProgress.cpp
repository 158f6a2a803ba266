// The hero's collection reports to the achievements, the courtyard's dust-bag hint and
// the chat commands.

#include <sstream>
#include <string>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/GameSummary.h"
#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "foundation/MetricsTable.h"
#include "foundation/Strings.h"
#include "player/Taddo.h"

void Taddo::OnDustBagPickedUp() {
  // The very first bag gives no quip, whether or not the hint is heard; quips start with the
  // second.
  if (playedDustBagHint) {
    MaybeSayQuip(kQuipPickup);
  } else {
    const LevelManager* levels = LevelManager::Get();
    // The area name is lowered first, so the match ignores case. Without a current level the hint
    // is skipped.
    if (levels != nullptr && levels->currentLevel != nullptr && ToLower(levels->currentLevel->areaName) == "courtyard") {
      QueueVoiceLine("zumbo_q_cy_01", "baghint");
    }
    // Set in every area: when the first bag is found outside the courtyard, the hint will not play
    // there later either.
    playedDustBagHint = true;
  }
  ReportDustBagPercent();
}

void Taddo::ReportDustBagPercent() { ReportShare(Share::kDustBags); }
void Taddo::ReportJuneBugPercent() { ReportShare(Share::kJuneBugs); }
void Taddo::ReportPagePercent() { ReportShare(Share::kPages); }
void Taddo::ReportWhammyIconPercent() { ReportShare(Share::kWhammyIcons); }

// Files the current area's count under its name, then adds up found and total over all chapters
// and sends the resulting amount to the achievements. Without a current level nothing is stored or
// sent.
void Taddo::ReportShare(Share kind) {
  LevelManager* levels = LevelManager::Get();
  if (levels == nullptr || levels->currentLevel == nullptr) return;
  // Must come before the sums below, which read the area records and not the current level's own
  // progress.
  levels->StoreAreaProgress();
  const CurrentLevel& level = *levels->currentLevel;
  // Filed under the area, the name the chapter list and the saved keys use.
  const std::string& area = level.areaName;
  // June bugs are kept as the number found, the other three kinds as the number still left, so
  // these tables cannot be read alike.
  switch (kind) {
    case Share::kDustBags: dustBagsLeft[area] = level.progress.ClustersRemaining; break;
    case Share::kJuneBugs: juneBugs[area] = level.progress.JuneBugsFound; break;
    case Share::kPages: pagesLeft[area] = level.progress.PagesRemaining; break;
    case Share::kWhammyIcons: fields.whammysLeft[area] = level.progress.WhammysRemaining; break;
  }

  int64_t total = 0;
  int64_t found = 0;
  for (const ChapterSummary& chapter : GameSummary::Get().GetChapters()) {
    // FindAreaProgress may add records; the table is a deque, so nothing held moves.
    const AreaProgress& progress = levels->FindAreaProgress(chapter.level, chapter.name);
    switch (kind) {
      case Share::kDustBags: total += chapter.dustbags; found += progress.ClustersFound; break;
      case Share::kJuneBugs: total += chapter.powerskulls; found += progress.JuneBugsFound; break;
      case Share::kPages: total += chapter.pages; found += progress.PagesFound; break;
      case Share::kWhammyIcons: total += chapter.icons; found += progress.WhammysFound; break;
    }
  }
  int32_t amount = 0;
  // When no amount can be computed, no event is sent, but the area's count above has already been
  // updated.
  if (!ComputeProgressAmount(found, total, kind != Share::kWhammyIcons, amount)) return;
  const std::shared_ptr<AchievementsManager> achievements = AchievementsManager::GetInstance();
  if (achievements == nullptr) return;
  switch (kind) {
    case Share::kDustBags:
      // Dust bags and whammy icons each feed two events with the same amount; pages and June bugs
      // feed one.
      achievements->OnGameEvent(43, amount);
      achievements->OnGameEvent(27, amount);
      break;
    case Share::kJuneBugs: achievements->OnGameEvent(39, amount); break;
    case Share::kPages: achievements->OnGameEvent(28, amount); break;
    case Share::kWhammyIcons:
      achievements->OnGameEvent(44, amount);
      achievements->OnGameEvent(26, amount);
      break;
  }
}

// Splits the line at whitespace and acts only on a single word, so "  /recharge " works while
// "/recharge now" is ignored. The match is case-sensitive, and unknown words do nothing.
void Taddo::HandleChatLine(std::string_view line) {
  std::istringstream words{std::string(line)};
  std::vector<std::string> split;
  for (std::string word; words >> word;) split.push_back(word);
  if (split.size() != 1) return;
  if (split[0] == "/recharge") {
    FillBeadsToNextBar();
  } else if (split[0] == "/metrics.on") {
    MetricsTable::SetMetricsOn(true);
  } else if (split[0] == "/metrics.off") {
    MetricsTable::SetMetricsOn(false);
  }
}
