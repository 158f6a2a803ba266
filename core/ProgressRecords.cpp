/*
 * Keeps the doll-power, cluster and other area counts in step between play, the progress table and
 * the save text. Writing emits one block for each savable area of a level; reading fills the level
 * manager's records from such blocks. One key table drives both directions, so a counter added
 * there is both saved and loaded. The area "jimmysfanboat" is diverted both ways to the installed
 * race records. Pickups change the loaded level's own counts first, and a doll-power pickup then
 * has the manager store them before completion is summed over all chapters.
 */
#include "core/ProgressRecords.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/AchievementsManager.h"
#include "core/GameSummary.h"
#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "scene/TorvaScript.h"

namespace {

// The twelve saved counters in file order; JuneBugsCollected is never saved.
struct CounterKey {
  const char* key;
  // A pointer to member, so one loop can reach this counter in whichever record it is given.
  int32_t AreaProgress::*counter;
};
constexpr CounterKey kSavedCounters[] = {
    {"ClustersFound", &AreaProgress::ClustersFound},
    {"ClustersRemaining", &AreaProgress::ClustersRemaining},
    {"JugsMax", &AreaProgress::JugsMax},
    {"JugsRemaining", &AreaProgress::JugsRemaining},
    {"WhammysFound", &AreaProgress::WhammysFound},
    {"WhammysRemaining", &AreaProgress::WhammysRemaining},
    {"PagesFound", &AreaProgress::PagesFound},
    {"PagesRemaining", &AreaProgress::PagesRemaining},
    {"JuneBugsFound", &AreaProgress::JuneBugsFound},
    {"JuneBugsRemaining", &AreaProgress::JuneBugsRemaining},
    {"HeartsFound", &AreaProgress::HeartsFound},
    {"HeartsRemaining", &AreaProgress::HeartsRemaining},
};

// Lower case, because ReadAreaProgress lower-cases a block's name before comparing.
constexpr std::string_view kFanboatArea = "jimmysfanboat";

FanboatRaceRecords gDefaultFanboat;
// Borrowed, not owned: whoever installs records must keep them alive until others, or null, are
// installed.
FanboatRaceRecords* gFanboat = nullptr;

}  // namespace

bool IsSavableName(std::string_view name) {
  if (name.empty() || name.front() == ' ' || name.front() == '\t' || name.back() == ' ' ||
      name.back() == '\t') {
    return false;
  }
  if (name.find("//") != std::string_view::npos || name.find("/*") != std::string_view::npos) {
    return false;
  }
  for (const char c : name) {
    // Where char is signed, bytes above 0x7F would be negative and count as control characters;
    // unsigned, they pass.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == ';' || c == '{' || c == '}' || c == '[' || c == ']' || c == '=') {
      return false;
    }
  }
  return true;
}

int32_t WhammyCompletionAmount(int64_t found, int64_t total) {
  if (total <= 0) return 0;
  const float percent = static_cast<float>(found) / static_cast<float>(total) * 100.0f;
  // The 0.1 lifts a whole percentage that float rounding left just short, so truncation does not
  // lose one. 3 of 8 gives 37.5, then 37.6, then 37.
  const double amount = static_cast<double>(percent) + 0.1;
  // Found counts come from saves; keep a hostile one inside the integer.
  return static_cast<int32_t>(std::clamp(amount, -2147483648.0, 2147483647.0));
}

std::string LevelProgress::WriteAreaProgress() const {
  std::string out;
  AppendAreaProgress(out);
  return out;
}

void LevelProgress::AppendAreaProgress(std::string& out) const {
  out += "\t\t[Areas]\n\t\t{\n";
  for (const AreaProgress& area : areas) {
    // A record that still has its empty default name is dropped here too.
    if (!IsSavableName(area.name)) continue;
    out += "\t\t\t[";
    out += area.name;
    out += "]\n\t\t\t{\n";
    if (area.name == kFanboatArea) {
      WriteFanboatRaceRecords(out);
    } else {
      // Each line made in a buffer and appended once: a save writes twelve
      // lines for every area ever visited.
      char line[64];
      for (const CounterKey& counter : kSavedCounters) {
        const size_t keyLength = std::strlen(counter.key);
        std::memcpy(line, "\t\t\t\t", 4);
        // Nothing checks the copy's length. The longest key has 17 characters, so the widest line
        // takes 4 + 17 + 3 + 11 + 2 = 37 of the 64 bytes; recheck this when adding a longer key.
        std::memcpy(line + 4, counter.key, keyLength);
        char* at = line + 4 + keyLength;
        std::memcpy(at, " = ", 3);
        // The end bound holds back two bytes for the ";" and line break. to_chars writes no
        // terminator, so the append goes by pointers.
        at = std::to_chars(at + 3, line + sizeof line - 2, area.*counter.counter).ptr;
        *at++ = ';';
        *at++ = '\n';
        out.append(line, at);
      }
    }
    out += "\t\t\t}\n";
  }
  out += "\t\t}\n";
}

