/*
 * Turns the state of one saved game into the text of its progress file and back, and decides which
 * of two saves is the later. Writing and reading mirror each other: BuildProgressText leaves out
 * whatever would not read back, and ReadProgressFile marks a slot damaged when its level or area
 * names no place in the data. A game's identity is drawn once by BeginGame, then travels through
 * the file with the save number, and IsLaterThan prefers that number to folder times. The clock
 * behind save names is the one piece of state shared between slots, and a mutex guards it.
 */
#include "core/SaveSlot.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <mutex>
#include <random>

#include "core/LevelManager.h"
#include "foundation/File.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"

namespace {

std::mutex gClockMutex;
std::function<int64_t()> gSaveNameClock;

// 64 bits printed as hexadecimal, four bits to a digit.
constexpr size_t kGameIdLength = 16;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// One name inside a folder: never empty, "." or "..", never a separator, a
// drive or a zero byte.
bool IsPlainName(std::string_view name) {
  // The explicit length 4 keeps the zero byte in the set; built from the literal alone, the view
  // would end before it. The colon rules out drives such as "c:".
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// The identity as written: lower-case hexadecimal digits; anything else is
// no identity.
std::string ReadGameId(const TextData& data) {
  std::string id = data.GetString("gameid", "");
  if (id.size() != kGameIdLength || id.find_first_not_of("0123456789abcdef") != std::string::npos) id.clear();
  return id;
}

// A number only has meaning within a game, so without an identity it reads as 0 whatever the file
// says. Negative numbers become 0 too.
int32_t ReadSaveNumber(const TextData& data, const std::string& gameId) {
  return gameId.empty() ? 0 : std::max<int32_t>(data.GetInt("savenumber", 0), 0);
}

// Only `text` is lowered, so `start` has to be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && ToLower(text.substr(0, start.size())) == start;
}

}  // namespace

// For "game:\levels\Hub" the prefix goes, then the separator, leaving "levels\Hub"; index 6 is the
// separator and "Hub" is the name tested. "game:levels/a/b" fails because "a/b" still holds a
// separator.
bool IsDataLevelPath(std::string_view level) {
  if (!StartsWithNoCase(level, "game:")) return false;
  level.remove_prefix(5);
  // A drive letter in the data becomes "game:" with no separator after it.
  if (!level.empty() && IsSeparator(level[0])) level.remove_prefix(1);
  // The size test must come before level[6] is read. With exactly seven characters the name is
  // empty, which IsPlainName refuses.
  if (!StartsWithNoCase(level, "levels") || level.size() < 7 || !IsSeparator(level[6])) return false;
  return IsPlainName(level.substr(7));
}

bool IsZoneName(std::string_view zone) { return IsPlainName(zone); }

bool ReadSaveIdentity(const std::string& folder, SaveIdentity& identity) {
  // Reset first, so every early return leaves an empty identity.
  identity = {};
  const std::string path = folder + "/" + kGameFileNames.progressFile;
  File file;
  // The size is tested before parsing, so an oversized file is never loaded.
  if (!file.OpenRead(path) || file.GetSize() > kMaxProgressFileBytes) return false;
  TextData data;
  if (!data.LoadFromStream(file, path)) return false;
  // Set before the id is looked at: a file that parses but has no id returns false with `read`
  // true, which tells it from an unreadable one.
  identity.read = true;
  identity.gameId = ReadGameId(data);
  identity.saveNumber = ReadSaveNumber(data, identity.gameId);
  return !identity.gameId.empty();
}

// A place that a save could not write back is none either.
bool SaveSlot::NamesDataPlace() const {
  return IsDataLevelPath(level) && IsZoneName(area) && IsSavableName(level) && IsSavableName(area);
}

void SaveSlot::BeginGame() {
  std::random_device device;
  // The two draws fill the upper and lower 32 bits. Mixing in the clock keeps ids apart even where
  // random_device repeats its sequence.
  const uint64_t id = (uint64_t(device()) << 32) ^ uint64_t(device()) ^
                      uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  // Zero padding keeps the length at 16, which ReadGameId demands: 0xff becomes
  // "00000000000000ff".
  gameId = FormatString("%016llx", static_cast<unsigned long long>(id));
  saveNumber = 0;
}

