#pragma once

// What the game counts per area of each level, the record of the loaded level
// and zone, and the per-chapter counts a save slot keeps. The level manager
// holds the progress table; these records are saved in "saveData.tdf".

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"

class TextData;
class TorvaScript;

// The counts of one area. A new record holds zeros and an empty name.
struct AreaProgress {
  int32_t ClustersRemaining = 0;
  int32_t ClustersFound = 0;
  int32_t JugsRemaining = 0;
  int32_t JugsMax = 0;
  int32_t PagesFound = 0;
  int32_t PagesRemaining = 0;
  int32_t HeartsFound = 0;
  int32_t HeartsRemaining = 0;
  int32_t JuneBugsFound = 0;  // 1 once the area's golden june bug was taken
  int32_t WhammysFound = 0;
  int32_t WhammysRemaining = 0;
  int32_t JuneBugsCollected = 0;  // never saved; read back from JuneBugsFound
  int32_t JuneBugsRemaining = 0;
  std::string name;  // lower-cased
};

// The progress of one level. Areas sit in a deque so a reference handed out
// by FindAreaProgress survives the records added after it.
struct LevelProgress {
  std::string name;  // lower-cased last path component
  std::deque<AreaProgress> areas;

  // The "\t\t[Areas]" block of "saveData.tdf". Areas whose names would not
  // read back are left out.
  std::string WriteAreaProgress() const;
  // The same block appended to `out`.
  void AppendAreaProgress(std::string& out) const;
};

// The level manager's progress table, in the order levels were first met;
// references into it stay valid while records are added.
using LevelProgressTable = std::deque<LevelProgress>;

// The counts of one chapter (one area of a level): the game's totals in the
// chapter list, and a save slot's best counts.
struct ChapterSummary {
  std::string name;   // the chapter's (area's) name
  std::string level;  // the level's name (last component of its path)
  int32_t icons = 0;
  int32_t pages = 0;
  int32_t powerskulls = 0;
  int32_t hearts = 0;
  int32_t dustbags = 0;
};

// The loaded level and zone, made by each level load and owned by the level
// manager. Destroying it kills the level script.
struct CurrentLevel {
  CurrentLevel() = default;
  ~CurrentLevel();
  CurrentLevel(const CurrentLevel&) = delete;
  CurrentLevel& operator=(const CurrentLevel&) = delete;

  std::map<std::string, int32_t> zoneMap;  // zone name -> zone number
  TorvaScript* levelScript = nullptr;
  AreaProgress progress;
  Vector3 heroStartPosition{0.0f, 0.0f, 0.0f};
  Quaternion heroStartRotation = Quaternion::FromEulerAngles(0.0f, 0.0f, 1.0f);
  int32_t heroStartZone = 0;
  bool heroStartFound = false;  // the zone's objects place the hero
  bool isShop = false;  // no progress is stored or loaded while set
  std::string levelPath;
  std::string areaName;
  std::string skyName;
  std::string skyEffect;
  std::set<std::string> levelWhammys;  // lower-cased doll-power names
  float heroAmbientColour[3] = {0.0f, 0.0f, 0.0f};

  // One dust cluster taken in the loaded area.
  void CountClusterFound();
  // One doll-power icon taken: the counters, then with a hero the table, his
  // per-area count and the completion events 44 and 26.
  void CountWhammyFound();
  // The doll powers this level offers, from the damage table ("game://damage.tdf");
  // none without one.
  void ReadLevelWhammys(const TextData* damage);
};

// Fills the progress table's records of one level from its saved section
// (its "Areas" child); "jimmysfanboat" goes to the fan-boat race records.
void ReadAreaProgress(std::string_view levelName, const TextData& levelSection);

// The bayou's fan-boat race records, kept in the "jimmysfanboat" area block.
// The bayou installs its own; the default reads nothing and writes zeros.
class FanboatRaceRecords {
 public:
  virtual ~FanboatRaceRecords() = default;
  // Reads "bestrace" and "bestlap" (floats, default 0) from the block.
  virtual void Read(const TextData& /*block*/) {}
  // The best race and best lap times.
  virtual float GetBestRace() const { return 0.0f; }
  virtual float GetBestLap() const { return 0.0f; }
  // Forgets the best times: the progress table is emptied for another game.
  virtual void Clear() {}
};

namespace CoreServices {
// Installing null restores the default.
FanboatRaceRecords& GetFanboatRaceRecords();
void SetFanboatRaceRecords(FanboatRaceRecords* records);
}  // namespace CoreServices

void ReadFanboatRaceRecords(const TextData& block);
// Appends "\t\t\t\tbestrace = %f;\n" and "\t\t\t\tbestlap = %f;\n".
void WriteFanboatRaceRecords(std::string& out);

// The amount of the doll-power completion events: found / total as a
// percentage, plus 0.1, truncated. 0 when the total is not positive.
int32_t WhammyCompletionAmount(int64_t found, int64_t total);

// Whether a name can go into a saved section header or value without
// changing how the file reads back: not empty, no line break, no text-data
// punctuation, no comment opener, no blank at either end.
bool IsSavableName(std::string_view name);