CurrentLevel::~CurrentLevel() {
  if (levelScript != nullptr) levelScript->Kill();
}

// Touches only the loaded level's counts; unlike CountWhammyFound it stores nothing in the table.
void CurrentLevel::CountClusterFound() {
  ++progress.ClustersFound;
  --progress.ClustersRemaining;
}

void CurrentLevel::CountWhammyFound() {
  --progress.WhammysRemaining;
  ++progress.WhammysFound;

  HeroInterface& hero = CoreServices::GetHero();
  LevelManager* manager = LevelManager::Get();
  // The pickup is already counted in this record, even when there is no hero or manager to tell.
  if (hero.GetHeroNode() == nullptr || manager == nullptr) return;
  // Must come before the sum below, which reads the table and would otherwise miss this pickup.
  manager->StoreAreaProgress();
  hero.GetFields().whammysLeft[areaName] = progress.WhammysRemaining;

  int64_t total = 0;
  int64_t found = 0;
  // FindAreaProgress adds records; the table is a deque, so nothing held moves.
  for (const ChapterSummary& chapter : GameSummary::Get().GetChapters()) {
    total += chapter.icons;
    // A chapter without a record yet gets a new one of zeros: it adds nothing to found, while its
    // icons still count in the total.
    found += manager->FindAreaProgress(chapter.level, chapter.name).WhammysFound;
  }
  const int32_t amount = WhammyCompletionAmount(found, total);
  if (const auto achievements = AchievementsManager::GetInstance()) {
    achievements->OnGameEvent(44, amount);
    achievements->OnGameEvent(26, amount);
  }
}

void CurrentLevel::ReadLevelWhammys(const TextData* damage) {
  if (damage == nullptr || !damage->IsLoaded()) return;
  const std::string levelName = GetFileName(levelPath);
  const TextData* level = levelName.empty() ? nullptr : damage->FindSection(levelName, true);
  if (level == nullptr) return;
  const TextData* whammys = level->FindSection("levelWhammys", true);
  if (whammys == nullptr) return;
  for (const TextDataValue* value : whammys->GetValues()) {
    // Repeated values each add a power and the set drops duplicates. Nothing is cleared first, so
    // a second call adds to the first.
    if (value->GetName() == "levelwhammy") levelWhammys.insert(ToLower(value->GetText()));
  }
}

void ReadAreaProgress(std::string_view levelName, const TextData& levelSection) {
  LevelManager* manager = LevelManager::Get();
  if (manager == nullptr) return;
  const TextData* areas = levelSection.FindSection("Areas", true);
  if (areas == nullptr) return;
  // The table's levels are named by the last path component, so a full path is cut down before the
  // lookup.
  const std::string level = GetFileName(levelName);
  for (const auto& child : areas->GetChildren()) {
    const std::string name = ToLower(child->GetName());
    if (name == kFanboatArea) {
      // Handled before the lookup, so this block makes no record in the progress table.
      ReadFanboatRaceRecords(*child);
      continue;
    }
    AreaProgress& area = manager->FindAreaProgress(level, name);
    for (const CounterKey& counter : kSavedCounters) {
      // A counter missing from the block becomes 0, replacing whatever the record held.
      area.*counter.counter = child->GetInt(counter.key, 0);
    }
    area.JuneBugsCollected = area.JuneBugsFound;
  }
}

namespace CoreServices {

FanboatRaceRecords& GetFanboatRaceRecords() { return gFanboat != nullptr ? *gFanboat : gDefaultFanboat; }
void SetFanboatRaceRecords(FanboatRaceRecords* records) { gFanboat = records; }

}  // namespace CoreServices

void ReadFanboatRaceRecords(const TextData& block) { CoreServices::GetFanboatRaceRecords().Read(block); }

// Writes only the two value lines; AppendAreaProgress puts the area's header and braces around
// them.
void WriteFanboatRaceRecords(std::string& out) {
  const FanboatRaceRecords& records = CoreServices::GetFanboatRaceRecords();
  out += "\t\t\t\tbestrace = ";
  AppendFixedFloat(out, records.GetBestRace());
  out += ";\n\t\t\t\tbestlap = ";
  AppendFixedFloat(out, records.GetBestLap());
  out += ";\n";
}