bool SaveSlot::IsLaterThan(const SaveSlot& other) const {
  // With equal numbers, or without a shared identity, the folder times decide. Save 5 follows save
  // 4 of its game even if both folders carry the same time.
  if (!gameId.empty() && gameId == other.gameId && saveNumber != other.saveNumber) {
    return saveNumber > other.saveNumber;
  }
  return folderTime > other.folderTime;
}

bool SaveSlot::HasSeenCutscene(std::string_view name) const {
  const std::string key = ToLower(name);
  return std::find(seenCutscenes.begin(), seenCutscenes.end(), key) != seenCutscenes.end();
}

void SaveSlot::MarkCutsceneSeen(std::string_view name) {
  std::string key = ToLower(name);
  // Each name is kept once, in lower case, which is the form HasSeenCutscene searches for.
  if (std::find(seenCutscenes.begin(), seenCutscenes.end(), key) == seenCutscenes.end()) {
    seenCutscenes.push_back(std::move(key));
  }
}

void SaveSlot::UpdateLevelSummary(std::string_view chapter, std::string_view level) {
  const LevelManager* manager = LevelManager::Get();
  if (manager == nullptr || !manager->currentLevel) return;
  UpdateLevelSummary(chapter, level, *manager->currentLevel);
}

void SaveSlot::UpdateLevelSummary(std::string_view chapter, std::string_view level, const CurrentLevel& loaded) {
  const std::string name = ToLower(chapter.empty() ? std::string_view(loaded.areaName) : chapter);
  const std::string levelName = ToLower(level.empty() ? GetFileName(loaded.levelPath) : std::string(level));
  // Records are matched by chapter name alone, so an existing record keeps the level it was first
  // stored with.
  ChapterSummary* summary = FindLevelSummary(name);
  if (summary == nullptr) {
    ChapterSummary added;
    added.name = name;
    added.level = levelName;
    chaptersFinished.push_back(std::move(added));
    // The pointer is taken after push_back, which may move the records.
    summary = &chaptersFinished.back();
  }
  const AreaProgress& counts = loaded.progress;
  // Each count rises on its own: with 12 stored and 9 found now, 12 stays.
  summary->dustbags = std::max(summary->dustbags, counts.ClustersFound);
  summary->icons = std::max(summary->icons, counts.WhammysFound);
  summary->pages = std::max(summary->pages, counts.PagesFound);
  summary->hearts = std::max(summary->hearts, counts.HeartsFound);
}

// The result points into chaptersFinished and lasts only until that vector grows or is cleared.
ChapterSummary* SaveSlot::FindLevelSummary(std::string_view chapter) {
  const std::string name = ToLower(chapter);
  for (ChapterSummary& summary : chaptersFinished) {
    if (summary.name == name) return &summary;
  }
  return nullptr;
}

std::string SaveSlot::BuildProgressText() const {
  std::string out;
  // A name the reader would take differently is left out: it reads back as
  // the default rather than spoiling the lines after it.
  const auto line = [&out](const char* key, const std::string& value) {
    if (IsSavableName(value)) out += FormatString("%s = %s;\n", key, value.c_str());
  };
  line("level", level);
  line("area", area);
  out += FormatString("gametime = %u;\n", static_cast<unsigned>(std::max<int32_t>(gameTime, 0)));
  line("highestlevel", highestLevel);
  // Identity and number are written together or not at all, since the number reads as 0 without an
  // identity.
  if (!gameId.empty()) {
    line("gameid", gameId);
    out += FormatString("savenumber = %d;\n", std::max<int32_t>(saveNumber, 0));
  }
  out += "[chaptersfinished]\n{\n";
  for (const ChapterSummary& summary : chaptersFinished) {
    // One bad name drops the whole record, because both names are block headings and the counts
    // need them.
    if (!IsSavableName(summary.level) || !IsSavableName(summary.name)) continue;
    out += FormatString("\t[%s]\n\t{\n\t\t[%s]\n\t\t{\n", summary.level.c_str(), summary.name.c_str());
    out += FormatString("\t\t\tdustbags = %d;\n\t\t\thearts = %d;\n\t\t\tpages = %d;\n\t\t\ticons = %d;\n",
                        summary.dustbags, summary.hearts, summary.pages, summary.icons);
    out += "\t\t}\n\t}\n";
  }
  out += "}\n";
  // Numbered without gaps: the reader stops at the first missing number.
  int index = 0;
  for (const std::string& name : seenCutscenes) {
    if (!IsSavableName(name)) continue;
    // The index advances only for names that are written: if the second of three is skipped, the
    // others become 0 and 1.
    out += FormatString("\t\tseencutscene_%d = %s;\n", index++, name.c_str());
  }
  return out;
}

void SaveSlot::ReadProgressFile(const TextData& data, const SaveFolderEntry& entry) {
  level = data.GetString("level", "");
  area = data.GetString("area", "");
  highestLevel = data.GetString("highestlevel", "");
  // Read as 32 bits, as written; a negative time (once written as its
  // unsigned value) reads as 0, so the save never shows as corrupt.
  gameTime = std::max<int32_t>(data.GetInt("gametime", 0), 0);
  folderTime = entry.modifiedTime;
  folderName = entry.name;
  gameId = ReadGameId(data);
  saveNumber = ReadSaveNumber(data, gameId);
  // A save leads only into the data's own levels: any other place is damage.
  if (!NamesDataPlace()) {
    level.clear();
    area.clear();
    gameTime = -1;
  }

  // The lists are emptied first, so a slot that is filled again does not add to its old records.
  chaptersFinished.clear();
  if (const TextData* chapters = data.FindSection("chaptersfinished", true)) {
    for (const auto& levelBlock : chapters->GetChildren()) {
      for (const auto& chapterBlock : levelBlock->GetChildren()) {
        ChapterSummary summary;
        summary.name = chapterBlock->GetName();
        summary.level = levelBlock->GetName();
        summary.dustbags = chapterBlock->GetInt("dustbags", 0);
        summary.hearts = chapterBlock->GetInt("hearts", 0);
        summary.pages = chapterBlock->GetInt("pages", 0);
        summary.icons = chapterBlock->GetInt("icons", 0);
        chaptersFinished.push_back(std::move(summary));
      }
    }
  }

  seenCutscenes.clear();
  // Ends at the first number that is missing or empty, which is why BuildProgressText leaves no
  // gaps.
  for (int i = 0;; ++i) {
    std::string name = data.GetString(FormatString("seencutscene_%d", i), "");
    if (name.empty()) break;
    seenCutscenes.push_back(std::move(name));
  }
  folderPath = entry.path;
}

bool CheckSaveStorage(uint64_t& /*available*/, uint64_t& /*needed*/, uint32_t /*count*/) { return true; }

void SetSaveNameClock(std::function<int64_t()> clock) {
  std::lock_guard<std::mutex> lock(gClockMutex);
  gSaveNameClock = std::move(clock);
}

int64_t GetSaveNameTime() {
  std::function<int64_t()> clock;
  {
    std::lock_guard<std::mutex> lock(gClockMutex);
    // The clock is copied under the lock and called outside it, so a clock that itself calls
    // SetSaveNameClock cannot deadlock on this non-recursive mutex.
    clock = gSaveNameClock;
  }
  if (clock) return clock();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::u16string FormatSaveName(std::string_view base, int64_t utcSeconds) {
  const std::time_t seconds = static_cast<std::time_t>(utcSeconds);
  std::tm utc{};
  // gmtime_r fails when the year does not fit its int field. The zeroed time then prints as
  // 01/00/1900 12:00:00 AM.
  if (::gmtime_r(&seconds, &utc) == nullptr) utc = std::tm{};
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  const int hour12 = utc.tm_hour % 12 == 0 ? 12 : utc.tm_hour % 12;
  const char* half = utc.tm_hour >= 12 ? " PM" : " AM";
  std::string name(base);
  // Base "Save" with 46800 seconds gives "Save 01/01/1970 01:00:00 PM gmt". The base is appended
  // outside the format, so a '%' in it stays as it is.
  name += FormatString(" %02i/%02i/%04i %02i:%02i:%02i%s gmt", utc.tm_mon + 1, utc.tm_mday, utc.tm_year + 1900,
                       hour12, utc.tm_min, utc.tm_sec, half);
  return ToWide(name);
}
